#include "base/text.h"

#include <string>

namespace tolvane {

Text255 Spaces(std::uint8_t count) {
  return Text255(std::string(count, ' '));
}

Text255 ZeroPad2(std::uint16_t value) {
  const std::string digits = std::to_string(value);
  return Text255(digits.size() == 1 ? "0" + digits : digits);
}

}  // namespace tolvane
