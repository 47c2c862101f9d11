#include "support/fake_platform.h"

#include "screen/cp437.h"

namespace tolvane::testing {

std::string RowText(const Console& console, int row, int from, int to) {
  std::string text;
  for (int col = from; col < to; ++col)
    text.push_back(static_cast<char>(console.Grid.At(col, row).Char));
  return text;
}

std::string RowUtf8(const Console& console, int row, int from, int to) {
  return Cp437ToUtf8(RowText(console, row, from, to));
}

std::string CompleteConfig(const std::string& line_end) {
  std::string text;
  for (const char* line : {"MYZONE 2", "MYNET 250", "MYNODE 1", "MYPOINT 0", "TOLX C:\\DB\\OUT",
                           "TOLP C:\\DB\\PKT", "OUTDIR C:\\BBS"}) {
    text += line;
    text += line_end;
  }
  return text;
}

}  // namespace tolvane::testing
