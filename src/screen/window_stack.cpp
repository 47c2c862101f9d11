#include "screen/window_stack.h"

#include <utility>

namespace tolvane {

WindowStack::~WindowStack() {
  while (WindowStackTop) WindowStackTop = std::move(WindowStackTop->Below);
}

void RedrawTopFrame(Console& console, const WindowStack& stack, bool active) {
  const WindowRecord* top = stack.WindowStackTop.get();
  if (top == nullptr) return;
  GrowWindow(console);
  if (active) {
    DrawFrame(console, Text255(top->Title), DoubleFrame, top->TitleAttr, top->FrameAttr);
  } else {
    DrawFrame(console, Text255(top->Title), SingleFrame, top->FrameAttr, top->FrameAttr);
  }
}

void OpenWindow(Console& console, WindowStack& stack, std::uint8_t x1, std::uint8_t y1,
                std::uint8_t x2, std::uint8_t y2, const Text255& title, std::uint8_t title_attr,
                std::uint8_t frame_attr) {
  Text255 shown = title;
  shown.Cut(kMaxTitleLength);
  RedrawTopFrame(console, stack, false);
  auto window = std::make_unique<WindowRecord>();
  window->Saved = SaveScreenState(console);
  window->Title = shown.Str();
  window->TitleAttr = title_attr;
  window->FrameAttr = frame_attr;
  SetTextWindow(console, x1, y1, x2, y2);
  window->Cells.resize(WindowCellBytes(console));
  SaveWindowCells(console, window->Cells);
  DrawFrame(console, shown, SingleFrame, title_attr, frame_attr);
  window->Below = std::move(stack.WindowStackTop);
  stack.WindowStackTop = std::move(window);
}

void CloseWindow(Console& console, WindowStack& stack) {
  if (!stack.WindowStackTop) return;
  std::unique_ptr<WindowRecord> window = std::move(stack.WindowStackTop);
  GrowWindow(console);
  RestoreWindowCells(console, window->Cells);
  RestoreScreenState(console, window->Saved);
  stack.WindowStackTop = std::move(window->Below);
  window.reset();
  RedrawTopFrame(console, stack, true);
}

}  // namespace tolvane
