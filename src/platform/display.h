// Showing the console's grid on the user's terminal (terminal mode). Opening takes the
// terminal over (alternate screen, no echo of typed keys); closing gives it back as it
// was, and may leave the final grid printed on the normal screen.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/render.h"

namespace tolvane {

class Display : public ScreenPresenter {
 public:
  // False when the terminal cannot be driven; the run then goes on in line mode.
  [[nodiscard]] virtual bool Open(bool colour) = 0;
  // With `keep`, that grid is printed on the normal screen after leaving the alternate
  // one. Closing a display that is not open does nothing.
  virtual void Close(const ScreenGrid* keep) = 0;
};

// The real terminal, described by terminfo; each flush is one write to standard output.
class TerminfoDisplay final : public Display {
 public:
  explicit TerminfoDisplay(Terminal& terminal) : terminal_(terminal) {}
  ~TerminfoDisplay() override { Close(nullptr); }
  TerminfoDisplay(const TerminfoDisplay&) = delete;
  TerminfoDisplay& operator=(const TerminfoDisplay&) = delete;

  bool Open(bool colour) override;
  void Present(const ScreenGrid& grid, ScreenPoint cursor) override;
  void Beep() override;
  void Close(const ScreenGrid* keep) override;

 private:
  [[nodiscard]] std::string RestoreBytes() const;

  Terminal& terminal_;
  TerminalCaps caps_;
  std::optional<ShownScreen> shown_;
  std::optional<struct termios> saved_settings_;
  bool open_ = false;
};

// For tests: keeps every frame it is shown and what it was closed with.
class RecordedDisplay final : public Display {
 public:
  bool Open(bool colour) override {
    ++opens;
    opened_colour = colour;
    is_open = can_open;
    return can_open;
  }
  void Present(const ScreenGrid& grid, ScreenPoint cursor) override {
    frames.push_back(ShownScreen{grid, cursor});
    if (after_present) after_present(frames.size());
  }
  void Beep() override { ++beeps; }
  void Close(const ScreenGrid* keep) override {
    if (!is_open) return;
    is_open = false;
    ++closes;
    if (keep != nullptr) kept = *keep;
  }

  bool can_open = true;
  bool is_open = false;
  int opens = 0;
  int closes = 0;
  int beeps = 0;
  bool opened_colour = false;
  std::vector<ShownScreen> frames;
  std::optional<ScreenGrid> kept;
  std::function<void(std::size_t frame)> after_present;  // e.g. to press Ctrl-C
};

}  // namespace tolvane
