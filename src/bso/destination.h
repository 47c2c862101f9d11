// Reading one destination of a BSO base: its state from the control files (only when the
// details are kept), its packets, its flow files line by line and the files they name
// (looked at, never opened), its requests.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bso/context.h"
#include "bso/listing.h"

namespace tolvane {

// The paths a destination's flow files named so far, each once: 64-bit hashes in an open
// table, 16 bytes a path at most, kept from one destination to the next.
class PathSet {
 public:
  // True when the path is new (and is now in the set).
  bool Insert(std::string_view path);
  void Clear();

 private:
  bool Place(std::uint64_t hash);

  std::vector<std::uint64_t> slots_;  // 0: free
  std::size_t count_ = 0;
};

// Reads `entries` (one address, in the order SortBsoEntries gives): a destination when a
// packet, flow file or request is among them, with its items in the store and its state
// when they are wanted. Gives the number of queued items (packets, files to send, polls
// and requests).
std::uint64_t ReadBsoDestination(BsoRead& context, const BsoListing& listing,
                                 std::span<const BsoEntry> entries, PathSet& seen);

}  // namespace tolvane
