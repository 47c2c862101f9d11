#include "terminal/render.h"

#include "screen/cp437.h"

namespace tolvane {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;

// What a cell's attribute looks like on this terminal: without colour only blink shows.
int Look(std::uint8_t attr, const TerminalCaps& caps) {
  return caps.Colour ? attr : attr & kBlinkBit;
}

std::string AttributeText(std::uint8_t attr, const TerminalCaps& caps) {
  std::string text = caps.ExitAttributes;
  if ((attr & kBlinkBit) != 0) text += caps.EnterBlink;
  if (caps.Colour) {
    text += caps.Foreground.at(static_cast<std::size_t>(AnsiColour(attr & 0x0F)));
    text += caps.Background.at(static_cast<std::size_t>(AnsiColour((attr >> 4) & 7)));
  }
  return text;
}

// Writes cells one after another, changing the attributes only when the look changes.
class Pen {
 public:
  explicit Pen(const TerminalCaps& caps, std::string* out) : caps_(caps), out_(out) {}

  void Put(const Cell& cell) {
    const int look = Look(cell.Attr, caps_);
    if (look != look_) {
      *out_ += AttributeText(cell.Attr, caps_);
      look_ = look;
    }
    AppendCp437AsUtf8(cell.Char, out_);
  }
  // Back to the terminal's own attributes, when they were changed.
  void Reset() {
    if (look_ >= 0) *out_ += caps_.ExitAttributes;
    look_ = -1;
  }

 private:
  const TerminalCaps& caps_;
  std::string* out_;
  int look_ = -1;
};

bool SameShape(const ScreenGrid& a, const ScreenGrid& b) {
  return a.Columns == b.Columns && a.Rows == b.Rows;
}

const std::string& MoveTo(int column, int row, const TerminalCaps& caps) {
  static const std::string kNowhere;
  if (column >= caps.Columns) return kNowhere;
  const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(caps.Columns) +
                            static_cast<std::size_t>(column);
  return index < caps.CursorAddress.size() ? caps.CursorAddress[index] : kNowhere;
}

bool IsBlank(const Cell& cell) {
  return cell == Cell{};
}

}  // namespace

int AnsiColour(int pc_colour) {
  return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2) | (pc_colour & 8);
}

std::string RenderScreen(const ShownScreen* previous, const ShownScreen& next,
                         const TerminalCaps& caps) {
  if (previous != nullptr && !SameShape(previous->Grid, next.Grid)) previous = nullptr;
  std::string out;
  Pen pen(caps, &out);
  const ScreenGrid& grid = next.Grid;
  int at = -1;  // the cell where the terminal's cursor stands (row * columns + column)
  for (int row = 0; row < grid.Rows; ++row) {
    for (int col = 0; col < grid.Columns; ++col) {
      const Cell& cell = grid.At(col, row);
      if (previous != nullptr && previous->Grid.At(col, row) == cell) continue;
      if (out.empty()) out += caps.HideCursor;
      const int here = row * grid.Columns + col;
      if (at != here) out += MoveTo(col, row, caps);
      pen.Put(cell);
      // After the last column the terminal's cursor waits to wrap: place it afresh.
      at = col + 1 < grid.Columns ? here + 1 : -1;
    }
  }
  const bool cells_changed = !out.empty();
  pen.Reset();
  if (cells_changed || previous == nullptr || previous->Cursor != next.Cursor) {
    out += MoveTo(next.Cursor.Column, next.Cursor.Row, caps);
  }
  if (cells_changed) out += caps.ShowCursor;
  return out;
}

std::string RenderLines(const ScreenGrid& grid, const TerminalCaps& caps) {
  int rows = grid.Rows;
  auto row_length = [&grid](int row) {
    int length = grid.Columns;
    while (length > 0 && IsBlank(grid.At(length - 1, row))) --length;
    return length;
  };
  while (rows > 0 && row_length(rows - 1) == 0) --rows;
  std::string out;
  for (int row = 0; row < rows; ++row) {
    Pen pen(caps, &out);
    const int length = row_length(row);
    for (int col = 0; col < length; ++col) pen.Put(grid.At(col, row));
    pen.Reset();
    out += "\r\n";
  }
  return out;
}

}  // namespace tolvane
