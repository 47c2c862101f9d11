// The wall clock in local time, and waiting.
#pragma once

namespace tolvane {

struct LocalDateTime {
  int Year = 1980;
  int Month = 1;
  int Day = 1;
  int DayOfWeek = 2;  // 0 is Sunday
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual LocalDateTime Now() = 0;
  virtual void SleepMs(unsigned milliseconds) = 0;
};

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() override;
  void SleepMs(unsigned milliseconds) override;
};

// For tests: a clock that stands still and only adds up the waits asked of it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(LocalDateTime now = {}) : now_(now) {}
  LocalDateTime Now() override { return now_; }
  void SleepMs(unsigned milliseconds) override { slept_ms += milliseconds; }
  void Set(LocalDateTime now) { now_ = now; }

  unsigned long slept_ms = 0;

 private:
  LocalDateTime now_;
};

}  // namespace tolvane
