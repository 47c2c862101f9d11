// A destination's address, and the one way it is written. D'Bridge's outbound names decode
// to signed 16-bit numbers, and a row of that outbound alone shows them so; every other
// outbound names its destinations with the true values 0 to 65535.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "config/configuration.h"

namespace tolvane {

// The four 16-bit values as read. Compared as they are: the order of the true values.
struct FtnAddress {
  std::uint16_t Zone = 0;
  std::uint16_t Net = 0;
  std::uint16_t Node = 0;
  std::uint16_t Point = 0;
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
  // clang-tidy takes the 0 of the rewritten `a < b` for a null pointer.
  friend auto operator<=>(const FtnAddress&,
                          const FtnAddress&) = default;  // NOLINT(modernize-use-nullptr)
};

enum class AddressShown : std::uint8_t { kSigned, kUnsigned };

[[nodiscard]] FtnAddress ToFtnAddress(const NodeAddress& address);
// The order of the values read as signed 16-bit numbers, as D'Bridge's table sorts.
[[nodiscard]] bool SignedBefore(const FtnAddress& a, const FtnAddress& b);
// The order of the true values, or of the signed ones when `read_signed`.
[[nodiscard]] bool AddressBefore(const FtnAddress& a, const FtnAddress& b, bool read_signed);

// The positions of `rows` (anything whose elements have an `Address`) in ascending
// address order, equal addresses in the order they stand; read signed when `read_signed`.
// Sorting positions keeps big records where they are and needs no buffer of them.
template <class Rows>
[[nodiscard]] std::vector<std::size_t> OrderByAddress(const Rows& rows, bool read_signed = false) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&rows, read_signed](std::size_t a, std::size_t b) {
    return AddressBefore(rows[a].Address, rows[b].Address, read_signed);
  });
  return order;
}

// One of the four values as it is shown.
[[nodiscard]] std::int32_t ShownNumber(std::uint16_t value, AddressShown shown);

// "zone:net/node.point", each number in decimal; the zone right-justified in `zone_width`
// characters when its text is shorter.
[[nodiscard]] std::string AddressText(const FtnAddress& address, AddressShown shown,
                                      std::size_t zone_width = 0);
// This system's own address, as the configuration gives it.
[[nodiscard]] std::string AddressText(const NodeAddress& address);

}  // namespace tolvane
