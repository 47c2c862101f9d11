// The user's terminal: standard output and error, the break request and pending input.
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

struct TerminalSize {
  int Columns = 0;
  int Rows = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Standard output is a terminal.
  [[nodiscard]] virtual bool OutputIsTerminal() = 0;
  [[nodiscard]] virtual std::optional<TerminalSize> Size() = 0;
  virtual void WriteOut(std::string_view bytes) = 0;
  virtual void WriteErr(std::string_view bytes) = 0;
  // Clears a pending Ctrl-C and tells whether there was one.
  [[nodiscard]] virtual bool TakeBreak() = 0;
  // Drops what was typed ahead, as the PC empties its keyboard buffer.
  virtual void DiscardInput() = 0;
  // The settings of the terminal that standard output is, when it is one.
  [[nodiscard]] virtual std::optional<struct termios> Settings() = 0;
  virtual void SetSettings(const struct termios& settings) = 0;
};

class PosixTerminal final : public Terminal {
 public:
  bool OutputIsTerminal() override;
  std::optional<TerminalSize> Size() override;
  void WriteOut(std::string_view bytes) override;
  void WriteErr(std::string_view bytes) override;
  bool TakeBreak() override;
  void DiscardInput() override;
  std::optional<struct termios> Settings() override;
  void SetSettings(const struct termios& settings) override;
};

}  // namespace tolvane
