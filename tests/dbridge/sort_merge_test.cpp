#include "dbridge/sort_merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/printers.h"

namespace tolvane {
namespace {

constexpr PackedDateTime kJan4th1991At2210 = 0x1624B140U;
constexpr PackedDateTime kJan5th1991At0800 = 0x16254000U;

QueueEntry Entry(NodeAddress address, std::int32_t size = 0, PackedDateTime latest = 0) {
  QueueEntry entry;
  entry.Address = address;
  entry.Size = size;
  entry.Latest = latest;
  return entry;
}

QueueTable Table(const std::vector<QueueEntry>& entries) {
  QueueTable queue;
  for (std::size_t i = 0; i < entries.size(); ++i) queue.Slots.at(i) = entries[i];
  queue.ScanCount = queue.EntryCount = static_cast<std::int16_t>(entries.size());
  return queue;
}

std::vector<NodeAddress> Addresses(const QueueTable& queue) {
  std::vector<NodeAddress> out;
  for (int i = 0; i < queue.EntryCount; ++i)
    out.push_back(queue.Slots.at(static_cast<std::size_t>(i)).Address);
  return out;
}

TEST(SortQueueTableTest, OrdersByZoneNetNodePointAsSignedNumbers) {
  QueueTable queue =
      Table({Entry({2, 1, 1, 0}), Entry({1, 2, 1, 0}), Entry({1, 1, 2, 0}), Entry({1, 1, 1, 0}),
             Entry({0, 5, 5, 5}), Entry({-31840, 0, 0, 0}), Entry({1, 1, 1, -1})});
  SortQueueTable(queue);
  EXPECT_EQ(Addresses(queue), (std::vector<NodeAddress>{{-31840, 0, 0, 0},
                                                        {0, 5, 5, 5},
                                                        {1, 1, 1, -1},
                                                        {1, 1, 1, 0},
                                                        {1, 1, 2, 0},
                                                        {1, 2, 1, 0},
                                                        {2, 1, 1, 0}}));
}

TEST(SortQueueTableTest, EqualAddressesKeepTheirRecordedOrder) {
  // The order decides folds whose sums reach the limit with sizes of either sign. Sizes
  // number the entries as recorded; more of them than a sort handles by insertion alone.
  constexpr std::int32_t kEntries = 60;
  std::vector<QueueEntry> entries;
  for (std::int32_t i = 0; i < kEntries; ++i) {
    entries.push_back(Entry({static_cast<std::int16_t>(3 - i % 3), 3, 3, 0}, i));
  }
  QueueTable queue = Table(entries);
  SortQueueTable(queue);
  std::vector<std::int32_t> order;
  for (std::size_t i = 0; i < kEntries; ++i) order.push_back(queue.Slots.at(i).Size);
  std::vector<std::int32_t> want;
  for (const std::int32_t first : {2, 1, 0}) {
    for (std::int32_t i = first; i < kEntries; i += 3) want.push_back(i);
  }
  EXPECT_EQ(order, want);
}

TEST(SortQueueTableTest, SortsAFullTableInReverseOrderAndLeavesOtherSlotsAlone) {
  QueueTable queue;
  queue.EntryCount = 511;
  for (std::size_t i = 0; i < 511; ++i) {
    const auto n = static_cast<std::int16_t>(511 - i);
    queue.Slots.at(i) =
        Entry({1, n, static_cast<std::int16_t>(n % 3), 0}, static_cast<std::int32_t>(i));
  }
  queue.Slots[511] = Entry({-1, -1, -1, -1});
  SortQueueTable(queue);
  for (std::size_t i = 0; i < 511; ++i) {
    EXPECT_EQ(queue.Slots.at(i).Address.Net, static_cast<std::int16_t>(i + 1));
    EXPECT_EQ(queue.Slots.at(i).Size, static_cast<std::int32_t>(510 - i));  // records move whole
  }
  EXPECT_EQ(queue.Slots[511].Address, (NodeAddress{-1, -1, -1, -1}));
}

TEST(MergeQueueTableTest, FoldsEveryRunOfOneAddress) {
  QueueEntry netmail = Entry({1, 2, 3, 0}, 100, kJan4th1991At2210);
  netmail.NetmailN = 1;
  QueueEntry xmail = Entry({1, 2, 3, 0}, 50, kJan5th1991At0800);
  xmail.XmailH = 1;
  for (const bool xmail_first : {true, false}) {
    QueueTable queue = xmail_first ? Table({xmail, netmail}) : Table({netmail, xmail});
    MergeQueueTable(queue);
    ASSERT_EQ(queue.EntryCount, 1);
    QueueEntry expected = Entry({1, 2, 3, 0}, 150, kJan5th1991At0800);
    expected.NetmailN = expected.XmailH = 1;
    EXPECT_EQ(queue.Slots[0], expected);
  }
}

TEST(MergeQueueTableTest, KeepsDistinctAddressesAndCountsDown) {
  QueueTable queue =
      Table({Entry({0, 0, 0, 0}, 1), Entry({0, 0, 0, 0}, 2), Entry({2, 250, 12, 0}, 3),
             Entry({2, 250, 12, 1}, 4), Entry({2, 250, 12, 1}, 5), Entry({2, 250, 12, 1}, 6),
             Entry({3, 1, 1, 0}, 7)});
  queue.Slots[6].FlagA = 1;
  MergeQueueTable(queue);
  ASSERT_EQ(queue.EntryCount, 4);
  EXPECT_EQ(Addresses(queue), (std::vector<NodeAddress>{
                                  {0, 0, 0, 0}, {2, 250, 12, 0}, {2, 250, 12, 1}, {3, 1, 1, 0}}));
  EXPECT_EQ(queue.Slots[0].Size, 3);
  EXPECT_EQ(queue.Slots[2].Size, 15);
  EXPECT_EQ(queue.Slots[3].FlagA, 1);
  EXPECT_EQ(queue.ScanCount, 7);

  QueueTable single = Table({Entry({1, 1, 1, 1}, 9, 9)});
  const QueueTable before = single;
  SortQueueTable(single);
  MergeQueueTable(single);
  EXPECT_EQ(single.EntryCount, 1);
  EXPECT_EQ(single.Slots[0], before.Slots[0]);

  QueueTable same;
  same.EntryCount = 511;
  for (std::size_t i = 0; i < 511; ++i) same.Slots.at(i) = Entry({5, 5, 5, 5}, 1);
  MergeQueueTable(same);
  EXPECT_EQ(same.EntryCount, 1);
  EXPECT_EQ(same.Slots[0].Size, 511);
}

TEST(MergeQueueTableTest, LaterDatesWinEvenWithTheTopBitSet) {
  // 2044 and later have the top bit of the date set; they still count as later.
  constexpr PackedDateTime kJan1st2050 = (70U << 25U) | (1U << 21U) | (1U << 16U);
  QueueTable queue =
      Table({Entry({1, 1, 1, 0}, 1, kJan1st2050), Entry({1, 1, 1, 0}, 1, kJan4th1991At2210)});
  MergeQueueTable(queue);
  EXPECT_EQ(queue.Slots[0].Latest, kJan1st2050);
}

TEST(MergeQueueTableTest, SizeSumsStopAtTheLargestSize) {
  QueueTable queue =
      Table({Entry({1, 1, 1, 0}, 2147483000), Entry({1, 1, 1, 0}, 2000), Entry({1, 1, 1, 0}, 5)});
  MergeQueueTable(queue);
  EXPECT_EQ(queue.Slots[0].Size, 2147483647);
}

}  // namespace
}  // namespace tolvane
