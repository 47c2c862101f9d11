// The queue as data (--json): one JSON object with the bulletin's rows, each with the true
// sizes and times of its files, for dashboards, scripts and web pages. docs/json.md
// describes every member; docs/tolvane-queue.schema.json is its schema.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "bso/queue.h"
#include "dbridge/queue_files.h"
#include "format/rows.h"
#include "dbridge/queue_table.h"
#include "platform/clock.h"

namespace tolvane {

// `queue` as the bulletins show it (sorted and merged), `files` as they were listed,
// `generated` the time of the run. UTF-8, ending with a line end.
[[nodiscard]] std::string QueueJson(const QueueTable& queue, const QueueFiles& files,
                                    const NodeAddress& own_address, const LocalDateTime& generated);

// `rows` as the bulletins show them; `bso` the BSO queue with its details when BSO bases
// are configured (its members then join every destination), else none: the JSON is the
// one above.
[[nodiscard]] std::string QueueJson(const std::vector<QueueRow>& rows, const QueueFiles& files,
                                    const BsoQueue* bso, const NodeAddress& own_address,
                                    const LocalDateTime& generated);

// The oldest and the latest of some times.
struct TimeSpan {
  bool Any = false;
  HostTime Oldest;
  HostTime Latest;

  void Take(const HostTime& time);
};

// What one row holds: the D'Bridge files folded into it, in the order listed, and its
// BinkleyTerm-style destination with its details (none without); their sizes and number
// summed, the packets' and referenced files' too, and the span of their times.
struct RowFiles {
  std::vector<const QueuedFile*> Dbridge;
  const BsoDestination* Bso = nullptr;
  const BsoDetails* Details = nullptr;
  std::int64_t Size = 0;
  std::uint64_t Count = 0;
  TimeSpan Times;
};
[[nodiscard]] RowFiles FilesOfRow(const QueueRow& row, const QueueFiles& files,
                                  const BsoQueue* bso);

// Whether a time is shown as such in the JSON (else null): a date of four digits.
[[nodiscard]] bool IsoDated(const HostTime& time);

// "2026-12-16T21:05:00+01:00": the local time and its offset from UTC.
[[nodiscard]] std::string IsoLocalTime(int year, int month, int day, int hour, int minute,
                                       int second, int utc_offset);

}  // namespace tolvane
