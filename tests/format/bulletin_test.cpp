#include "format/bulletin.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/run_end.h"
#include "job/job.h"
#include "support/fake_platform.h"
#include "support/printers.h"
#include "support/queue_view.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

using testing::BulletinText;
using testing::FakePlatform;
using testing::TableView;
using testing::ToCp437;

constexpr NodeAddress kOwn{2, 250, 1, 0};

// Lines joined with CR LF, the last one without a line end.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += ToCp437(lines[i]);
    if (i + 1 < lines.size()) text += "\r\n";
  }
  return text;
}

// The worked example: one entry, run on Saturday 5 January 1991 at 13:45.
QueueTable ExampleTable() {
  QueueTable queue;
  QueueEntry& e = queue.Slots[0];
  e.Address = {2, 250, 100, 0};
  e.NetmailN = 1;
  e.XmailH = 1;
  e.XmailC = 1;
  e.Size = 1234;
  e.Latest = 0x1624B14FU;  // 4 January 1991 22:10:30
  queue.ScanCount = queue.EntryCount = 1;
  return queue;
}

const std::string kBoxTop = "┌" + std::string() + [] {
  std::string s;
  for (int i = 0; i < 77; ++i) s += "─";
  return s;
}() + "┐";
const std::string kBoxBottom = "└" + kBoxTop.substr(3, kBoxTop.size() - 6) + "┘";
const std::string kUnderline = [] {
  std::string s;
  for (int i = 0; i < 48; ++i) s += "═";
  return s;
}();

TEST(BulletinTest, WorkedExamplePlain) {
  FixedClock clock(LocalDateTime{1991, 1, 5, 6, 13, 45, 10});
  EXPECT_EQ(BulletinText(TableView(ExampleTable(), kOwn), BulletinStyle::kPlain, clock),
            Lines({
                "",
                "                Tolvane -  D'Bridge Outbound Queue Display v1.00",
                "                " + kUnderline,
                "              System Report At 2:250/1.0 On Sat 05-Jan-1991 13:45",
                kBoxTop,
                "│ System Address        Netmail    Xmail   A/F     Size   Latest Entry Date   │",
                kBoxBottom,
                "  2:250/100.0           - N - -   H - C -   -      1234   04-Jan-1991 22:10",
                kBoxTop,
                "│ Total Entries :   1         1         2   0      1234                       │",
                kBoxBottom,
                "",
                "Please Press [ENTER] To Continue\x01",
            }));
}

TEST(BulletinTest, WorkedExampleAnsi) {
  FixedClock clock(LocalDateTime{1991, 1, 5, 6, 13, 45, 10});
  EXPECT_EQ(
      BulletinText(TableView(ExampleTable(), kOwn), BulletinStyle::kAnsi, clock),
      Lines({
          "\x1b[2J",
          "                \x1b[1m\x1b[32mTolvane -  D'Bridge Outbound Queue Display v1.00",
          "                \x1b[31m" + kUnderline,
          "              \x1b[36mSystem Report At \x1b[33m2:250/1.0\x1b[36m On "
          "\x1b[37mSat 05-Jan-1991 13:45",
          "\x1b[34m" + kBoxTop,
          "│\x1b[37m System Address        \x1b[32mNetmail    \x1b[36mXmail   \x1b[31mA/F     "
          "\x1b[33mSize   \x1b[35mLatest Entry Date\x1b[34m   │",
          kBoxBottom,
          "\x1b[37m  2:250/100.0           \x1b[32m- N - -   \x1b[36mH - C -   \x1b[31m-   "
          "\x1b[33m   1234   \x1b[35m04-Jan-1991 22:10",
          "\x1b[34m" + kBoxTop,
          "│\x1b[37m Total Entries :   1   \x1b[32m      1   \x1b[36m      2  \x1b[31m 0   "
          "\x1b[33m   1234\x1b[34m                       │",
          kBoxBottom,
          "",
          "\x1b[32mPlease Press \x1b[37m<─┘ \x1b[32mTo Continue\x01\x1b[0m",
      }));
}

std::vector<std::string> PlainLines(const QueueTable& queue, NodeAddress own = kOwn) {
  FixedClock clock(LocalDateTime{1991, 1, 5, 6, 13, 45, 10});
  return testing::SplitReportLines(
      BulletinText(TableView(queue, own), BulletinStyle::kPlain, clock));
}

TEST(BulletinTest, EmptyTableBlock) {
  QueueTable queue;
  queue.EntryCount = 0;
  const std::vector<std::string> lines = PlainLines(queue);
  ASSERT_EQ(lines.size(), 15U);
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], std::string(24, ' ') + "No Outbound Queue Entries Found");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[11], ToCp437("│ Total Entries :   0         0         0   0         0") +
                           std::string(23, ' ') + ToCp437("│"));
  FixedClock clock;
  const std::string ansi = BulletinText(TableView(queue, kOwn), BulletinStyle::kAnsi, clock);
  EXPECT_NE(ansi.find("\r\n\r\n" + std::string(24, ' ') +
                      "\x1b[31mNo Outbound Queue Entries Found\r\n\r\n"),
            std::string::npos);
}

TEST(BulletinTest, RowsWidenButNeverCut) {
  QueueTable queue;
  const std::vector<NodeAddress> addresses = {
      {2, 250, 1, 0},
      {1000, 1, 1, 0},
      {-10, 1, 1, 0},
      {2, -32768, -32768, -3276},
      {2, -32768, -32768, -32768},
      {-1000, -32768, -32768, -32768},
  };
  for (std::size_t i = 0; i < addresses.size(); ++i) queue.Slots.at(i).Address = addresses[i];
  queue.Slots[0].Size = 10'000'000;
  QueueEntry& all = queue.Slots[1];
  all.NetmailH = all.NetmailN = all.NetmailC = all.NetmailI = 1;
  all.XmailH = all.XmailN = all.XmailC = all.XmailI = all.FlagA = 1;
  queue.EntryCount = static_cast<std::int16_t>(addresses.size());
  const std::vector<std::string> lines = PlainLines(queue);
  EXPECT_EQ(lines[7],
            "  2:250/1.0             - - - -   - - - -   -   10000000   00-?\?\?-1980 00:00");
  EXPECT_EQ(lines[8],
            "1000:1/1.0              H N C I   H N C I   A         0   00-?\?\?-1980 00:00");
  EXPECT_EQ(lines[9].substr(0, 24), "-10:1/1.0               ");
  EXPECT_EQ(lines[10].substr(0, 25), "  2:-32768/-32768.-3276 -");   // 23 characters, one space
  EXPECT_EQ(lines[11].substr(0, 26), "  2:-32768/-32768.-32768- ");  // 24: none
  EXPECT_EQ(lines[12].substr(0, 30), "-1000:-32768/-32768.-32768- - ");
  EXPECT_EQ(lines[14], ToCp437("│ Total Entries :   6         4         4   1   10000000") +
                           std::string(23, ' ') + ToCp437("│"));
}

// With BinkleyTerm-style outbounds there is no limit of 511 rows: figures wider than
// their columns take their room from the blanks before the box's edge, which stays in
// column 79, and stay true.
TEST(BulletinTest, WithBsoWideTotalsKeepTheBox) {
  std::vector<Destination> rows(100'000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].Address = {2, static_cast<std::uint16_t>(i / 65536), static_cast<std::uint16_t>(i), 0};
    rows[i].Netmail = FlavourBit(Flavour::kNormal) | FlavourBit(Flavour::kHold);
    rows[i].FileAttach = true;
    rows[i].BulletinSize = 100'000;
  }
  QueueView view = testing::RowsView(std::move(rows), kOwn);
  view.MailerStates = true;
  FixedClock clock;
  for (const BulletinStyle style : {BulletinStyle::kPlain, BulletinStyle::kAnsi}) {
    std::vector<std::string> lines = testing::SplitReportLines(BulletinText(view, style, clock));
    std::string totals = lines.at(lines.size() - 4);
    if (style == BulletinStyle::kAnsi)
      totals = std::regex_replace(totals, std::regex("\x1b\\[[0-9]*m"), "");
    EXPECT_EQ(totals, ToCp437("│ Total Entries : 100000    200000         0  100000   2147483647") +
                          std::string(13, ' ') + ToCp437("│"));
    EXPECT_EQ(totals.size(), 79U);
  }
  // Figures that fit keep the line as it always was.
  view.Rows.resize(5);
  view.Totals = SumRows(view.Rows);
  const std::vector<std::string> lines =
      testing::SplitReportLines(BulletinText(view, BulletinStyle::kPlain, clock));
  EXPECT_EQ(lines.at(lines.size() - 4),
            ToCp437("│ Total Entries :   5        10         0   5    500000") +
                std::string(23, ' ') + ToCp437("│"));
}

TEST(BulletinTest, TotalSizeStopsAtTheLargestSize) {
  QueueTable queue;
  queue.Slots[0].Size = 2147483000;
  queue.Slots[1].Address.Node = 1;
  queue.Slots[1].Size = 2000;
  queue.EntryCount = 2;
  EXPECT_TRUE(PlainLines(queue)[10].starts_with(
      ToCp437("│ Total Entries :   2         0         0   0   2147483647")));
}

TEST(BulletinTest, SystemLineCentresTheWholeAddress) {
  QueueTable queue;
  EXPECT_EQ(PlainLines(queue, {-2, -250, -1, -7})[3],
            "            System Report At -2:-250/-1.-7 On Sat 05-Jan-1991 13:45");
  EXPECT_EQ(PlainLines(queue, {21, 32000, 12345, 1})[3],
            "           System Report At 21:32000/12345.1 On Sat 05-Jan-1991 13:45");
}

// The job puts both bulletins in place in the output directory.
class WriteOutputsTest : public ::testing::Test {
 protected:
  WriteOutputsTest() {
    fake.env.Set("TOLVANE_DRIVE_C", "/dos");
    fake.env.Set("TOLVANE_DRIVE_D", "/reports");
    fake.fs.AddDirectory("/dos/bbs");
    fake.fs.AddDirectory("/reports");
    job.Config.OwnAddress = kOwn;
    ConsoleStart(con, fake.terminal, fake.clock);
    con.Echo.Enabled = true;
    SetTextColor(con, kLightCyan);
  }
  int Write() {
    try {
      WriteOutputs(TableView(ExampleTable(), kOwn), job, {}, con, fake.platform);
      return 0;
    } catch (const RunEnd& end) {
      return end.ExitCode;
    }
  }
  std::string Contents(const std::string& path) {
    const auto* node = fake.fs.Find(path);
    return node == nullptr ? "<missing>" : node->Data;
  }

  FakePlatform fake;
  JobState job;
  Configuration& config = job.Config;
  Console con;
};

TEST_F(WriteOutputsTest, WritesBothFilesIntoTheOutputDirectory) {
  for (const char* out_dir : {"D:\\", "D:", "D:/"}) {
    fake.terminal.out.clear();
    config.OutDir = out_dir;
    EXPECT_EQ(Write(), 0) << out_dir;
    EXPECT_EQ(fake.terminal.out, std::string(" Creating ") + (out_dir[2] == '/' ? "D:/" : "D:\\") +
                                     "Tolvane.A?? Files\n");
    EXPECT_EQ(fake.fs.List("/reports"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  }
  FixedClock clock(fake.clock.Now());
  const QueueView view = TableView(ExampleTable(), kOwn);
  EXPECT_EQ(Contents("/reports/Tolvane.Asc"), BulletinText(view, BulletinStyle::kPlain, clock));
  EXPECT_EQ(Contents("/reports/Tolvane.Ans"), BulletinText(view, BulletinStyle::kAnsi, clock));
}

TEST_F(WriteOutputsTest, WithAndWithoutTheBackslashTheSameFiles) {
  for (const char* out_dir : {"C:\\BBS", "C:\\BBS\\"}) {
    fake.terminal.out.clear();
    config.OutDir = out_dir;
    EXPECT_EQ(Write(), 0);
    EXPECT_EQ(fake.terminal.out, " Creating C:\\BBS\\Tolvane.A?? Files\n");
    EXPECT_EQ(fake.fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  }
}

TEST_F(WriteOutputsTest, WithoutOutDirTheCurrentDirectory) {
  struct Case {
    const char* cwd;
    const char* lines;
    const char* host_dir;
  };
  for (const Case c :
       {Case{"/dos", " Using : C:\\\n Creating C:\\Tolvane.A?? Files\n", "/dos"},
        Case{"/dos/bbs", " Using : C:\\bbs\n Creating C:\\bbs\\Tolvane.A?? Files\n", "/dos/bbs"},
        Case{"/home/sysop", " Using : /home/sysop\n Creating /home/sysop/Tolvane.A?? Files\n",
             "/home/sysop"}}) {
    FakePlatform other;
    other.env.Set("TOLVANE_DRIVE_C", "/dos");
    other.fs = MemoryHostFs(c.cwd);
    Console console;
    ConsoleStart(console, other.terminal, other.clock);
    console.Echo.Enabled = true;
    config.OutDir = Text255();
    WriteOutputs(TableView(ExampleTable(), kOwn), job, {}, console, other.platform);
    EXPECT_EQ(other.terminal.out,
              std::string(" No Output Path Defined In Configuration File\n") + c.lines);
    const std::vector<std::string> names = other.fs.List(c.host_dir);
    EXPECT_NE(std::find(names.begin(), names.end(), "Tolvane.Asc"), names.end()) << c.cwd;
    EXPECT_NE(std::find(names.begin(), names.end(), "Tolvane.Ans"), names.end()) << c.cwd;
  }
}

TEST_F(WriteOutputsTest, FailuresEndTheRunAndKeepThePreviousBulletins) {
  fake.fs.AddFile("/dos/bbs/Tolvane.Asc", "old plain");
  fake.fs.AddFile("/dos/bbs/Tolvane.Ans", "old ansi");
  fake.fs.InjectError(FsOp::kWrite, "*", ENOSPC, 100);
  config.OutDir = "C:\\BBS";
  EXPECT_EQ(Write(), 101);
  EXPECT_EQ(fake.terminal.err, " IO Error 101 Detected - ABORTING !!!!!\n ****  ****\n");
  EXPECT_EQ(fake.fs.List("/dos/bbs"), (std::vector<std::string>{"Tolvane.Ans", "Tolvane.Asc"}));
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Asc"), "old plain");
  EXPECT_EQ(Contents("/dos/bbs/Tolvane.Ans"), "old ansi");

  fake.terminal.err.clear();
  SetLineKind(con, LineKind::kProgress);  // a fresh run's console
  config.OutDir = "C:\\NOWHERE";
  EXPECT_EQ(Write(), 3);
  EXPECT_EQ(fake.terminal.err,
            " IO Error 3 Detected - ABORTING !!!!!\n **** Path Not Found ****\n");
}

}  // namespace
}  // namespace tolvane
