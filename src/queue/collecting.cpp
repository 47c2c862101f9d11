#include "queue/collecting.h"

#include <algorithm>

namespace tolvane {

std::optional<std::int64_t> WaitingSeconds(const Destination& row, std::int64_t now) {
  if (!row.Times.Any) return std::nullopt;
  return now - row.Times.Oldest.Seconds;
}

std::optional<std::int64_t> WaitedSeconds(const Destination& row, std::int64_t now) {
  const auto waiting = WaitingSeconds(row, now);
  if (!waiting) return std::nullopt;
  return std::max<std::int64_t>(0, *waiting);
}

bool IsStale(const Destination& row, std::int64_t now, std::uint16_t stale_days) {
  const auto waited = WaitedSeconds(row, now);
  return waited && *waited > std::int64_t{stale_days} * kSecondsPerDay;
}

bool HeldAt(const MailerState& state, std::int64_t now) {
  return state.Held && (!state.HoldUntil || *state.HoldUntil > now);
}

}  // namespace tolvane
