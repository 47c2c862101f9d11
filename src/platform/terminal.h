// The user's terminal: standard output and error, the break request and pending input.
#pragma once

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
};

class PosixTerminal final : public Terminal {
 public:
  bool OutputIsTerminal() override;
  std::optional<TerminalSize> Size() override;
  void WriteOut(std::string_view bytes) override;
  void WriteErr(std::string_view bytes) override;
  bool TakeBreak() override;
  void DiscardInput() override;
};

// For tests: records what was written and breaks on request.
class RecordedTerminal final : public Terminal {
 public:
  bool OutputIsTerminal() override { return is_terminal; }
  std::optional<TerminalSize> Size() override { return size; }
  void WriteOut(std::string_view bytes) override { out.append(bytes); }
  void WriteErr(std::string_view bytes) override { err.append(bytes); }
  bool TakeBreak() override {
    const bool was = break_pending || ++takes == break_at_take;
    break_pending = false;
    return was;
  }
  void DiscardInput() override { ++discards; }

  bool is_terminal = false;
  std::optional<TerminalSize> size;
  std::string out;
  std::string err;
  bool break_pending = false;
  int break_at_take = 0;  // when set, the take of that number sees a Ctrl-C
  int takes = 0;
  int discards = 0;
};

}  // namespace tolvane
