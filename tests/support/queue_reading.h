// A destination's records in a test, taken back out of the store.
#pragma once

#include <string>
#include <vector>

#include "queue/destination.h"
#include "queue/detail_store.h"

namespace tolvane::testing {

// A destination's records, each kind in its own list, in the order read.
struct DestinationRecords {
  std::vector<QueueItem> Items;
  std::vector<SkippedLine> NotQueued;
  std::vector<std::string> Requests;
  std::vector<std::string> Folders;
};
[[nodiscard]] DestinationRecords RecordsOf(const DetailStore& store,
                                           const Destination& destination);

}  // namespace tolvane::testing
