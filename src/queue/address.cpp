#include "queue/address.h"

#include <tuple>

namespace tolvane {
namespace {

std::string Joined(std::int32_t zone, std::int32_t net, std::int32_t node, std::int32_t point,
                   std::size_t zone_width) {
  std::string text = std::to_string(zone);
  if (text.size() < zone_width) text.insert(0, zone_width - text.size(), ' ');
  return text + ":" + std::to_string(net) + "/" + std::to_string(node) + "." +
         std::to_string(point);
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
