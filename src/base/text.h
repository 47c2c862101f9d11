// Small text helpers shared by the layers above.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text255.h"

namespace tolvane {

// ASCII letters only: DOS names and keywords are upper-cased so, and bytes from 0x80 up,
// code page 437 letters included, stay as they are.
[[nodiscard]] constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

[[nodiscard]] constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// A path's last part: "/var/spool/ftn/outbound/00fa0064.flo" -> "00fa0064.flo".
[[nodiscard]] constexpr std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// `count` spaces.
[[nodiscard]] Text255 Spaces(std::uint8_t count);
// The decimal text with a leading "0" when it has one digit; longer texts are never cut.
[[nodiscard]] Text255 ZeroPad2(std::uint16_t value);

}  // namespace tolvane
