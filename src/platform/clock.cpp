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

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 86400;
// Instants this far from 1970 are given to LocalHostTime as they are: an hour's ends are
// reckoned without overflow, and the calendar below stays within its range.
constexpr std::int64_t kReckoned = std::int64_t{1} << 39;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

// The proleptic Gregorian date of a day counted from 1970-01-01, by whole eras of 400
// years (146,097 days), March first in each year so that the leap day falls last.
struct CivilDate {
  std::int64_t Year;
  int Month;
  int Day;
};
CivilDate DateOfDay(std::int64_t day) {
  constexpr std::int64_t kEraDays = 146097;
  const std::int64_t shifted = day + 719468;  // from 0000-03-01
  const std::int64_t era = FloorDiv(shifted, kEraDays);
  const std::int64_t of_era = shifted - era * kEraDays;
  const std::int64_t year_of_era =
      (of_era - of_era / 1460 + of_era / 36524 - of_era / (kEraDays - 1)) / 365;
  const std::int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * of_year + 2) / 153;
  const auto day_of_month = static_cast<int>(of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day_of_month};
}

// The calendar date and time of `seconds` moved by `offset`.
HostTime Reckoned(std::int64_t seconds, int offset) {
  const std::int64_t local = seconds + offset;
  const std::int64_t days = FloorDiv(local, kSecondsPerDay);
  const auto of_day = static_cast<int>(local - days * kSecondsPerDay);
  const CivilDate date = DateOfDay(days);
  constexpr int kPerHour = 3600;
  constexpr int kPerMinute = 60;
  return HostTime{static_cast<int>(date.Year),    date.Month,          date.Day, of_day / kPerHour,
                  of_day % kPerHour / kPerMinute, of_day % kPerMinute, seconds,  offset};
}

bool SameTime(const HostTime& a, const HostTime& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
         a.Minute == b.Minute && a.Second == b.Second && a.Seconds == b.Seconds &&
         a.UtcOffset == b.UtcOffset;
}

}  // namespace

LocalTimes::Hour& LocalTimes::Slot(std::int64_t index) {
  // Sizes are powers of two, so an hour's place in the doubled table is its old place or
  // that plus the old size: the hours already known never push each other out.
  const auto place = [&index](std::size_t size) { return static_cast<std::size_t>(index) % size; };
  if (hours_.empty()) hours_.resize(kFirstHours);
  while (hours_.size() < kHours) {
    const Hour& held = hours_[place(hours_.size())];
    if (!held.Known || held.Index == index) break;
    std::vector<Hour> doubled(hours_.size() * 2);
    for (const Hour& hour : hours_) {
      if (hour.Known) doubled[static_cast<std::size_t>(hour.Index) % doubled.size()] = hour;
    }
    hours_.swap(doubled);
  }
  return hours_[place(hours_.size())];
}

HostTime LocalTimes::Of(std::int64_t seconds) {
  if (seconds <= -kReckoned || seconds >= kReckoned) return LocalHostTime(seconds);
  const std::int64_t index = FloorDiv(seconds, kSecondsPerHour);
  Hour& hour = Slot(index);
  if (!hour.Known || hour.Index != index) {
    const std::int64_t start = index * kSecondsPerHour;
    const HostTime first = LocalHostTime(start);
    const HostTime last = LocalHostTime(start + kSecondsPerHour - 1);
    hour = Hour{index, true, false, first.UtcOffset};
    hour.Steady = SameTime(first, Reckoned(start, first.UtcOffset)) &&
                  SameTime(last, Reckoned(start + kSecondsPerHour - 1, first.UtcOffset));
  }
  return hour.Steady ? Reckoned(seconds, hour.Offset) : LocalHostTime(seconds);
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
