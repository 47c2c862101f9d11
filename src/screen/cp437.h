// Code page 437 to Unicode: one table for every byte, control bytes included (they
// become the PC's glyphs), so no raw control byte ever reaches a terminal or a log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

[[nodiscard]] char32_t Cp437ToUnicode(std::uint8_t byte);
// Appends the UTF-8 form of one code page 437 byte.
void AppendCp437AsUtf8(std::uint8_t byte, std::string* out);
[[nodiscard]] std::string Cp437ToUtf8(std::string_view text);
// The other way, for texts kept readable in the source: a character that code page 437
// lacks, or a broken UTF-8 sequence, becomes "?".
[[nodiscard]] std::string Utf8ToCp437(std::string_view utf8);

}  // namespace tolvane
