// Reading an outbound in a test: the readers' status recorded, and a destination's
// records taken back out of the store.
#pragma once

#include <string>
#include <vector>

#include "queue/destination.h"
#include "queue/detail_store.h"
#include "queue/read_status.h"

namespace tolvane::testing {

// Keeps every warning; never stops.
class RecordedStatus final : public ReadStatus {
 public:
  void Warn(ReadWarning warning) override { Warnings.push_back(std::move(warning)); }
  void CheckStop() override {}
  std::vector<ReadWarning> Warnings;
};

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
