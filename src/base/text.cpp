#include "base/text.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace tolvane {

Text255 Spaces(std::uint8_t count) {
  std::array<char, Text255::kCapacity> blanks{};
  blanks.fill(' ');
  return Text255(std::string_view(blanks.data(), count));
}

Text255 ZeroPad2(std::uint16_t value) {
  std::array<char, 6> digits{'0'};
  char* const end = std::to_chars(digits.data() + 1, digits.data() + digits.size(), value).ptr;
  const char* const begin = end - digits.data() == 2 ? digits.data() : digits.data() + 1;
  return Text255(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

}  // namespace tolvane
