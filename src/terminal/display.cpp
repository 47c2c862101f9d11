#include "terminal/display.h"

#include <new>

#include "platform/signals.h"
#include "platform/terminfo.h"

namespace tolvane {

bool TerminfoDisplay::Open(bool colour) {
  if (open_) return true;
  auto caps = LoadTerminalCaps(colour, ScreenGrid::kColumns, ScreenGrid::kMaxRows);
  if (!caps) return false;
  caps_ = std::move(*caps);
  shown_.reset();
  saved_settings_.reset();
  // A signal that ends the run finds the terminal either untouched or taken over and armed
  // to be given back, never in between.
  const EndSignalsHeld held;
  saved_settings_ = terminal_.Settings();
  ArmTerminalRestore(RestoreBytes(), saved_settings_ ? &*saved_settings_ : nullptr);
  std::optional<struct termios> settings = saved_settings_;
  if (settings) {
    // Typed keys would otherwise be echoed into the drawn screen.
    settings->c_lflag &= ~static_cast<tcflag_t>(ECHO);
    terminal_.SetSettings(*settings);
  }
  ArmTerminalResume(caps_.EnterScreen + caps_.ClearScreen, settings ? &*settings : nullptr);
  open_ = true;
  terminal_.WriteOut(caps_.EnterScreen + caps_.ClearScreen);
  return true;
}

void TerminfoDisplay::Present(const ScreenGrid& grid, ScreenPoint cursor) {
  if (!open_) return;
  // Back from Ctrl-Z: the terminal shows a cleared screen, whatever was sent before.
  if (TakeRedrawRequest()) shown_.reset();
  ShownScreen next{grid, cursor};
  const std::string bytes = RenderScreen(shown_ ? &*shown_ : nullptr, next, caps_);
  if (!bytes.empty()) terminal_.WriteOut(bytes);
  shown_ = next;
}

void TerminfoDisplay::Beep() {
  if (open_) terminal_.WriteOut(caps_.Bell);
}

void TerminfoDisplay::Close(const ScreenGrid* keep) {
  if (!open_) return;
  const EndSignalsHeld held;
  open_ = false;
  try {
    std::string bytes = RestoreBytes();
    if (keep != nullptr) bytes += RenderLines(*keep, caps_);
    DisarmTerminalRestore();
    terminal_.WriteOut(bytes);
    if (saved_settings_) terminal_.SetSettings(*saved_settings_);
  } catch (const std::bad_alloc&) {
    // Out of memory: the bytes armed for the signal handlers give it back as well.
    RestoreTerminalNow();
  }
}

std::string TerminfoDisplay::RestoreBytes() const {
  std::string bytes = caps_.ExitAttributes + caps_.ShowCursor;
  // Without an alternate screen the drawn windows can only be wiped.
  bytes += caps_.LeaveScreen.empty() ? caps_.ClearScreen : caps_.LeaveScreen;
  return bytes;
}

}  // namespace tolvane
