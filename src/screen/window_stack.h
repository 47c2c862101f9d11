// A stack of framed text windows over the screen. Opening one saves the cells under its
// rectangle and the console state, frames the rectangle and makes the interior the
// current text window; closing it puts both back. Only the top window is active: the
// one below is drawn inactive while another covers it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text255.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"

namespace tolvane {

struct WindowRecord {
  std::unique_ptr<WindowRecord> Below;  // none for the bottom window
  ScreenState Saved;                    // the console state just before the window opened
  std::string Title;                    // at most kMaxTitleLength characters
  std::uint8_t TitleAttr = 0;
  std::uint8_t FrameAttr = 0;
  std::vector<std::uint8_t> Cells;  // the framed rectangle's cells from before the window
};

// Owns every open window with its title and saved cells.
struct WindowStack {
  std::unique_ptr<WindowRecord> WindowStackTop;

  WindowStack() = default;
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;
  // Gives the records back one by one rather than by recursion through Below.
  ~WindowStack();
};

// Corners are 1-based screen positions of the framed rectangle, frame included. A
// rectangle the console refuses frames the current text window instead.
void OpenWindow(Console& console, WindowStack& stack, std::uint8_t x1, std::uint8_t y1,
                std::uint8_t x2, std::uint8_t y2, const Text255& title, std::uint8_t title_attr,
                std::uint8_t frame_attr);
// Does nothing when no window is open.
void CloseWindow(Console& console, WindowStack& stack);
void RedrawTopFrame(Console& console, const WindowStack& stack, bool active);

}  // namespace tolvane
