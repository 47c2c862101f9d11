#include "platform/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/signals.h"

namespace tolvane {

HostTime LocalHostTime(std::int64_t seconds) {
  const auto instant = static_cast<std::time_t>(seconds);
  struct tm local {};
  if (localtime_r(&instant, &local) == nullptr) {
    HostTime beyond;
    beyond.Year = seconds < 0 ? kYearBeforeDates : kYearAfterDates;
    beyond.Seconds = seconds;
    return beyond;
  }
  return HostTime{
      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
      local.tm_min,         local.tm_sec,     seconds,       static_cast<int>(local.tm_gmtoff)};
}

LocalDateTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return {};
  return LocalDateTime{local.tm_year + 1900,
                       local.tm_mon + 1,
                       local.tm_mday,
                       local.tm_wday,
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       static_cast<std::int64_t>(now),
                       static_cast<int>(local.tm_gmtoff)};
}

namespace {

constexpr long long kNanosPerMs = 1000000LL;
constexpr long long kNanosPerSecond = 1000000000LL;

long long MonotonicNanos() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

}  // namespace

long long PacedWaitEnd(long long previous_end, long long now, unsigned milliseconds) {
  const long long length = static_cast<long long>(milliseconds) * kNanosPerMs;
  // Work that took longer than a whole wait, or a first wait, starts the pace afresh.
  const bool paced = previous_end != 0 && now >= previous_end && now - previous_end < length;
  return (paced ? previous_end : now) + length;
}

void SystemClock::SleepMs(unsigned milliseconds) {
  const long long end = PacedWaitEnd(last_wait_end_, MonotonicNanos(), milliseconds);
  last_wait_end_ = end;
  const struct timespec until {
    static_cast<time_t>(end / kNanosPerSecond), static_cast<long>(end % kNanosPerSecond)
  };
  // Ctrl-C cuts a wait short; the next console write acts on it.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR &&
         !BreakRequested()) {
  }
}

}  // namespace tolvane
