// Whether a destination collects its mail: how long its oldest item has waited, whether
// that is longer than a sysop allows (STALE), and whether the mailer holds it back.
#pragma once

#include <cstdint>
#include <optional>

#include "queue/destination.h"

namespace tolvane {

inline constexpr std::int64_t kSecondsPerDay = 86400;

// How long its oldest item has waited at `now` (seconds since 1970); none without an item.
// Negative for a file dated after `now`, as the JSON and the page say it.
[[nodiscard]] std::optional<std::int64_t> WaitingSeconds(const Destination& row, std::int64_t now);
// The same, where a file dated after `now` has not waited: 0.
[[nodiscard]] std::optional<std::int64_t> WaitedSeconds(const Destination& row, std::int64_t now);

// Not collecting: its oldest item has waited longer than `stale_days` days.
[[nodiscard]] bool IsStale(const Destination& row, std::int64_t now, std::uint16_t stale_days);

// On hold at `now`: a hold file whose time has passed holds nothing, as the mailer sees it;
// one whose time cannot be read holds.
[[nodiscard]] bool HeldAt(const MailerState& state, std::int64_t now);

}  // namespace tolvane
