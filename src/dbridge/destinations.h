// D'Bridge's outbound as destinations of the queue: the table's rules (its capacity, its
// sort and merge, its signed addresses and capped sizes) stay the table's; this gives
// each of its merged entries as a destination, with the true figures of its files.
#pragma once

#include <vector>

#include "dbridge/queue_files.h"
#include "dbridge/queue_table.h"
#include "queue/destination.h"
#include "queue/detail_store.h"

namespace tolvane {

// The table's entries 1 to EntryCount (sorted and merged), in its order; `files` as
// listed. With a store, each destination's files go there as items, in the order listed.
[[nodiscard]] std::vector<Destination> DbridgeDestinations(const QueueTable& table,
                                                           const QueueFiles& files,
                                                           DetailStore* details);

}  // namespace tolvane
