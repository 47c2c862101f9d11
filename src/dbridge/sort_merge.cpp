#include "dbridge/sort_merge.h"

#include <algorithm>
#include <tuple>

namespace tolvane {
namespace {

bool StandsBefore(const NodeAddress& a, const NodeAddress& b) {
  return std::tie(a.Zone, a.Net, a.Node, a.Point) < std::tie(b.Zone, b.Net, b.Node, b.Point);
}

void Fold(QueueEntry& into, const QueueEntry& from) {
  into.XmailH |= from.XmailH;
  into.XmailN |= from.XmailN;
  into.XmailC |= from.XmailC;
  into.XmailI |= from.XmailI;
  into.NetmailH |= from.NetmailH;
  into.NetmailN |= from.NetmailN;
  into.NetmailC |= from.NetmailC;
  into.NetmailI |= from.NetmailI;
  into.FlagA |= from.FlagA;
  into.Size = AddSizes(into.Size, from.Size);
  // Unsigned, so that dates from 2044 on (top bit set) count as later, not earlier.
  into.Latest = std::max(into.Latest, from.Latest);
}

}  // namespace

void SortQueueTable(QueueTable& queue) {
  // Stable: entries of one address keep the order they were found in, which decides how
  // they are folded (the same order as insertion by neighbour exchanges, without its
  // 130,000 exchanges for 511 entries in reverse order).
  const auto count = static_cast<std::size_t>(std::max<std::int16_t>(queue.EntryCount, 0));
  auto* const first = queue.Slots.begin();
  std::stable_sort(
      first, first + static_cast<std::ptrdiff_t>(count),
      [](const QueueEntry& a, const QueueEntry& b) { return StandsBefore(a.Address, b.Address); });
}

void MergeQueueTable(QueueTable& queue) {
  const auto count = static_cast<std::size_t>(std::max<std::int16_t>(queue.EntryCount, 0));
  if (count == 0) return;
  std::size_t last = 0;  // the entry being folded into
  for (std::size_t i = 1; i < count; ++i) {
    if (queue.Slots[i].Address == queue.Slots[last].Address) {
      Fold(queue.Slots[last], queue.Slots[i]);
    } else {
      queue.Slots[++last] = queue.Slots[i];
    }
  }
  queue.EntryCount = static_cast<std::int16_t>(last + 1);
}

}  // namespace tolvane
