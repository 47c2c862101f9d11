// The console: every message of a run is written through it, at the cursor, inside the
// current text window, in the current text attribute, onto the one screen grid that the
// screen primitives and the window stack also use.
//
// Each line is of a kind: progress, a warning or a failure. A warning or a failure is
// written in light red; in line mode (no usable terminal) nothing is drawn and waits do
// not wait, and once the run switches the echo on, each console line is also written as
// one line of UTF-8 text: a warning or failure to standard error, progress to standard
// output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/desqview.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "screen/screen_grid.h"

namespace tolvane {

inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

// Shows the grid on a real terminal; absent in line mode.
class ScreenPresenter {
 public:
  virtual ~ScreenPresenter() = default;
  virtual void Present(const ScreenGrid& grid, ScreenPoint cursor) = 0;
  virtual void Beep() = 0;
};

enum class LineKind : std::uint8_t { kProgress, kWarning, kFailure };

// The console line being echoed in line mode, kept like one unbounded screen row.
struct LineEcho {
  bool Enabled = false;
  std::string Text;
  std::size_t Column = 0;
  std::optional<LineKind> Kind;  // of the line's first character, once it is written
};

struct Console {
  ScreenGrid Grid;
  ScreenPoint WindowTopLeft;              // 0-based screen column and row
  ScreenPoint WindowBottomRight{79, 24};  // 0-based screen column and row
  ScreenPoint Cursor;                     // 0-based screen column and row
  std::uint8_t TextAttribute = 0x07;
  LineKind Kind = LineKind::kProgress;  // of what is written now
  bool DirectWrite = true;
  LineEcho Echo;
  Terminal* Term = nullptr;
  Clock* Time = nullptr;
  ScreenPresenter* Presenter = nullptr;
  Desqview* Dv = nullptr;  // none: no multitasker to ask
};

// No terminal shows the screen: the run is in line mode.
[[nodiscard]] inline bool LineMode(const Console& console) {
  return console.Presenter == nullptr;
}

// Sets the console up over a screen of `rows` rows (24 or 25) as found at start-up.
void ConsoleStart(Console& console, Terminal& terminal, Clock& clock, std::uint8_t rows = 25);

// Each write may end the run with exit code 255 when Ctrl-C is pending (throws RunEnd).
void WriteText(Console& console, std::string_view text);
// Also shows the screen in terminal mode.
void WriteLineEnd(Console& console);
void WriteNumber(Console& console, std::int32_t value);
// A text and a line end.
void WriteLine(Console& console, std::string_view text);
// Acts on a pending Ctrl-C as a write would ("^C", exit code 255), without writing. For a
// failure that an interrupted host call may have caused: the break is then what is shown.
void CheckBreak(Console& console);

// The current text window is a rectangle that lies on the screen. A frame narrower or lower
// than 3 cells leaves an empty or inverted window; console writes into it store nothing.
[[nodiscard]] bool WindowOnScreen(const Console& console);

void SetTextWindow(Console& console, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                   std::uint8_t y2);
void ClearTextWindow(Console& console);
void MoveCursor(Console& console, std::uint8_t x, std::uint8_t y);
[[nodiscard]] std::uint8_t CursorColumn(const Console& console);
[[nodiscard]] std::uint8_t CursorRow(const Console& console);
void SetTextColor(Console& console, std::uint8_t color);
// The kind of the lines written from now on; a warning or a failure also sets the colour
// to light red.
void SetLineKind(Console& console, LineKind kind);
void DelayMs(Console& console, std::uint16_t milliseconds);

// Writes out a console line that has no line end yet (at the end of a run).
void FlushLineEcho(Console& console);

}  // namespace tolvane
