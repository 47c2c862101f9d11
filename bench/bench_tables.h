// Queue tables and names shared by the micro-benchmarks.
#pragma once

#include <string_view>
#include <vector>

#include "dbridge/queue_table.h"

namespace tolvane::bench {

// The largest table a run can reach: 511 entries. Addresses fall from first to last, the
// order that costs the sort the most neighbour exchanges; `files_per_destination`
// neighbouring entries share an address, so the merge folds them.
[[nodiscard]] QueueTable WorstOrderFullTable(int files_per_destination);

// 511 destinations in address order with varied flags, sizes and dates, as the reports
// receive them after the merge.
[[nodiscard]] QueueTable MergedFullTable();

// Host names as a busy outbound directory holds them: queued files in both forms and
// every flavour, and the bundles, packets, requests and long names around them.
[[nodiscard]] std::vector<std::string_view> OutboundHostNames();

inline constexpr NodeAddress kOwnAddress{2, 250, 12, 0};

}  // namespace tolvane::bench
