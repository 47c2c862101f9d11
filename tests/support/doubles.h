// The test doubles of the host's and the display's services: fixed answers, recorded
// output. Only tests, fuzz targets and benchmarks link them; the program has none.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/desqview.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/terminal.h"
#include "terminal/display.h"

namespace tolvane {

// A fixed set of variables.
class MemoryEnvironment final : public Environment {
 public:
  MemoryEnvironment() = default;
  explicit MemoryEnvironment(std::map<std::string, std::string, std::less<>> vars)
      : vars_(std::move(vars)) {}
  void Set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  void Unset(std::string_view name) {
    if (auto it = vars_.find(name); it != vars_.end()) vars_.erase(it);
  }
  [[nodiscard]] std::optional<std::string> Get(std::string_view name) const override {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

// A clock that stands still and only adds up the waits asked of it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalDateTime now = {}) : now_(now) {}
  LocalDateTime Now() override { return now_; }
  void SleepMs(unsigned milliseconds) override {
    slept_ms += milliseconds;
    if (after_sleep) after_sleep();
  }
  void Set(LocalDateTime now) { now_ = now; }

  unsigned long slept_ms = 0;
  std::function<void()> after_sleep;  // e.g. to keep the frame shown at a pause

 private:
  LocalDateTime now_;
};

// Records what was written and breaks on request.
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
  std::optional<struct termios> Settings() override { return std::nullopt; }
  void SetSettings(const struct termios& /*settings*/) override {}

  bool is_terminal = false;
  std::optional<TerminalSize> size;
  std::string out;
  std::string err;
  bool break_pending = false;
  int break_at_take = 0;  // when set, the take of that number sees a Ctrl-C
  int takes = 0;
  int discards = 0;
};

// Answers what it is told and counts the questions.
class FakeDesqview final : public Desqview {
 public:
  DesqviewCheck InstallationCheck() override {
    ++checks;
    return answer;
  }
  std::uint16_t ShadowBuffer(std::uint16_t segment) override {
    ++shadow_queries;
    last_segment = segment;
    return shadow_segment;
  }

  DesqviewCheck answer;
  std::uint16_t shadow_segment = 0x9000;
  int checks = 0;
  int shadow_queries = 0;
  std::uint16_t last_segment = 0;
};

// Keeps every frame it is shown and what it was closed with.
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
};

}  // namespace tolvane
