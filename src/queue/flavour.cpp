#include "queue/flavour.h"

#include <bit>

namespace tolvane {

int CellsShown(FlavourSet flavours) {
  const auto crash_cell =
      static_cast<FlavourSet>(FlavourBit(Flavour::kCrash) | FlavourBit(Flavour::kDirect));
  const auto all = static_cast<FlavourSet>((1U << kFlavourCount) - 1U);
  const auto others = static_cast<FlavourSet>(flavours & ~crash_cell & all);
  return std::popcount(others) + ((flavours & crash_cell) != 0 ? 1 : 0);
}

}  // namespace tolvane
