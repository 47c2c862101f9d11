// A destination's address, and the one way it is written. D'Bridge's outbound names decode
// to signed 16-bit numbers, and a row of that outbound alone shows them so; every other
// outbound names its destinations with the true values 0 to 65535.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/configuration.h"

namespace tolvane {

// The four 16-bit values as read. Compared as they are: the order of the true values.
struct FtnAddress {
  std::uint16_t Zone = 0;
  std::uint16_t Net = 0;
  std::uint16_t Node = 0;
  std::uint16_t Point = 0;
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
  friend auto operator<=>(const FtnAddress&, const FtnAddress&) = default;
};

enum class AddressShown : std::uint8_t { kSigned, kUnsigned };

[[nodiscard]] FtnAddress ToFtnAddress(const NodeAddress& address);
// The order of the values read as signed 16-bit numbers, as D'Bridge's table sorts.
[[nodiscard]] bool SignedBefore(const FtnAddress& a, const FtnAddress& b);
// One of the four values as it is shown.
[[nodiscard]] std::int32_t ShownNumber(std::uint16_t value, AddressShown shown);

// "zone:net/node.point", each number in decimal; the zone right-justified in `zone_width`
// characters when its text is shorter.
[[nodiscard]] std::string AddressText(const FtnAddress& address, AddressShown shown,
                                      std::size_t zone_width = 0);
// This system's own address, as the configuration gives it.
[[nodiscard]] std::string AddressText(const NodeAddress& address);

}  // namespace tolvane
