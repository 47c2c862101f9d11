// The date and time texts of the reports: the current date and time, and a file's packed
// date and time.
#pragma once

#include <cstdint>
#include <string>

#include "base/text255.h"
#include "dos/find.h"
#include "platform/clock.h"

namespace tolvane {

// "Sat 05-Jan-1991 13:45": the day name, date and time of the clock, 21 characters.
[[nodiscard]] Text255 CurrentDateTimeText(Clock& clock);
// The same text of a time the clock gave.
[[nodiscard]] Text255 LocalDateTimeText(const LocalDateTime& now);
// "04-Jan-1991 22:10" of a file time as the host gave it, every year as it is.
[[nodiscard]] Text255 HostDateTimeText(const HostTime& time);
// Whether a file time is shown as a date in the data outputs: a year of four digits.
// Beyond that the host could not tell the date (kYearBeforeDates, kYearAfterDates) or
// gave one no reader expects, and no date is made up for it.
[[nodiscard]] bool HasIsoDate(const HostTime& time);
// "2026-12-16T21:05:00+01:00": the local time and its offset from UTC, ISO 8601. An offset
// that is no whole number of minutes (local mean times of old) shows its seconds too.
[[nodiscard]] std::string IsoTimeText(const HostTime& time);
[[nodiscard]] std::string IsoTimeText(const LocalDateTime& time);
// "04-Jan-1991 22:10": seconds are not shown; fields are printed as stored, and a month
// field outside 1 to 12 (only from a damaged time stamp) is shown as "???".
[[nodiscard]] Text255 PackedDateTimeText(PackedDateTime value);

}  // namespace tolvane
