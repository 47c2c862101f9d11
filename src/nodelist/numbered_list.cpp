#include "nodelist/numbered_list.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace tolvane {
namespace {

constexpr int kDaysInCycle = 366;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The day after which the widest gap of the cycle opens.
std::uint16_t NewestDay(std::span<const NumberedList> lists) {
  std::vector<std::uint16_t> days;
  days.reserve(lists.size());
  for (const NumberedList& list : lists) days.push_back(list.Day);
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  // Of two gaps alike, the one after the higher number wins: the wrap last.
  std::uint16_t newest = days.back();
  int widest = 0;
  for (std::size_t i = 0; i + 1 < days.size(); ++i) {
    if (const int gap = days[i + 1] - days[i]; gap >= widest) {
      widest = gap;
      newest = days[i];
    }
  }
  if (days.front() + kDaysInCycle - days.back() >= widest) newest = days.back();
  return newest;
}

}  // namespace

std::optional<std::uint16_t> ListDayNumber(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 4 || name[base.size()] != '.' ||
      !EqualIgnoringAsciiCase(name.substr(0, base.size()), base)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(base.size() + 1);
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  const int day = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
  if (day < 1 || day > kDaysInCycle) return std::nullopt;
  return static_cast<std::uint16_t>(day);
}

std::size_t NewestList(std::span<const NumberedList> lists) {
  const std::uint16_t day = NewestDay(lists);
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].Day != day) continue;
    if (!best || lists[i].Modified > lists[*best].Modified ||
        (lists[i].Modified == lists[*best].Modified && lists[i].Name < lists[*best].Name)) {
      best = i;
    }
  }
  return *best;
}

}  // namespace tolvane
