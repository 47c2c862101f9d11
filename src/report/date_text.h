// The small texts the reports share: runs of spaces, two-digit numbers, the current date
// and time, and a file's packed date and time.
#pragma once

#include <cstdint>

#include "app/text255.h"
#include "platform/clock.h"
#include "platform/dos_find.h"

namespace tolvane {

// `count` spaces.
[[nodiscard]] Text255 Spaces(std::uint8_t count);
// The decimal text with a leading "0" when it has one digit; longer texts are never cut.
[[nodiscard]] Text255 ZeroPad2(std::uint16_t value);
// "Sat 05-Jan-1991 13:45": the day name, date and time of the clock, 21 characters.
[[nodiscard]] Text255 CurrentDateTimeText(Clock& clock);
// "04-Jan-1991 22:10": seconds are not shown; fields are printed as stored, and a month
// field outside 1 to 12 (only from a damaged time stamp) is shown as "???".
[[nodiscard]] Text255 PackedDateTimeText(PackedDateTime value);

}  // namespace tolvane
