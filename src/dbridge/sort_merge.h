// Bringing the queue table into address order and folding the entries of one
// destination into one. Both work in place on slots 1 to EntryCount and allocate nothing.
#pragma once

#include "dbridge/queue_table.h"

namespace tolvane {

// Ascending zone, net, node, point (signed); equal addresses keep their recorded order.
void SortQueueTable(QueueTable& queue);
// Folds neighbours with equal addresses: flags OR-ed, sizes summed (2147483647 at most),
// the later date kept; lowers EntryCount.
void MergeQueueTable(QueueTable& queue);

}  // namespace tolvane
