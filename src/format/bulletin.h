// The two bulletins: Tolvane.Asc (code page 437 text) and Tolvane.Ans (the same lines with
// ANSI colours), one row per destination of the queue.
#pragma once

#include <string_view>

#include "base/byte_sink.h"
#include "config/configuration.h"
#include "platform/clock.h"
#include "queue/view.h"

namespace tolvane {

// The bulletins' title: the D'Bridge outbound's, or with only BinkleyTerm-style outbounds
// configured theirs.
inline constexpr std::string_view kReportTitle = "Tolvane -  D'Bridge Outbound Queue Display v1.00";
inline constexpr std::string_view kBsoReportTitle =
    "Tolvane -  BinkleyTerm-style Outbound Queue Display v1.00";
[[nodiscard]] std::string_view BulletinTitle(const Configuration& config);
inline constexpr std::string_view kNoQueueEntries = "No Outbound Queue Entries Found";

enum class BulletinStyle : std::uint8_t { kPlain, kAnsi };

// One bulletin of the view, streaming; the clock is read once, for its system line.
void WriteBulletin(const QueueView& view, BulletinStyle style, Clock& clock, ByteSink& sink);

}  // namespace tolvane
