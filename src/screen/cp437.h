// Code page 437 to Unicode: one table for every byte, control bytes included (they
// become the PC's glyphs), so no raw control byte ever reaches a terminal or a log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

[[nodiscard]] char32_t Cp437ToUnicode(std::uint8_t byte);
// No stray or missing continuation byte, overlong form, surrogate, or code beyond U+10FFFF.
[[nodiscard]] bool IsValidUtf8(std::string_view text);
// Appends the UTF-8 form of one code page 437 byte.
void AppendCp437AsUtf8(std::uint8_t byte, std::string* out);
[[nodiscard]] std::string Cp437ToUtf8(std::string_view text);
// The other way, for texts kept readable in the source: a character that code page 437
// lacks, or a broken UTF-8 sequence, becomes "?".
[[nodiscard]] std::string Utf8ToCp437(std::string_view utf8);
// A host text, such as a path, as it is shown: when its bytes are valid UTF-8, each
// character becomes its code page 437 equivalent, "?" where there is none; bytes that are
// not valid UTF-8 (a name in another code page) are shown as they are, each as its glyph.
// Only for showing: the bytes that name a file stay the host's own.
[[nodiscard]] std::string HostTextToCp437(std::string_view text);

}  // namespace tolvane
