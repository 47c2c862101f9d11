// Listing one outbound directory into the queue table.
#pragma once

#include <cstdint>
#include <string>

#include "base/text255.h"
#include "dbridge/queue_files.h"
#include "dbridge/queue_table.h"
#include "platform/host.h"
#include "queue/read_status.h"

namespace tolvane {

// The run's state that a scan reads and fills.
struct ScanTarget {
  QueueTable& Queue;
  NameDecodingState& Decoding;
  const NodeAddress& OwnAddress;
  QueueFiles& Files;  // every queued file as listed, with what the host says of it
};

// How a scan ended.
struct ScanEnd {
  // The listing's last result: 18 at its normal end, else the DOS error that ended it.
  std::uint16_t Result = 0;
  bool TableFull = false;  // a name was accepted while every slot was in use, or the last filled
  bool Recorded = false;   // the scan recorded a name itself
  std::string Directory;   // the completed directory text, code page 437, as messages show it
};

// Lists `directory` with the pattern "?-*.*" and records every accepted name, until the
// listing ends or the table is full.
[[nodiscard]] ScanEnd ScanOutboundDirectory(const Text255& directory, ScanTarget target,
                                            ReadStatus& status, const Host& host);

}  // namespace tolvane
