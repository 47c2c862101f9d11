#include "screen/screen_primitives.h"

#include <algorithm>
#include <optional>

namespace tolvane {
namespace {

// Screen memory of the colour text modes; this host has no monochrome mode 7.
constexpr std::uint16_t kColourTextSegment = 0xB800;

int WindowWidth(const Console& c) {
  return c.WindowBottomRight.Column - c.WindowTopLeft.Column + 1;
}
int WindowHeight(const Console& c) {
  return c.WindowBottomRight.Row - c.WindowTopLeft.Row + 1;
}

// Screen memory, or DESQview's shadow buffer for it, is looked up before every access. On
// this host both are the one grid that the console writes, so only the multitasker cares.
void AddressScreenMemory(const Console& c) {
  if (DesqviewPresent(c)) (void)DesqviewShadowBuffer(c, kColourTextSegment);
}

struct Run {
  ScreenPoint Start;
  int Length = 0;
};

// Where a write at window position (x, y) starts and how many cells it may cover.
std::optional<Run> ClipRun(const Console& c, std::uint8_t x, std::uint8_t y, int length) {
  // A window left empty or inverted by a tiny frame may reach past the screen.
  if (length <= 0 || !WindowOnScreen(c)) return std::nullopt;
  // 8-bit positions: x or y of 0 run past 255 (or to 255, which no window reaches).
  const int column = c.WindowTopLeft.Column + static_cast<std::uint8_t>(x - 1);
  const int row = c.WindowTopLeft.Row + static_cast<std::uint8_t>(y - 1);
  if (column > 255 || row > 255) return std::nullopt;
  if (column > c.WindowBottomRight.Column || row > c.WindowBottomRight.Row) return std::nullopt;
  const int room = c.WindowBottomRight.Column - column + 1;
  return Run{{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)},
             std::min(length, room)};
}

void DrawEdgeRow(Console& c, std::uint8_t y, std::uint8_t left, std::uint8_t edge,
                 std::uint8_t right, int width, std::uint8_t attr) {
  PutChars(c, 1, y, 1, left, attr);
  PutChars(c, 2, y, static_cast<std::uint8_t>(width - 2), edge, attr);
  PutChars(c, static_cast<std::uint8_t>(width), y, 1, right, attr);
}

}  // namespace

ScreenState SaveScreenState(const Console& console) {
  return ScreenState{console.WindowTopLeft, console.WindowBottomRight, CursorColumn(console),
                     CursorRow(console), console.TextAttribute};
}

void RestoreScreenState(Console& console, const ScreenState& state) {
  console.WindowTopLeft = state.TopLeft;
  console.WindowBottomRight = state.BottomRight;
  MoveCursor(console, state.CursorColumn, state.CursorRow);
  console.TextAttribute = state.Attribute;
}

void DrawFrame(Console& console, const Text255& title, const FrameChars& chars,
               std::uint8_t title_attr, std::uint8_t frame_attr) {
  const int width = WindowWidth(console);
  const int height = WindowHeight(console);
  Text255 shown = title;
  shown.Cut(kMaxTitleLength);
  DrawEdgeRow(console, 1, chars.TopLeft, chars.Top, chars.TopRight, width, frame_attr);
  shown.Cut(static_cast<std::size_t>(std::max(width - 2, 0)));
  const int title_x = (width - static_cast<int>(shown.Size())) / 2 + 1;
  PutText(console, static_cast<std::uint8_t>(title_x), 1, shown, title_attr);
  for (int y = 2; y <= height - 1; ++y) {
    PutChars(console, 1, static_cast<std::uint8_t>(y), 1, chars.Left, frame_attr);
    PutChars(console, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(y), 1,
             chars.Right, frame_attr);
  }
  DrawEdgeRow(console, static_cast<std::uint8_t>(height), chars.BottomLeft, chars.Bottom,
              chars.BottomRight, width, frame_attr);
  ++console.WindowTopLeft.Column;
  ++console.WindowTopLeft.Row;
  --console.WindowBottomRight.Column;
  --console.WindowBottomRight.Row;
}

void GrowWindow(Console& console) {
  --console.WindowTopLeft.Column;
  --console.WindowTopLeft.Row;
  ++console.WindowBottomRight.Column;
  ++console.WindowBottomRight.Row;
}

std::uint16_t WindowCellBytes(const Console& console) {
  if (!WindowOnScreen(console)) return 0;
  return static_cast<std::uint16_t>(WindowWidth(console) * WindowHeight(console) * 2);
}

void SaveWindowCells(const Console& console, std::span<std::uint8_t> buffer) {
  if (!WindowOnScreen(console) || buffer.size() < WindowCellBytes(console)) return;
  const int width = WindowWidth(console);
  auto out = buffer.begin();
  for (int row = console.WindowTopLeft.Row; row <= console.WindowBottomRight.Row; ++row) {
    AddressScreenMemory(console);
    for (int col = 0; col < width; ++col) {
      const Cell& cell = console.Grid.At(console.WindowTopLeft.Column + col, row);
      *out++ = cell.Char;
      *out++ = cell.Attr;
    }
  }
}

void RestoreWindowCells(Console& console, std::span<const std::uint8_t> buffer) {
  if (!WindowOnScreen(console) || buffer.size() < WindowCellBytes(console)) return;
  const int width = WindowWidth(console);
  auto in = buffer.begin();
  for (int row = console.WindowTopLeft.Row; row <= console.WindowBottomRight.Row; ++row) {
    AddressScreenMemory(console);
    for (int col = 0; col < width; ++col) {
      Cell& cell = console.Grid.At(console.WindowTopLeft.Column + col, row);
      cell.Char = *in++;
      cell.Attr = *in++;
    }
  }
}

void PutText(Console& console, std::uint8_t x, std::uint8_t y, const Text255& text,
             std::uint8_t attr) {
  const auto run = ClipRun(console, x, y, static_cast<int>(text.Size()));
  if (!run) return;
  AddressScreenMemory(console);
  for (int i = 0; i < run->Length; ++i) {
    console.Grid.At(run->Start.Column + i, run->Start.Row) =
        Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attr};
  }
}

void PutChars(Console& console, std::uint8_t x, std::uint8_t y, std::uint8_t count, std::uint8_t ch,
              std::uint8_t attr) {
  const auto run = ClipRun(console, x, y, count);
  if (!run) return;
  AddressScreenMemory(console);
  for (int i = 0; i < run->Length; ++i) {
    console.Grid.At(run->Start.Column + i, run->Start.Row) = Cell{ch, attr};
  }
}

bool DesqviewPresent(const Console& console) {
  return console.Dv != nullptr && console.Dv->InstallationCheck().Al != 0xFF;
}

std::uint16_t DesqviewShadowBuffer(const Console& console, std::uint16_t segment) {
  if (console.Dv == nullptr) return segment;
  return console.Dv->ShadowBuffer(segment);
}

}  // namespace tolvane
