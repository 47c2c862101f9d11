#include "queue/merge.h"

#include <algorithm>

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
  into.State.Take(more.State);
  into.Details.insert(into.Details.end(), more.Details.begin(), more.Details.end());
}

void MergeDestinations(std::vector<Destination>& all) {
  const bool all_signed = std::all_of(all.begin(), all.end(), [](const Destination& d) {
    return d.Shown == AddressShown::kSigned;
  });
  std::stable_sort(all.begin(), all.end(),
                   [all_signed](const Destination& a, const Destination& b) {
                     return all_signed ? SignedBefore(a.Address, b.Address) : a.Address < b.Address;
                   });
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
