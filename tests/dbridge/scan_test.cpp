#include "dbridge/scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "dos/error.h"
#include "support/fake_platform.h"
#include "support/printers.h"
#include "support/queue_reading.h"
#include "support/recorded_read_status.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

using testing::Base36Text;
using testing::FakePlatform;

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() {
    fake.env.Set("TOLVANE_DRIVE_C", "/dos");
    queue.ScanCount = 0;
  }
  ScanEnd Scan(const char* directory, bool xmail = true) {
    decoding.ScanningXmail = xmail;
    decoding.ScanningNetmail = !xmail;
    return ScanOutboundDirectory(directory, ScanTarget{queue, decoding, own, files}, status,
                                 fake.platform);
  }
  void AddNodes(const std::string& dir, int first, int count) {
    for (int i = first; i < first + count; ++i)
      fake.fs.AddFile(dir + "/N-00206Y." + Base36Text(i), "x");
  }

  FakePlatform fake;
  RecordedReadStatus status;
  QueueTable queue;
  QueueFiles files;
  NameDecodingState decoding;
  NodeAddress own{2, 250, 1, 0};
};

TEST_F(ScanTest, AnEmptyDirectoryIsToldWithItsCompletedText) {
  fake.fs.AddDirectory("/dos/out");
  fake.fs.AddFile("/dos/pkt/X-00206Y.001", "");  // fits the pattern, no accepted prefix
  fake.fs.AddFile("/dos/pkt/README.TXT", "");
  struct Case {
    const char* directory;
    bool xmail;
    const char* shown;
  };
  for (const Case& c : {Case{"C:\\OUT", true, "C:\\OUT\\"}, Case{"C:\\OUT\\", true, "C:\\OUT\\"},
                        Case{"C:\\PKT", false, "C:\\PKT\\"}, Case{"/dos/out", true, "/dos/out/"}}) {
    const ScanEnd end = Scan(c.directory, c.xmail);
    EXPECT_EQ(end.Result, dos_error::kNoMoreFiles) << c.directory;
    EXPECT_FALSE(end.Recorded) << c.directory;
    EXPECT_FALSE(end.TableFull) << c.directory;
    EXPECT_EQ(end.Directory, c.shown);
  }
  EXPECT_EQ(queue.ScanCount, 0);
}

TEST_F(ScanTest, RecordsAcceptedNamesQuietlyAndAppends) {
  fake.fs.AddFile("/dos/out/H-POINT.01A", "12", HostTime{1991, 1, 4, 22, 10, 30});
  fake.fs.AddDirectory("/dos/out/A-00206Y.001");  // a directory is recorded like a file
  fake.fs.SetReportedSize("/dos/out/A-00206Y.001", 4096);
  fake.fs.AddFile("/dos/out/N-00206Y", "");  // passed over: not a well-formed name
  fake.fs.AddFile("/dos/pkt/n-00q01r.00a", "123");
  EXPECT_TRUE(Scan("C:\\OUT").Recorded);
  EXPECT_TRUE(Scan("C:\\PKT", false).Recorded);
  EXPECT_TRUE(status.warnings.empty());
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
  ASSERT_EQ(files.Count, 3);
  EXPECT_EQ(files.Files[2].NameView(), "N-00Q01R.00A");
  EXPECT_FALSE(files.Files[2].Xmail);
}

TEST_F(ScanTest, AListingThatFailsEndsWithItsDosError) {
  fake.fs.AddFile("/dos/file", "");
  fake.fs.AddDirectory("/dos/locked");
  fake.fs.AddFile("/dos/broken/N-00206Y.001", "");
  fake.fs.InjectError(FsOp::kOpenDirectory, "/dos/locked", EACCES);
  fake.fs.InjectError(FsOp::kReadDirectory, "/dos/broken", EIO, 3);
  struct Case {
    const char* directory;
    std::uint16_t result;
  };
  for (const Case c :
       {Case{"C:\\MISSING", dos_error::kPathNotFound}, Case{"C:\\FILE", dos_error::kPathNotFound},
        Case{"Q:\\OUT", dos_error::kPathNotFound}, Case{"C:\\LOCKED", dos_error::kAccessDenied}}) {
    EXPECT_EQ(Scan(c.directory).Result, c.result) << c.directory;
  }
  // A read that fails part way: a number the listing has no message for.
  const ScanEnd broken = Scan("C:\\BROKEN");
  EXPECT_NE(broken.Result, 0);
  EXPECT_NE(broken.Result, dos_error::kNoMoreFiles);
}

TEST_F(ScanTest, The511thEntryFitsThe512thFillsTheTable) {
  AddNodes("/dos/out", 0, 400);
  AddNodes("/dos/pkt", 400, 111);
  EXPECT_FALSE(Scan("C:\\OUT").TableFull);
  EXPECT_FALSE(Scan("C:\\PKT", false).TableFull);
  EXPECT_EQ(queue.ScanCount, 511);

  fake.fs.AddFile("/dos/more/N-00206Y.ZZZ", "");
  EXPECT_TRUE(Scan("C:\\MORE").TableFull);
  EXPECT_EQ(queue.ScanCount, 512);
}

TEST_F(ScanTest, ANameBeyondAFullTableIsNeverStored) {
  AddNodes("/dos/out", 0, 513);
  EXPECT_TRUE(Scan("C:\\OUT").TableFull);
  EXPECT_EQ(queue.ScanCount, 512);
  EXPECT_EQ(queue.Slots[511].Address.Node, 511);
}

}  // namespace
}  // namespace tolvane
