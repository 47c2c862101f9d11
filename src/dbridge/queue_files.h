// Beside the queue table, for the queue as data: every queued file as it was listed, with
// its true size and time. The table keeps sizes capped and times packed, as the bulletins
// show them; this record keeps what the host said.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "config/configuration.h"
#include "dbridge/queue_table.h"
#include "platform/host_fs.h"

namespace tolvane {

struct QueuedFile {
  NodeAddress Address;
  std::array<char, 12> Name{};  // 8.3, upper case, as listed
  std::uint8_t NameLength = 0;
  bool Xmail = false;  // else the netmail packet outbound directory
  std::int64_t Size = 0;
  HostTime Modified;

  [[nodiscard]] std::string_view NameView() const { return {Name.data(), NameLength}; }
};

struct QueueFiles {
  std::array<QueuedFile, kQueueCapacity> Files{};
  std::int16_t Count = 0;
};

// Records the entry the name decoding just accepted; a full record takes nothing more
// (the queue table ends the run first).
void AddQueuedFile(QueueFiles& files, const NameDecodingState& decoding);

}  // namespace tolvane
