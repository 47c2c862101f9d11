#include "format/row_text.h"

#include <array>

namespace tolvane {

std::string FlagCellsText(FlavourSet flavours) {
  const char crash = Has(flavours, Flavour::kCrash)    ? 'C'
                     : Has(flavours, Flavour::kDirect) ? 'D'
                                                       : '-';
  const std::array<char, 4> cells = {Has(flavours, Flavour::kHold) ? 'H' : '-',
                                     Has(flavours, Flavour::kNormal) ? 'N' : '-', crash,
                                     Has(flavours, Flavour::kImmediate) ? 'I' : '-'};
  std::string text;
  for (const char cell : cells) {
    if (!text.empty()) text += ' ';
    text += cell;
  }
  return text;
}

std::string_view AttachCellText(bool file_attach) {
  return file_attach ? "A" : "-";
}

}  // namespace tolvane
