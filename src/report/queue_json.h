// The queue as data (--json): one JSON object with the bulletin's rows, each with the true
// sizes and times of its files, for dashboards, scripts and web pages. docs/json.md
// describes every member; docs/tolvane-queue.schema.json is its schema.
#pragma once

#include <string>
#include <vector>

#include "config/configuration.h"
#include "outbound/bso_queue.h"
#include "outbound/queue_files.h"
#include "outbound/queue_rows.h"
#include "outbound/queue_table.h"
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

// Whether a time is shown as such in the JSON (else null): a date of four digits.
[[nodiscard]] bool IsoDated(const HostTime& time);

// "2026-12-16T21:05:00+01:00": the local time and its offset from UTC.
[[nodiscard]] std::string IsoLocalTime(int year, int month, int day, int hour, int minute,
                                       int second, int utc_offset);

}  // namespace tolvane
