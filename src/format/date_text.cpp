#include "format/date_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"

namespace tolvane {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::string_view kUnknownName = "???";

std::string_view MonthName(unsigned month) {
  return month >= 1 && month <= kMonthNames.size() ? kMonthNames.at(month - 1) : kUnknownName;
}

std::string_view DayName(int day_of_week) {
  return day_of_week >= 0 && day_of_week < static_cast<int>(kDayNames.size())
             ? kDayNames.at(static_cast<std::size_t>(day_of_week))
             : kUnknownName;
}

Text255 DateTimeText(unsigned day, std::string_view month, unsigned year, unsigned hour,
                     unsigned minute) {
  Text255 text = ZeroPad2(static_cast<std::uint16_t>(day));
  text.Append("-");
  text.Append(month);
  text.Append("-");
  text.Append(ZeroPad2(static_cast<std::uint16_t>(year)).View());
  text.Append(" ");
  text.Append(ZeroPad2(static_cast<std::uint16_t>(hour)).View());
  text.Append(":");
  text.Append(ZeroPad2(static_cast<std::uint16_t>(minute)).View());
  return text;
}

}  // namespace

Text255 CurrentDateTimeText(Clock& clock) {
  return LocalDateTimeText(clock.Now());
}

Text255 LocalDateTimeText(const LocalDateTime& now) {
  Text255 text = DayName(now.DayOfWeek);
  text.Append(" ");
  text.Append(DateTimeText(static_cast<unsigned>(now.Day),
                           MonthName(static_cast<unsigned>(now.Month)),
                           static_cast<unsigned>(now.Year), static_cast<unsigned>(now.Hour),
                           static_cast<unsigned>(now.Minute))
                  .View());
  return text;
}

Text255 HostDateTimeText(const HostTime& time) {
  return DateTimeText(static_cast<unsigned>(time.Day), MonthName(static_cast<unsigned>(time.Month)),
                      static_cast<unsigned>(time.Year), static_cast<unsigned>(time.Hour),
                      static_cast<unsigned>(time.Minute));
}

namespace {

std::string IsoText(int year, int month, int day, int hour, int minute, int second,
                    int utc_offset) {
  constexpr int kSecondsPerMinute = 60;
  constexpr int kSecondsPerHour = 3600;
  const char sign = utc_offset < 0 ? '-' : '+';
  const int offset = std::abs(utc_offset);
  std::array<char, 64> text{};
  int length = std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                             year, month, day, hour, minute, second, sign, offset / kSecondsPerHour,
                             offset % kSecondsPerHour / kSecondsPerMinute);
  if (offset % kSecondsPerMinute != 0 && length > 0) {
    length += std::snprintf(text.data() + length, text.size() - static_cast<std::size_t>(length),
                            ":%02d", offset % kSecondsPerMinute);
  }
  return {text.data(), static_cast<std::size_t>(std::max(length, 0))};
}

}  // namespace

bool HasIsoDate(const HostTime& time) {
  constexpr int kLastYear = 9999;
  return time.Year >= 0 && time.Year <= kLastYear;
}

std::string IsoTimeText(const HostTime& t) {
  return IsoText(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.UtcOffset);
}

std::string IsoTimeText(const LocalDateTime& t) {
  return IsoText(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.UtcOffset);
}

Text255 PackedDateTimeText(PackedDateTime value) {
  const unsigned date = value >> 16U;
  const unsigned time = value & 0xFFFFU;
  return DateTimeText(date & 0x1FU, MonthName((date >> 5U) & 0x0FU), 1980U + (date >> 9U),
                      time >> 11U, (time >> 5U) & 0x3FU);
}

}  // namespace tolvane
