// The flavours of queued mail: how urgently a mailer sends it. D'Bridge's outbound knows
// hold, normal, crash and immediate (the prefixes H-, N-, C-, I-); the BinkleyTerm-style
// outbound adds direct, which the bulletin shows in the crash cell.
#pragma once

#include <cstdint>

namespace tolvane {

enum class Flavour : std::uint8_t { kHold, kNormal, kCrash, kDirect, kImmediate };
inline constexpr int kFlavourCount = 5;

// A set of flavours, one bit each.
using FlavourSet = std::uint8_t;

[[nodiscard]] constexpr FlavourSet FlavourBit(Flavour flavour) {
  return static_cast<FlavourSet>(1U << static_cast<unsigned>(flavour));
}
[[nodiscard]] constexpr bool Has(FlavourSet set, Flavour flavour) {
  return (set & FlavourBit(flavour)) != 0;
}

// How many of the four cells H, N, C, I show a letter (crash and direct share a cell):
// what the bulletin's totals line counts.
[[nodiscard]] int CellsShown(FlavourSet flavours);

}  // namespace tolvane
