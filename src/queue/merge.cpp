#include "queue/merge.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tolvane {

void Fold(Destination& into, const Destination& more) {
  if (more.Shown == AddressShown::kUnsigned) into.Shown = AddressShown::kUnsigned;
  into.Outbounds |= more.Outbounds;
  into.Domains |= more.Domains;
  into.Netmail |= more.Netmail;
  into.Xmail |= more.Xmail;
  into.FileAttach = into.FileAttach || more.FileAttach;
  into.BulletinSize += more.BulletinSize;
  // Unsigned, so that dates from 2044 on (top bit set) count as later, not earlier.
  into.Latest = std::max(into.Latest, more.Latest);
  into.Size += more.Size;
  into.Files += more.Files;
  into.Times.Take(more.Times);
  if (more.Oldest && (!into.Oldest || more.Oldest->Seconds < into.Oldest->Seconds)) {
    into.Oldest = more.Oldest;
  }
  if (more.State.Made()) into.State.Edit().Take(*more.State);
  into.Details.insert(into.Details.end(), more.Details.begin(), more.Details.end());
}

namespace {

// Puts `all[order[i]]` at `i`, cycle by cycle, with one record aside at a time.
void Permute(std::vector<Destination>& all, std::vector<std::size_t>& order) {
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Destination aside = std::move(all[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      all[at] = std::move(all[from]);
      order[at] = at;
      at = from;
    }
    all[at] = std::move(aside);
    order[at] = at;
  }
}

}  // namespace

void MergeDestinations(std::vector<Destination>& all) {
  const bool all_signed = std::all_of(all.begin(), all.end(), [](const Destination& d) {
    return d.Shown == AddressShown::kSigned;
  });
  // The positions are sorted, not the records: a stable sort of the records takes a buffer
  // of half of them or more beside them, on a big queue the largest part of its memory.
  std::vector<std::size_t> order = OrderByAddress(all, all_signed);
  Permute(all, order);
  std::size_t last = 0;
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (all[i].Address == all[last].Address) {
      Fold(all[last], all[i]);
    } else if (++last != i) {
      all[last] = std::move(all[i]);
    }
  }
  if (!all.empty()) all.resize(last + 1);
}

}  // namespace tolvane
