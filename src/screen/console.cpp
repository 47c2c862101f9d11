#include "screen/console.h"

#include <string>

#include "base/run_end.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr int kBreakExitCode = 255;

void EmitEchoLine(Console& c) {
  LineEcho& echo = c.Echo;
  const LineKind kind = echo.Kind.value_or(c.Kind);
  std::string line = Cp437ToUtf8(echo.Text);
  line.push_back('\n');
  if (kind != LineKind::kProgress) {
    c.Term->WriteErr(line);
  } else {
    c.Term->WriteOut(line);
  }
  echo.Text.clear();
  echo.Column = 0;
  echo.Kind.reset();
}

void EchoChar(Console& c, std::uint8_t ch) {
  LineEcho& echo = c.Echo;
  if (!echo.Enabled) return;
  switch (ch) {
    case kBell:
      return;
    case kBackspace:
      if (echo.Column > 0) --echo.Column;
      return;
    case kCarriageReturn:
      echo.Column = 0;
      return;
    case kLineFeed:
      EmitEchoLine(c);
      return;
    default:
      if (!echo.Kind) echo.Kind = c.Kind;
      if (echo.Column < echo.Text.size()) {
        echo.Text[echo.Column] = static_cast<char>(ch);
      } else {
        echo.Text.push_back(static_cast<char>(ch));
      }
      ++echo.Column;
  }
}

void ScrollWindow(Console& c) {
  const ScreenPoint tl = c.WindowTopLeft;
  const ScreenPoint br = c.WindowBottomRight;
  for (int row = tl.Row; row < br.Row; ++row) {
    for (int col = tl.Column; col <= br.Column; ++col) {
      c.Grid.At(col, row) = c.Grid.At(col, row + 1);
    }
  }
  for (int col = tl.Column; col <= br.Column; ++col) {
    c.Grid.At(col, br.Row) = Cell{' ', c.TextAttribute};
  }
}

void NextRow(Console& c) {
  if (c.Cursor.Row >= c.WindowBottomRight.Row) {
    ScrollWindow(c);
  } else {
    ++c.Cursor.Row;
  }
}

void PutConsoleChar(Console& c, std::uint8_t ch) {
  EchoChar(c, ch);
  if (ch == kBell) {
    if (c.Presenter != nullptr) c.Presenter->Beep();
    return;
  }
  if (!WindowOnScreen(c)) return;
  switch (ch) {
    case kBackspace:
      if (c.Cursor.Column > c.WindowTopLeft.Column) --c.Cursor.Column;
      return;
    case kCarriageReturn:
      c.Cursor.Column = c.WindowTopLeft.Column;
      return;
    case kLineFeed:
      NextRow(c);
      return;
    default:
      c.Grid.At(c.Cursor.Column, c.Cursor.Row) = Cell{ch, c.TextAttribute};
      if (c.Cursor.Column >= c.WindowBottomRight.Column) {
        c.Cursor.Column = c.WindowTopLeft.Column;
        NextRow(c);
      } else {
        ++c.Cursor.Column;
      }
  }
}

void PutConsoleText(Console& c, std::string_view text) {
  for (const char ch : text) PutConsoleChar(c, static_cast<std::uint8_t>(ch));
}

// Ctrl-C is acted on after a write, never in the middle of one.
void ActOnBreak(Console& c) {
  if (c.Term == nullptr || !c.Term->TakeBreak()) return;
  c.Term->DiscardInput();
  if (c.Presenter == nullptr) {
    // Line mode: the text written so far stays a line of its own, where it belongs, and
    // "^C" is always shown, as a line on standard error.
    FlushLineEcho(c);
    c.Echo.Enabled = true;
  }
  // A failure's line, in the colour of the moment.
  c.Kind = LineKind::kFailure;
  PutConsoleText(c, "^C\r\n");
  throw RunEnd{kBreakExitCode, false};
}

}  // namespace

void ConsoleStart(Console& console, Terminal& terminal, Clock& clock, std::uint8_t rows) {
  console.Term = &terminal;
  console.Time = &clock;
  console.Grid.Rows = rows;
  console.WindowTopLeft = {0, 0};
  console.WindowBottomRight = {static_cast<std::uint8_t>(console.Grid.Columns - 1),
                               static_cast<std::uint8_t>(rows - 1)};
  console.DirectWrite = true;
  console.TextAttribute = console.Grid.At(console.Cursor.Column, console.Cursor.Row).Attr & 0x7F;
  // A Ctrl-C pressed since the program started is not forgotten: the first write acts on
  // it.
}

void WriteText(Console& console, std::string_view text) {
  PutConsoleText(console, text);
  ActOnBreak(console);
}

void CheckBreak(Console& console) {
  ActOnBreak(console);
}

// In terminal mode the screen is shown after every console line: a run on a slow disk
// or a large outbound shows its progress as it goes. The renderer sends only the cells
// that changed, so a line costs a few hundred bytes.
void WriteLineEnd(Console& console) {
  PutConsoleText(console, "\r\n");
  if (console.Presenter != nullptr) console.Presenter->Present(console.Grid, console.Cursor);
  ActOnBreak(console);
}

void WriteNumber(Console& console, std::int32_t value) {
  WriteText(console, std::to_string(value));
}

void WriteLine(Console& console, std::string_view text) {
  WriteText(console, text);
  WriteLineEnd(console);
}

bool WindowOnScreen(const Console& console) {
  const ScreenPoint tl = console.WindowTopLeft;
  const ScreenPoint br = console.WindowBottomRight;
  return tl.Column <= br.Column && br.Column < console.Grid.Columns && tl.Row <= br.Row &&
         br.Row < console.Grid.Rows;
}

void SetTextWindow(Console& console, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                   std::uint8_t y2) {
  if (x1 < 1 || x1 > x2 || x2 > console.Grid.Columns || y1 < 1 || y1 > y2 ||
      y2 > console.Grid.Rows) {
    return;
  }
  console.WindowTopLeft = {static_cast<std::uint8_t>(x1 - 1), static_cast<std::uint8_t>(y1 - 1)};
  console.WindowBottomRight = {static_cast<std::uint8_t>(x2 - 1),
                               static_cast<std::uint8_t>(y2 - 1)};
  console.Cursor = console.WindowTopLeft;
}

void ClearTextWindow(Console& console) {
  if (!WindowOnScreen(console)) return;
  for (int row = console.WindowTopLeft.Row; row <= console.WindowBottomRight.Row; ++row) {
    for (int col = console.WindowTopLeft.Column; col <= console.WindowBottomRight.Column; ++col) {
      console.Grid.At(col, row) = Cell{' ', console.TextAttribute};
    }
  }
  console.Cursor = console.WindowTopLeft;
}

void MoveCursor(Console& console, std::uint8_t x, std::uint8_t y) {
  const int width = console.WindowBottomRight.Column - console.WindowTopLeft.Column + 1;
  const int height = console.WindowBottomRight.Row - console.WindowTopLeft.Row + 1;
  if (!WindowOnScreen(console) || x < 1 || x > width || y < 1 || y > height) return;
  console.Cursor = {static_cast<std::uint8_t>(console.WindowTopLeft.Column + x - 1),
                    static_cast<std::uint8_t>(console.WindowTopLeft.Row + y - 1)};
}

std::uint8_t CursorColumn(const Console& console) {
  return static_cast<std::uint8_t>(console.Cursor.Column - console.WindowTopLeft.Column + 1);
}

std::uint8_t CursorRow(const Console& console) {
  return static_cast<std::uint8_t>(console.Cursor.Row - console.WindowTopLeft.Row + 1);
}

void SetTextColor(Console& console, std::uint8_t color) {
  if (color >= 16) color = static_cast<std::uint8_t>((color & 0x0F) | 0x80);
  console.TextAttribute = static_cast<std::uint8_t>((console.TextAttribute & 0x70) | color);
}

void SetLineKind(Console& console, LineKind kind) {
  console.Kind = kind;
  if (kind != LineKind::kProgress) SetTextColor(console, kLightRed);
}

void DelayMs(Console& console, std::uint16_t milliseconds) {
  if (milliseconds == 0 || console.Presenter == nullptr) return;
  console.Presenter->Present(console.Grid, console.Cursor);
  console.Time->SleepMs(milliseconds);
}

void FlushLineEcho(Console& console) {
  if (console.Echo.Enabled && !console.Echo.Text.empty()) EmitEchoLine(console);
}

}  // namespace tolvane
