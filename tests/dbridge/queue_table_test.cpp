#include "dbridge/queue_table.h"

#include <gtest/gtest.h>

#include "config/read_configuration.h"
#include "dbridge/names.h"
#include "support/printers.h"

namespace tolvane {
namespace {

QueueEntry Record(std::string_view name, bool xmail) {
  QueueTable queue;
  NameDecodingState state;
  state.ScanningXmail = xmail;
  state.ScanningNetmail = !xmail;
  state.FoundEntry = DosDirEntry{name, 1234, 0x1624B14FU, 1234, HostTime{}};
  DecodeOutboundName(state, NodeAddress{2, 250, 12, 0});
  EXPECT_TRUE(state.NameValid) << name;
  AddQueueEntry(queue, state);
  EXPECT_EQ(queue.ScanCount, 1);
  return queue.Slots[0];
}

TEST(AddQueueEntryTest, SetsTheFlagOfThePrefixAndDirectory) {
  QueueEntry netmail_n;
  netmail_n.Address = {26, 63, 10, 0};
  netmail_n.NetmailN = 1;
  netmail_n.Size = 1234;
  netmail_n.Latest = 0x1624B14FU;
  EXPECT_EQ(Record("N-00Q01R.00A", false), netmail_n);

  const QueueEntry point = Record("H-POINT.01A", true);
  EXPECT_EQ(point.Address, (NodeAddress{2, 250, 12, 46}));
  EXPECT_EQ(point.XmailH, 1);

  struct Case {
    std::string_view name;
    bool xmail;
    std::uint8_t QueueEntry::*flag;  // nullptr: no flag at all
  };
  for (const Case c :
       {Case{"N-00Q01R.00A", true, &QueueEntry::XmailN},
        Case{"C-00Q01R.00A", true, &QueueEntry::XmailC},
        Case{"I-00Q01R.00A", true, &QueueEntry::XmailI},
        Case{"H-00Q01R.00A", true, &QueueEntry::XmailH},
        Case{"A-00Q01R.00A", true, &QueueEntry::FlagA},
        Case{"C-00Q01R.00A", false, &QueueEntry::NetmailC},
        Case{"I-00Q01R.00A", false, &QueueEntry::NetmailI},
        Case{"H-00Q01R.00A", false, &QueueEntry::NetmailH}, Case{"A-00Q01R.00A", false, nullptr}}) {
    const QueueEntry entry = Record(c.name, c.xmail);
    QueueEntry expected;
    expected.Address = {26, 63, 10, 0};
    expected.Size = 1234;
    expected.Latest = 0x1624B14FU;
    if (c.flag != nullptr) expected.*c.flag = 1;
    EXPECT_EQ(entry, expected) << c.name << (c.xmail ? " in Xmail" : " in netmail");
  }
}

// The run empties both at its start: a keyword the file lacks leaves its text empty.
TEST(ClearQueueTableTest, EmptiesSlotsCountAndDirectoriesButNotEntryCount) {
  QueueTable queue;
  Configuration config;
  config.XmailDir = "C:\\OUT";
  config.NetmailDir = "C:\\PKT";
  config.OutDir = "C:\\BBS";
  config.OwnAddress = {2, 250, 1, 0};
  queue.ScanCount = 7;
  queue.EntryCount = 5;
  queue.Slots[511].FlagA = 1;
  queue.Slots[0].Size = 9;
  ClearQueueTable(queue);
  ClearConfiguration(config);
  EXPECT_EQ(queue.ScanCount, 0);
  EXPECT_EQ(queue.EntryCount, 5);
  EXPECT_TRUE(config.XmailDir.Empty());
  EXPECT_TRUE(config.NetmailDir.Empty());
  EXPECT_TRUE(config.OutDir.Empty());
  for (const QueueEntry& slot : queue.Slots) EXPECT_EQ(slot, QueueEntry{});
}

}  // namespace
}  // namespace tolvane
