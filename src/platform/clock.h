// The wall clock in local time, and waiting.
#pragma once

#include <cstdint>

#include "platform/host_fs.h"

namespace tolvane {

struct LocalDateTime {
  int Year = 1980;
  int Month = 1;
  int Day = 1;
  int DayOfWeek = 2;  // 0 is Sunday
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  std::int64_t Seconds = 0;  // since 1970-01-01 00:00 UTC
  int UtcOffset = 0;         // seconds east of UTC of the local time above
};

// An instant in the local time of TZ; when the host cannot turn it into a date, its year
// is kYearBeforeDates or kYearAfterDates.
[[nodiscard]] HostTime LocalHostTime(std::int64_t seconds);

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual LocalDateTime Now() = 0;
  virtual void SleepMs(unsigned milliseconds) = 0;
};

// Waits are paced: a wait that follows the previous one closely ends n milliseconds after
// the previous one ended, not n milliseconds after it was asked for. The drawing between
// two steps of an animation then comes out of the pause instead of adding to it, so the
// steps fall a steady n milliseconds apart and nine steps of 100 ms take 0.9 s.
// `previous_end` and `now` are monotonic times in nanoseconds; `previous_end` 0 means none.
[[nodiscard]] long long PacedWaitEnd(long long previous_end, long long now, unsigned milliseconds);

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() override;
  void SleepMs(unsigned milliseconds) override;

 private:
  long long last_wait_end_ = 0;
};

}  // namespace tolvane
