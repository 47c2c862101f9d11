// The texts of a row's cells, as the bulletin and the page both show them.
#pragma once

#include <string>

#include "queue/flavour.h"

namespace tolvane {

// The four cells H, N, C and I, a blank between them: "H - C -". The crash cell shows "D"
// for direct alone, and "C" when both are set (the JSON tells them apart).
[[nodiscard]] std::string FlagCellsText(FlavourSet flavours);
// The A/F cell: "A" or "-".
[[nodiscard]] std::string_view AttachCellText(bool file_attach);

}  // namespace tolvane
