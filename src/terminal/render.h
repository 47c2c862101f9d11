// Drawing the grid on a terminal: a pure function from the screen shown so far and the
// new one to the bytes that bring the terminal up to date, sending only changed cells.
// Characters go through the code page 437 table (control bytes as the PC's glyphs),
// attributes become the terminal's 16 colours, and the escape strings come from the
// terminal's own description, with every parameter filled in beforehand: drawing asks
// nothing of terminfo.
#pragma once

#include <string>

#include "platform/terminfo.h"
#include "screen/screen_grid.h"

namespace tolvane {

struct ShownScreen {
  ScreenGrid Grid;
  ScreenPoint Cursor;
  friend bool operator==(const ShownScreen&, const ShownScreen&) = default;
};

// Without a previous screen every cell is drawn. The result leaves the terminal's
// attributes reset and its cursor where the console's cursor is; it is empty when
// nothing changed.
[[nodiscard]] std::string RenderScreen(const ShownScreen* previous, const ShownScreen& next,
                                       const TerminalCaps& caps);

// The grid as lines of text for the normal screen, in colour: trailing blank cells and
// rows (spaces in the start-up attribute) are left out.
[[nodiscard]] std::string RenderLines(const ScreenGrid& grid, const TerminalCaps& caps);

// The PC's colour number (blue-green-red bit order) as the terminal's (red-green-blue).
[[nodiscard]] int AnsiColour(int pc_colour);

}  // namespace tolvane
