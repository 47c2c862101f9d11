// The terminal's description from the terminfo database (through ncursesw's terminfo
// layer). Its parameterised strings are expanded here, once, so that drawing a screen
// needs nothing from terminfo.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// The capability strings as the database holds them (terminfo names in the comments).
struct TerminfoStrings {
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
  int Colours = 0;             // colors
};

// Every string the display sends, with its parameters filled in.
struct TerminalCaps {
  int Columns = 0;
  std::vector<std::string> CursorAddress;  // [row * Columns + column], 0-based
  std::string ExitAttributes;
  std::string EnterBlink;
  std::string HideCursor;
  std::string ShowCursor;
  std::string EnterScreen;
  std::string LeaveScreen;
  std::string ClearScreen;
  std::string Bell;
  bool Colour = false;                     // false: draw without colour
  std::array<std::string, 16> Foreground;  // ANSI colour order; 8 to 15 bright
  std::array<std::string, 8> Background;
};

// Without `colour` (NO_COLOR) or on a terminal with fewer than 8 colours the caps draw
// without colour. Cursor addresses are made for a screen of `grid_columns` x `grid_rows`.
[[nodiscard]] TerminalCaps ExpandTerminalCaps(const TerminfoStrings& strings, bool colour,
                                              int grid_columns, int grid_rows);

// The capabilities of the terminal that TERM names, for standard output. Nothing when
// terminfo does not know the terminal or it cannot place the cursor.
[[nodiscard]] std::optional<TerminalCaps> LoadTerminalCaps(bool colour, int grid_columns,
                                                           int grid_rows);

}  // namespace tolvane
