// The names of file box folders, as binkd looks for them on Linux under its box roots.
// binkd makes each name from a node's address and looks for exactly that name, case
// and all; only the hold mark of a T-Mail box may be either case. Read the other way, a
// name that binkd would never make names no box.
//
//   T-Mail, short   "ZZNNNFFF.PP" under a filebox root: zone (2 digits), net (3), node (3)
//                   and point (2) in base 32, digits 0-9 and A-V; "024UO036.1V" is
//                   2:5080/102.63. A trailing "H" or "h": hold; otherwise normal.
//   T-Mail, long    "Z.N.F.P" in decimal under a filebox root (husky's FileBoxesDir too);
//                   ".H" or ".h" after it: hold; otherwise normal.
//   The Brake!      "domain.Z.N.F.P.flavour" under a brakebox root: the flavour immediate,
//                   crash, direct, normal or hold, all lower case or capitalised.
#pragma once

#include <optional>
#include <string_view>

#include "queue/address.h"
#include "queue/flavour.h"
#include "queue/item.h"

namespace tolvane {

// What a box root holds: T-Mail boxes (short and long names) or The Brake!'s.
enum class BoxRootKind : std::uint8_t { kFilebox, kBrakebox };

struct BoxName {
  FtnAddress Address;
  Flavour BoxFlavour = Flavour::kNormal;
  BoxStyle Style = BoxStyle::kNone;
  std::string_view Domain;  // of a Brake box: a part of the name given
  // A T-Mail hold box marked "h": binkd reads it only where no folder is marked "H".
  bool LowerHold = false;
};

[[nodiscard]] std::optional<BoxName> ParseTmailShortBox(std::string_view name);
[[nodiscard]] std::optional<BoxName> ParseTmailLongBox(std::string_view name);
[[nodiscard]] std::optional<BoxName> ParseBrakeBox(std::string_view name);
// A name under a root of that kind.
[[nodiscard]] std::optional<BoxName> ParseBoxName(std::string_view name, BoxRootKind kind);

}  // namespace tolvane
