#include "support/queue_reading.h"

namespace tolvane::testing {

DestinationRecords RecordsOf(const DetailStore& store, const Destination& destination) {
  DestinationRecords records;
  (void)store.ForEach(destination.Details, [&](const Detail& detail) {
    switch (detail.Kind) {
      case DetailKind::kItem:
        records.Items.push_back(detail.Item);
        break;
      case DetailKind::kSkipped:
        records.NotQueued.push_back(detail.Skipped);
        break;
      case DetailKind::kRequest:
        records.Requests.push_back(detail.Text);
        break;
      case DetailKind::kFolder:
        records.Folders.push_back(detail.Text);
        break;
    }
  });
  return records;
}

}  // namespace tolvane::testing
