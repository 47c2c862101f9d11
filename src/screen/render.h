// Drawing the grid on a terminal: a pure function from the screen shown so far and the
// new one to the bytes that bring the terminal up to date, sending only changed cells.
// Characters go through the code page 437 table (control bytes as the PC's glyphs),
// attributes become the terminal's 16 colours, and the escape strings come from the
// terminal's own description.
#pragma once

#include <string>

#include "screen/screen_grid.h"

namespace tolvane {

// The terminal's capability strings (terminfo names in the comments). Parameterised
// ones are expanded by the platform's terminfo layer.
struct TerminalCaps {
  std::string CursorAddress;   // cup: row %p1, column %p2, 0-based
  std::string ExitAttributes;  // sgr0
  std::string EnterBlink;      // blink; empty: no blinking
  std::string Foreground;      // setaf, ANSI colour order
  std::string Background;      // setab
  std::string HideCursor;      // civis
  std::string ShowCursor;      // cnorm
  std::string EnterScreen;     // smcup: the alternate screen
  std::string LeaveScreen;     // rmcup
  std::string ClearScreen;     // clear
  std::string Bell;            // bel
  int Colours = 0;             // colours the terminal has; 0: draw without colour
};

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
