#include "dbridge/queue_table.h"

#include <algorithm>
#include <limits>

namespace tolvane {

std::int32_t AddSizes(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void ClearQueueTable(QueueTable& queue) {
  queue.ScanCount = 0;
  queue.Slots.fill(QueueEntry{});
}

void AddQueueEntry(QueueTable& queue, const NameDecodingState& decoding) {
  queue.ScanCount = static_cast<std::int16_t>(queue.ScanCount + 1);
  QueueEntry& entry = queue.Slots.at(static_cast<std::size_t>(queue.ScanCount - 1));
  entry.Address = decoding.DecodedAddress;
  entry.Size = decoding.FoundEntry.Size;
  entry.Latest = decoding.FoundEntry.Time;
  const char kind = decoding.FoundEntry.Name[0];
  if (decoding.ScanningXmail) {
    if (kind == 'N') entry.XmailN = 1;
    if (kind == 'C') entry.XmailC = 1;
    if (kind == 'I') entry.XmailI = 1;
    if (kind == 'H') entry.XmailH = 1;
    if (kind == 'A') entry.FlagA = 1;
  }
  // An A- file in the netmail packet directory is recorded without a flag.
  if (decoding.ScanningNetmail) {
    if (kind == 'N') entry.NetmailN = 1;
    if (kind == 'C') entry.NetmailC = 1;
    if (kind == 'I') entry.NetmailI = 1;
    if (kind == 'H') entry.NetmailH = 1;
  }
}

}  // namespace tolvane
