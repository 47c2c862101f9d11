// The terminal's description from the terminfo database (through ncursesw's terminfo
// layer), and the expansion of its parameterised strings.
#pragma once

#include <optional>
#include <string>

#include "screen/render.h"

namespace tolvane {

// The capabilities of the terminal that TERM names, for standard output. Nothing when
// terminfo does not know the terminal or it cannot place the cursor. Without `colour`
// (NO_COLOR) or on a terminal with fewer than 8 colours, Colours is 0.
[[nodiscard]] std::optional<TerminalCaps> LoadTerminalCaps(bool colour);

// A capability string with its parameters filled in.
[[nodiscard]] std::string ExpandCapability(const std::string& capability, int p1, int p2 = 0);

}  // namespace tolvane
