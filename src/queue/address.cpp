#include "queue/address.h"

#include <array>
#include <charconv>
#include <tuple>
#include <utility>

namespace tolvane {
namespace {

// Every row of every output writes one: made with one buffer, no temporary texts.
std::string Joined(std::int32_t zone, std::int32_t net, std::int32_t node, std::int32_t point,
                   std::size_t zone_width) {
  constexpr std::size_t kLongest = 4 * 6 + 3;  // "-32768:-32768/-32768.-32768"
  std::array<char, kLongest> buffer{};
  char* const end = buffer.data() + buffer.size();
  char* at = std::to_chars(buffer.data(), end, zone).ptr;
  const auto zone_size = static_cast<std::size_t>(at - buffer.data());
  for (const auto& [separator, value] : {std::pair{':', net}, {'/', node}, {'.', point}}) {
    *at++ = separator;
    at = std::to_chars(at, end, value).ptr;
  }
  std::string text;
  const std::size_t padding = zone_size < zone_width ? zone_width - zone_size : 0;
  text.reserve(padding + static_cast<std::size_t>(at - buffer.data()));
  text.append(padding, ' ');
  text.append(buffer.data(), at);
  return text;
}

}  // namespace

FtnAddress ToFtnAddress(const NodeAddress& address) {
  return {static_cast<std::uint16_t>(address.Zone), static_cast<std::uint16_t>(address.Net),
          static_cast<std::uint16_t>(address.Node), static_cast<std::uint16_t>(address.Point)};
}

bool SignedBefore(const FtnAddress& a, const FtnAddress& b) {
  const auto key = [](const FtnAddress& x) {
    return std::make_tuple(static_cast<std::int16_t>(x.Zone), static_cast<std::int16_t>(x.Net),
                           static_cast<std::int16_t>(x.Node), static_cast<std::int16_t>(x.Point));
  };
  return key(a) < key(b);
}

bool AddressBefore(const FtnAddress& a, const FtnAddress& b, bool read_signed) {
  return read_signed ? SignedBefore(a, b) : a < b;
}

std::int32_t ShownNumber(std::uint16_t value, AddressShown shown) {
  return shown == AddressShown::kSigned ? static_cast<std::int16_t>(value) : value;
}

std::string AddressText(const FtnAddress& address, AddressShown shown, std::size_t zone_width) {
  return Joined(ShownNumber(address.Zone, shown), ShownNumber(address.Net, shown),
                ShownNumber(address.Node, shown), ShownNumber(address.Point, shown), zone_width);
}

std::string AddressText(const NodeAddress& address) {
  return Joined(address.Zone, address.Net, address.Node, address.Point, 0);
}

}  // namespace tolvane
