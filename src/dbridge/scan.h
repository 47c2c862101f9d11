// Listing one outbound directory into the queue table.
#pragma once

#include "base/text255.h"
#include "dbridge/queue_files.h"
#include "dbridge/queue_table.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

// The run's state that a scan reads and fills.
struct ScanTarget {
  QueueTable& Queue;
  NameDecodingState& Decoding;
  const NodeAddress& OwnAddress;
  QueueFiles* Files = nullptr;  // also every queued file as listed, when wanted
};

// Lists `directory` with the pattern "?-*.*" and records every accepted name. Returns
// only when the listing came to its normal end; a failed listing ends the run with exit
// code 3, a full table with exit code 1.
void ScanOutboundDirectory(const Text255& directory, ScanTarget target, Console& console,
                           const Host& host);

}  // namespace tolvane
