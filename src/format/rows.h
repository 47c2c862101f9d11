// The rows of the bulletins and the JSON: one per destination, from the D'Bridge queue
// table (sorted and merged) and the BinkleyTerm-style outbound, merged by address.
#pragma once

#include <cstdint>
#include <vector>

#include "config/configuration.h"
#include "dos/find.h"
#include "bso/queue.h"
#include "dbridge/queue_table.h"

namespace tolvane {

struct QueueRow {
  NodeAddress Address;       // the four 16-bit values as stored
  bool TrueValues = false;   // shown as 0 to 65535 (a BSO destination); else signed
  std::uint8_t Netmail = 0;  // FlavourBit set: netmail packets
  std::uint8_t Xmail = 0;    // FlavourBit set: Xmail files and flow files
  bool FileAttach = false;
  PackedDateTime Latest = 0;
  std::int64_t Size = 0;  // the bulletin shows at most 2147483647
  bool Dbridge = false;   // D'Bridge files are folded into it
  std::int32_t Bso = -1;  // its BsoQueue::Destinations index; -1: none
};

// One entry of the D'Bridge table (sorted and merged) as a row.
[[nodiscard]] QueueRow DbridgeRow(const QueueEntry& entry);

// The D'Bridge table's entries 1 to EntryCount in its order. With BSO destinations, all
// rows in ascending order of the four values read unsigned (0 to 65535), a D'Bridge entry
// and a BSO destination with the same four values made one row.
[[nodiscard]] std::vector<QueueRow> BuildQueueRows(const QueueTable& table, const BsoQueue& bso);

// One of a row's numbers as it is shown: signed 16-bit for D'Bridge rows, 0 to 65535
// for rows with a BSO destination.
[[nodiscard]] constexpr std::int32_t ShownNumber(const QueueRow& row, std::int16_t value) {
  return row.TrueValues ? static_cast<std::int32_t>(static_cast<std::uint16_t>(value)) : value;
}

// How many of the four flavour cells H, N, C, I show a letter (crash and direct share a
// cell): what the bulletin's totals line counts.
[[nodiscard]] int CellsShown(std::uint8_t flavours);

// The same address as BSO names give it.
[[nodiscard]] NodeAddress StoredAddress(const BsoAddress& address);

}  // namespace tolvane
