// The queue table: one entry per outbound file as the scans find them, and after the
// sort and merge one entry per destination.
#pragma once

#include <array>
#include <cstdint>

#include "config/configuration.h"
#include "dos/find.h"

namespace tolvane {

inline constexpr std::int16_t kQueueCapacity = 512;

struct QueueEntry {
  NodeAddress Address;
  // Flags hold 1 when set and 0 when clear: the prefixes H-, N-, C-, I- of files in the
  // Xmail and the netmail packet outbound directories, and A- in the Xmail directory.
  std::uint8_t XmailH = 0;
  std::uint8_t XmailN = 0;
  std::uint8_t XmailC = 0;
  std::uint8_t XmailI = 0;
  std::uint8_t NetmailH = 0;
  std::uint8_t NetmailN = 0;
  std::uint8_t NetmailC = 0;
  std::uint8_t NetmailI = 0;
  std::uint8_t FlagA = 0;
  PackedDateTime Latest = 0;  // the file's time; after the merge the latest of them
  std::int32_t Size = 0;      // the file's size; after the merge their sum
  friend bool operator==(const QueueEntry&, const QueueEntry&) = default;
};

struct QueueTable {
  std::array<QueueEntry, kQueueCapacity> Slots{};  // Slots[0] is slot 1
  std::int16_t ScanCount = 0;                      // slots filled by the scans
  std::int16_t EntryCount = 0;                     // live slots for the sort, merge and reports
};

// The state the name decoding passes along while a directory is scanned. A name that
// is not recorded changes only NameValid.
struct NameDecodingState {
  DosDirEntry FoundEntry;  // the entry the listing returned last
  bool NameValid = false;  // the name is recorded
  Text255 NameText;        // between the prefix and the dot
  Text255 ExtensionText;   // after the dot
  bool PointName = false;  // NameText is "POINT"
  NodeAddress DecodedAddress;
  bool ScanningXmail = false;
  bool ScanningNetmail = false;
};

// The sum of two sizes, 2147483647 at most: 2 GiB or more never wraps to a negative total.
[[nodiscard]] std::int32_t AddSizes(std::int32_t a, std::int32_t b);

// Empties every slot and ScanCount; EntryCount is left alone.
void ClearQueueTable(QueueTable& queue);
// Records FoundEntry with DecodedAddress in the next slot; the caller checks for room.
void AddQueueEntry(QueueTable& queue, const NameDecodingState& decoding);

}  // namespace tolvane
