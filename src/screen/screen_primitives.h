// The lowest layer of the windows: saving and restoring the text-window state, frames
// with a centred title, the cells under a window, and clipped writes straight into
// screen cells. They work on the console's own grid, so console text written after a
// frame is drawn lands inside it. Apart from RestoreScreenState none of them moves the
// cursor or changes TextAttribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/text255.h"
#include "screen/console.h"

namespace tolvane {

struct ScreenState {
  ScreenPoint TopLeft;            // WindowTopLeft
  ScreenPoint BottomRight;        // WindowBottomRight
  std::uint8_t CursorColumn = 1;  // 1-based, relative to the window
  std::uint8_t CursorRow = 1;
  std::uint8_t Attribute = 0x07;
  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

struct FrameChars {
  std::uint8_t TopLeft;
  std::uint8_t Top;
  std::uint8_t TopRight;
  std::uint8_t Left;
  std::uint8_t Right;
  std::uint8_t BottomLeft;
  std::uint8_t Bottom;
  std::uint8_t BottomRight;
};

inline constexpr FrameChars SingleFrame{0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
inline constexpr FrameChars DoubleFrame{0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};

// The longest title a frame shows.
inline constexpr std::size_t kMaxTitleLength = 63;

[[nodiscard]] ScreenState SaveScreenState(const Console& console);
void RestoreScreenState(Console& console, const ScreenState& state);

// Draws the frame on the current window's outermost cells and shrinks the window to the
// frame's interior; GrowWindow undoes the shrinking.
void DrawFrame(Console& console, const Text255& title, const FrameChars& chars,
               std::uint8_t title_attr, std::uint8_t frame_attr);
void GrowWindow(Console& console);

// The size of the saved-cells buffer for the current window: rows top to bottom,
// each cell as character and attribute byte. 0 for a window that is not on the screen.
[[nodiscard]] std::uint16_t WindowCellBytes(const Console& console);
// Both do nothing with a buffer smaller than WindowCellBytes or a window off the screen.
void SaveWindowCells(const Console& console, std::span<std::uint8_t> buffer);
void RestoreWindowCells(Console& console, std::span<const std::uint8_t> buffer);

// Clipped writes at window-relative 1-based positions: nothing outside the window is
// written, and a run is cut at the window's right edge.
void PutText(Console& console, std::uint8_t x, std::uint8_t y, const Text255& text,
             std::uint8_t attr);
void PutChars(Console& console, std::uint8_t x, std::uint8_t y, std::uint8_t count, std::uint8_t ch,
              std::uint8_t attr);

// Asked afresh at every access to the cells; the answer is never cached.
[[nodiscard]] bool DesqviewPresent(const Console& console);
[[nodiscard]] std::uint16_t DesqviewShadowBuffer(const Console& console, std::uint16_t segment);

}  // namespace tolvane
