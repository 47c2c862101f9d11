#include "bench_tables.h"

#include <cstdint>

namespace tolvane::bench {
namespace {

constexpr int kFullTable = kQueueCapacity - 1;

// Distinct addresses over several zones, nets and points, rising with `index`.
NodeAddress AddressFor(int index) {
  return NodeAddress{
      static_cast<std::int16_t>(1 + index / 128), static_cast<std::int16_t>(250 + index / 16 % 8),
      static_cast<std::int16_t>(1 + index / 2 % 8 * 100), static_cast<std::int16_t>(index % 2)};
}

QueueEntry EntryFor(int index, NodeAddress address) {
  QueueEntry entry;
  entry.Address = address;
  entry.XmailH = static_cast<std::uint8_t>(index % 2);
  entry.XmailC = static_cast<std::uint8_t>(index / 2 % 2);
  entry.NetmailN = static_cast<std::uint8_t>(index / 4 % 2);
  entry.NetmailI = static_cast<std::uint8_t>(index % 3 == 0);
  entry.FlagA = static_cast<std::uint8_t>(index % 5 == 0);
  entry.Size = 200 + index * 1777 % 900'000;
  // Dates through 2024 in the packed DOS layout: year, month, day / hour, minute.
  const auto date =
      static_cast<std::uint32_t>((2024 - 1980) << 9 | (1 + index % 12) << 5 | (1 + index % 28));
  const auto time = static_cast<std::uint32_t>((index % 24) << 11 | (index % 60) << 5);
  entry.Latest = date << 16U | time;
  return entry;
}

}  // namespace

QueueTable WorstOrderFullTable(int files_per_destination) {
  QueueTable queue;
  for (int i = 0; i < kFullTable; ++i) {
    const int destination = (kFullTable - 1 - i) / files_per_destination;
    queue.Slots.at(static_cast<std::size_t>(i)) = EntryFor(i, AddressFor(destination));
  }
  queue.ScanCount = kFullTable;
  queue.EntryCount = kFullTable;
  return queue;
}

QueueTable MergedFullTable() {
  QueueTable queue;
  for (int i = 0; i < kFullTable; ++i) {
    queue.Slots.at(static_cast<std::size_t>(i)) = EntryFor(i, AddressFor(i));
  }
  queue.ScanCount = kFullTable;
  queue.EntryCount = kFullTable;
  return queue;
}

std::vector<std::string_view> OutboundHostNames() {
  return {"N-00Q01R.00A", "H-POINT.01A",
          "C-00206Y.52V", "I-0034OU.3Q3",
          "A-00108D.3YJ", "00Q01R0A.MO1",
          "1328EC76.PKT", "7D8EDBA6.REQ",
          "3FA7516A.BSY", "held file 000017 from an old session.tmp",
          "n-00q01r.00a", "X-00Q01R.00A"};
}

}  // namespace tolvane::bench
