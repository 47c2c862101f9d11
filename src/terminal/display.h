// Showing the console's grid on the user's terminal (terminal mode). Opening takes the
// terminal over (alternate screen, no echo of typed keys); closing gives it back as it
// was, and may leave the final grid printed on the normal screen.
#pragma once

#include <termios.h>

#include <optional>

#include "platform/terminal.h"
#include "screen/console.h"
#include "terminal/render.h"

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

}  // namespace tolvane
