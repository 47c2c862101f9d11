#include "support/cp437_text.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace tolvane::testing {

std::string ToCp437(std::string_view utf8) {
  static constexpr std::array<std::pair<std::string_view, char>, 7> kBoxes = {{
      {"│", '\xB3'},
      {"─", '\xC4'},
      {"┌", '\xDA'},
      {"┐", '\xBF'},
      {"└", '\xC0'},
      {"┘", '\xD9'},
      {"═", '\xCD'},
  }};
  std::string out;
  while (!utf8.empty()) {
    if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      out.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (const auto& [glyph, byte] : kBoxes) {
      if (utf8.starts_with(glyph)) {
        out.push_back(byte);
        utf8.remove_prefix(glyph.size());
        known = true;
        break;
      }
    }
    if (!known) throw std::invalid_argument("no code page 437 byte for this text");
  }
  return out;
}

}  // namespace tolvane::testing
