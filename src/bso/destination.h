// Reading one destination of a BSO base: its state from the control files (only when the
// details are kept), its packets, its flow files line by line and the files they name
// (looked at, never opened), its requests.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "bso/context.h"
#include "bso/listing.h"

namespace tolvane {

// The files a destination's flow files named so far, each once however it is spelt: by
// device and inode, in an open table kept from one destination to the next.
class FileSet {
 public:
  // True when the file is new (and is now in the set).
  bool Insert(std::uint64_t device, std::uint64_t inode);
  void Clear();

 private:
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // {0, 0}: free; no file has inode 0
  bool Place(const Key& key);

  std::vector<Key> slots_;
  std::size_t count_ = 0;
};

// Reads `entries` (one address, in the order SortBsoEntries gives): a destination when a
// packet, flow file or request is among them, with its items in the store and its state
// when they are wanted. Gives the number of queued items (packets, files to send, polls
// and requests).
std::uint64_t ReadBsoDestination(BsoRead& context, const BsoListing& listing,
                                 std::span<const BsoEntry> entries, FileSet& seen);

}  // namespace tolvane
