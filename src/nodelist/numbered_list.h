// Which of the lists in a folder is the newest: a nodelist is published as NODELIST.nnn,
// nnn its day of the year, and a folder may keep last week's and, over New Year, last
// year's beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane {

// The day number of `name` when it is `base` (ASCII case aside), a dot and three digits
// from 001 to 366.
[[nodiscard]] std::optional<std::uint16_t> ListDayNumber(std::string_view name,
                                                         std::string_view base);

struct NumberedList {
  std::string Name;
  std::uint16_t Day = 1;
  std::int64_t Modified = 0;  // seconds since 1970
};

// The newest of `lists` (not empty): its index. The day numbers are read as a cycle, the
// year's end wrapping to its start; lists kept together span less than half a year, so
// the widest gap between two numbers on the cycle lies between the oldest and the newest,
// and the newest is the one before it (NODELIST.003 after NODELIST.360, NODELIST.360
// after NODELIST.353). A day number that two names share (differing in case) goes to the
// later modified file, then the first name in byte order.
[[nodiscard]] std::size_t NewestList(std::span<const NumberedList> lists);

}  // namespace tolvane
