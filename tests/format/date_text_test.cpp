#include "format/date_text.h"

#include <gtest/gtest.h>

#include "support/doubles.h"

namespace tolvane {
namespace {

PackedDateTime Packed(unsigned year_field, unsigned month, unsigned day, unsigned hour,
                      unsigned minute, unsigned two_seconds = 0) {
  return year_field << 25U | month << 21U | day << 16U | hour << 11U | minute << 5U | two_seconds;
}

TEST(DateTextTest, PackedDateTimeTexts) {
  struct Case {
    PackedDateTime value;
    std::string_view text;
  };
  for (const Case c : {
           Case{0x1624B14FU, "04-Jan-1991 22:10"},  // the 30 seconds are not shown
           Case{0x00210000U, "01-Jan-1980 00:00"},
           Case{Packed(127, 12, 31, 23, 59), "31-Dec-2107 23:59"},
           Case{Packed(11, 2, 28, 9, 5), "28-Feb-1991 09:05"},
           Case{Packed(44, 6, 15, 12, 30), "15-Jun-2024 12:30"},
           // Out-of-range fields are printed as stored; a month outside 1 to 12 as "???".
           Case{Packed(11, 1, 0, 31, 63), "00-Jan-1991 31:63"},
           Case{Packed(11, 0, 1, 0, 0), "01-?\?\?-1991 00:00"},
           Case{Packed(11, 13, 1, 0, 0), "01-?\?\?-1991 00:00"},
           Case{Packed(11, 15, 1, 0, 0), "01-?\?\?-1991 00:00"},
           Case{0, "00-?\?\?-1980 00:00"},
       }) {
    EXPECT_EQ(PackedDateTimeText(c.value).View(), c.text) << std::hex << c.value;
  }
  const std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (unsigned month = 1; month <= 12; ++month) {
    EXPECT_EQ(PackedDateTimeText(Packed(0, month, 1, 0, 0)).View().substr(3, 3), months[month - 1]);
  }
}

TEST(DateTextTest, CurrentDateTimeText) {
  struct Case {
    LocalDateTime now;
    std::string_view text;
  };
  for (const Case c : {Case{{1991, 1, 5, 6, 13, 45, 10}, "Sat 05-Jan-1991 13:45"},
                       Case{{2026, 3, 1, 0, 0, 1, 0}, "Sun 01-Mar-2026 00:01"},
                       Case{{2000, 12, 31, 0, 23, 59, 59}, "Sun 31-Dec-2000 23:59"},
                       Case{{2024, 7, 10, 3, 9, 5, 0}, "Wed 10-Jul-2024 09:05"}}) {
    FixedClock clock(c.now);
    EXPECT_EQ(CurrentDateTimeText(clock).View(), c.text);
    EXPECT_EQ(CurrentDateTimeText(clock).Size(), 21U);
  }
  const std::array<std::string_view, 7> days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int day = 0; day < 7; ++day) {
    FixedClock clock(LocalDateTime{1991, 1, 5, day, 0, 0, 0});
    EXPECT_EQ(CurrentDateTimeText(clock).View().substr(0, 3), days[static_cast<std::size_t>(day)]);
  }
}

}  // namespace
}  // namespace tolvane
