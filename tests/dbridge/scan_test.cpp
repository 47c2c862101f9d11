#include "dbridge/scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/run_end.h"
#include "support/fake_platform.h"
#include "support/printers.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

using testing::Base36Text;
using testing::FakePlatform;

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() {
    fake.env.Set("TOLVANE_DRIVE_C", "/dos");
    ConsoleStart(con, fake.terminal, fake.clock);
    con.Echo.Enabled = true;
    SetTextColor(con, kLightCyan);
    queue.ScanCount = 0;
  }
  // 0 when the scan returned, else the exit code it ended the run with.
  int Scan(const char* directory, bool xmail = true) {
    decoding.ScanningXmail = xmail;
    decoding.ScanningNetmail = !xmail;
    try {
      ScanOutboundDirectory(directory, ScanTarget{queue, decoding, own}, con, fake.platform);
      return 0;
    } catch (const RunEnd& end) {
      return end.ExitCode;
    }
  }
  void AddNodes(const std::string& dir, int first, int count) {
    for (int i = first; i < first + count; ++i)
      fake.fs.AddFile(dir + "/N-00206Y." + Base36Text(i), "x");
  }

  FakePlatform fake;
  Console con;
  QueueTable queue;
  NameDecodingState decoding;
  NodeAddress own{2, 250, 1, 0};
};

TEST_F(ScanTest, AnEmptyDirectorySaysSoWithItsCompletedText) {
  fake.fs.AddDirectory("/dos/out");
  fake.fs.AddFile("/dos/pkt/X-00206Y.001", "");  // fits the pattern, no accepted prefix
  fake.fs.AddFile("/dos/pkt/README.TXT", "");
  EXPECT_EQ(Scan("C:\\OUT"), 0);
  EXPECT_EQ(Scan("C:\\OUT\\"), 0);
  EXPECT_EQ(Scan("C:\\PKT", false), 0);
  EXPECT_EQ(Scan("/dos/out"), 0);
  EXPECT_EQ(fake.terminal.out,
            " No Outbounds In Directory C:\\OUT\\\n"
            " No Outbounds In Directory C:\\OUT\\\n"
            " No Outbounds In Directory C:\\PKT\\\n"
            " No Outbounds In Directory /dos/out/\n");
  EXPECT_EQ(queue.ScanCount, 0);
}

TEST_F(ScanTest, RecordsAcceptedNamesQuietlyAndAppends) {
  fake.fs.AddFile("/dos/out/H-POINT.01A", "12", HostTime{1991, 1, 4, 22, 10, 30});
  fake.fs.AddDirectory("/dos/out/A-00206Y.001");  // a directory is recorded like a file
  fake.fs.SetReportedSize("/dos/out/A-00206Y.001", 4096);
  fake.fs.AddFile("/dos/out/N-00206Y", "");  // passed over: not a well-formed name
  fake.fs.AddFile("/dos/pkt/n-00q01r.00a", "123");
  EXPECT_EQ(Scan("C:\\OUT"), 0);
  EXPECT_EQ(Scan("C:\\PKT", false), 0);
  EXPECT_EQ(fake.terminal.out, "");
  ASSERT_EQ(queue.ScanCount, 3);
  EXPECT_EQ(queue.Slots[0].Address, (NodeAddress{2, 250, 1, 0}));
  EXPECT_EQ(queue.Slots[0].FlagA, 1);
  EXPECT_EQ(queue.Slots[0].Size, 4096);
  EXPECT_EQ(queue.Slots[1].Address, (NodeAddress{2, 250, 1, 46}));
  EXPECT_EQ(queue.Slots[1].XmailH, 1);
  EXPECT_EQ(queue.Slots[1].Size, 2);
  EXPECT_EQ(queue.Slots[1].Latest, 0x1624B14FU);
  EXPECT_EQ(queue.Slots[2].Address, (NodeAddress{26, 63, 10, 0}));
  EXPECT_EQ(queue.Slots[2].NetmailN, 1);
  EXPECT_EQ(queue.Slots[2].XmailN, 0);
}

TEST_F(ScanTest, ListingFailuresEndTheRunWithExitCode3) {
  fake.fs.AddFile("/dos/file", "");
  fake.fs.AddDirectory("/dos/locked");
  fake.fs.AddFile("/dos/broken/N-00206Y.001", "");
  fake.fs.InjectError(FsOp::kOpenDirectory, "/dos/locked", EACCES);
  fake.fs.InjectError(FsOp::kReadDirectory, "/dos/broken", EIO, 3);
  struct Case {
    const char* directory;
    const char* message;
  };
  for (const Case c :
       {Case{"C:\\MISSING", " Path Not Found C:\\MISSING\\\n"},
        Case{"C:\\FILE", " Path Not Found C:\\FILE\\\n"},
        Case{"Q:\\OUT", " Path Not Found Q:\\OUT\\\n"}, Case{"C:\\LOCKED", " Access Denied\n"},
        Case{"C:\\BROKEN", ""}}) {  // a number without a message
    fake.terminal.err.clear();
    SetTextColor(con, kLightCyan);
    EXPECT_EQ(Scan(c.directory), 3) << c.directory;
    EXPECT_EQ(fake.terminal.err, c.message) << c.directory;
    EXPECT_EQ(con.TextAttribute & 0x0F, kWhite);
  }
  EXPECT_EQ(fake.terminal.out, "");
}

TEST_F(ScanTest, The511thEntryFitsThe512thFillsTheTable) {
  AddNodes("/dos/out", 0, 400);
  AddNodes("/dos/pkt", 400, 111);
  EXPECT_EQ(Scan("C:\\OUT"), 0);
  EXPECT_EQ(Scan("C:\\PKT", false), 0);
  EXPECT_EQ(queue.ScanCount, 511);

  fake.fs.AddFile("/dos/more/N-00206Y.ZZZ", "");
  EXPECT_EQ(Scan("C:\\MORE"), 1);
  EXPECT_EQ(queue.ScanCount, 512);
  EXPECT_EQ(fake.terminal.err, " PROBLEM... Array Size To Small, Inform Author !\n");
  EXPECT_EQ(con.TextAttribute & 0x0F, kLightCyan);
}

TEST_F(ScanTest, ANameBeyondAFullTableIsNeverStored) {
  AddNodes("/dos/out", 0, 513);
  EXPECT_EQ(Scan("C:\\OUT"), 1);
  EXPECT_EQ(queue.ScanCount, 512);
  EXPECT_EQ(queue.Slots[511].Address.Node, 511);
  EXPECT_EQ(fake.terminal.err, " PROBLEM... Array Size To Small, Inform Author !\n");
}

}  // namespace
}  // namespace tolvane
