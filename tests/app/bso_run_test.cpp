// Whole runs with BSO bases on the in-memory disk: the title bar, entries that vanish or
// cannot be read, and more rows than the D'Bridge table could ever hold.
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run.h"
#include "screen/startup_screens.h"
#include "support/fake_platform.h"
#include "support/report_text.h"

namespace tolvane {
namespace {

using nlohmann::json;
using testing::FakePlatform;

constexpr const char* kBsoConfig =
    "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\nBSO C:\\OUTB\r\nOUTDIR C:\\BBS\r\n";

class BsoRunTest : public ::testing::Test {
 protected:
  BsoRunTest() {
    fake.env.Set("TOLVANE_DRIVE_C", "/dos");
    fake.fs.AddFile("/bbs/TOLVANE.CFG", kBsoConfig);
    fake.fs.AddDirectory("/dos/OUTB");
    fake.fs.AddDirectory("/dos/BBS");
  }
  int Run(bool with_json = false) {
    run.Options.Outputs.clear();
    if (with_json) {
      run.Options.Outputs.push_back({OutputRequest::Format::kJson, "--json", "/dos/queue.json"});
    }
    return RunTolvane(fake.platform, run);
  }
  [[nodiscard]] std::vector<std::string> Rows() const {
    const auto* file = fake.fs.Find("/dos/BBS/Tolvane.Asc");
    if (file == nullptr) return {};
    const std::vector<std::string> lines = testing::SplitReportLines(file->Data);
    std::vector<std::string> rows;
    for (std::size_t i = 7; i + 5 < lines.size(); ++i) {
      rows.push_back(lines[i].substr(0, lines[i].size() - 17));  // without the date
    }
    return rows;
  }
  [[nodiscard]] json Json() const { return json::parse(fake.fs.Find("/dos/queue.json")->Data); }

  FakePlatform fake;
  RunState run;
};

// The title bar is drawn before the configuration is read; once it says BSO alone, the
// title's line is drawn again in place, as if the window had been opened with that title.
TEST_F(BsoRunTest, TheTitleBarNamesTheBinkleyTermStyleOutbound) {
  fake.terminal.is_terminal = true;
  fake.terminal.size = TerminalSize{80, 25};
  fake.env.Set("TERM", "xterm");
  fake.fs.AddFile("/bbs/TOLVANE.CFG",
                  "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\nBSO C:\\NOPE\r\n");
  ASSERT_EQ(Run(), 3);  // a failure keeps the screen
  ASSERT_TRUE(fake.display.kept.has_value());
  Console expected;
  ConsoleStart(expected, fake.terminal, fake.clock);
  WindowStack windows;
  ShowTitleWindow(expected, windows,
                  Text255("Tolvane -  BinkleyTerm-style Outbound Queue Display"));
  for (int column = 1; column < 79; ++column) {
    EXPECT_EQ(fake.display.kept->At(column, 1), expected.Grid.At(column, 1)) << column;
  }
  EXPECT_EQ(testing::RowText(expected, 1, 7, 16), "\xFE Tolvane");
}

TEST_F(BsoRunTest, EntriesThatVanishBetweenListingAndLookingAreSkipped) {
  for (const char* name : {"00000001.out", "00000002.flo", "00000003.flo", "00000004.req"}) {
    fake.fs.AddFile(std::string("/dos/OUTB/") + name, "/dos/f.zip\n");
  }
  fake.fs.AddFile("/dos/f.zip", "file");
  fake.fs.AddDirectory("/dos/OUTB.003");
  fake.fs.InjectError(FsOp::kStat, "/dos/OUTB/00000001.out", ENOENT);
  fake.fs.InjectError(FsOp::kStat, "/dos/OUTB/00000002.flo", ENOENT);
  fake.fs.InjectError(FsOp::kOpenRead, "/dos/OUTB/00000003.flo", ENOENT);
  fake.fs.InjectError(FsOp::kStat, "/dos/OUTB/00000004.req", ENOENT);
  fake.fs.InjectError(FsOp::kOpenDirectory, "/dos/OUTB.003", ENOENT);
  ASSERT_EQ(Run(), 0);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_TRUE(rows[1].starts_with("                        No Outbound")) << rows[1];
  EXPECT_EQ(fake.terminal.err, "");
}

// A flow file or folder that cannot be read: one warning line, standard error in line
// mode; the flow file's destination keeps its row, and the JSON lists the warnings.
TEST_F(BsoRunTest, WhatCannotBeReadIsAWarningAndTheRunGoesOn) {
  fake.fs.AddFile("/dos/OUTB/00000001.clo", "/dos/f.zip\n");
  fake.fs.AddFile("/dos/OUTB/00000002.flo", "/dos/f.zip\n/dos/g.zip\n");
  fake.fs.AddFile("/dos/OUTB/00000003.out", "packet");
  fake.fs.AddFile("/dos/OUTB/00000003.pnt/00000001.out", "packet");
  fake.fs.AddFile("/dos/OUTB.004/00000001.out", "packet");
  fake.fs.AddFile("/dos/f.zip", "file");
  fake.fs.AddFile("/dos/g.zip", "file 2");
  fake.fs.InjectError(FsOp::kOpenRead, "/dos/OUTB/00000001.clo", EACCES);
  fake.fs.InjectError(FsOp::kRead, "/dos/OUTB/00000002.flo", EIO, 11);
  fake.fs.InjectError(FsOp::kOpenDirectory, "/dos/OUTB/00000003.pnt", EACCES);
  fake.fs.InjectError(FsOp::kReadDirectory, "/dos/OUTB.004", EIO);
  ASSERT_EQ(Run(true), 0);
  EXPECT_EQ(fake.terminal.err,
            " Cannot Read /dos/OUTB/00000003.pnt : File Access Denied\n"
            " Cannot Read /dos/OUTB.004 : Hardware Failure\n"
            " Cannot Read /dos/OUTB/00000001.clo : File Access Denied\n"
            " Cannot Read /dos/OUTB/00000002.flo : Disk Read Error\n");
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "  2:0/1.0               - - - -   - - C -   -         0   ",
                        "  2:0/2.0               - - - -   - N - -   A         4   ",
                        "  2:0/3.0               - N - -   - - - -   -         6   ",
                    }));
  const json doc = Json();
  ASSERT_EQ(doc["warnings"].size(), 4U);
  EXPECT_EQ(doc["warnings"][3],
            (json{{"path", "/dos/OUTB/00000002.flo"}, {"problem", "Disk Read Error"}}));
}

// Crash and direct share the crash cell: "C" when a destination has both, "D" for direct
// alone; the JSON names both.
TEST_F(BsoRunTest, CrashAndDirectForOneDestinationShowCAndTheJsonBoth) {
  struct Case {
    std::vector<std::string> names;
    std::string cells;  // netmail, then Xmail
    json netmail;
    json xmail;
  };
  const std::vector<Case> cases = {
      {{"00000001.cut", "00000001.dut"},
       "- - C -   - - - -",
       json::array({"C", "D"}),
       json::array()},
      {{"00000002.clo", "00000002.dlo"},
       "- - - -   - - C -",
       json::array(),
       json::array({"C", "D"})},
      {{"00000003.dut", "00000003.dlo"},
       "- - D -   - - D -",
       json::array({"D"}),
       json::array({"D"})},
  };
  for (const Case& c : cases) {
    for (const std::string& name : c.names) fake.fs.AddFile("/dos/OUTB/" + name, "/dos/f.zip\n");
  }
  fake.fs.AddFile("/dos/f.zip", "file");
  ASSERT_EQ(Run(true), 0);
  const std::vector<std::string> rows = Rows();
  const json doc = Json();
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i].substr(24, 17), cases[i].cells) << rows[i];
    EXPECT_EQ(doc["destinations"][i]["netmail"], cases[i].netmail) << cases[i].names[0];
    EXPECT_EQ(doc["destinations"][i]["xmail"], cases[i].xmail) << cases[i].names[0];
  }
}

TEST_F(BsoRunTest, RunningOutOfMemoryWhileReadingEndsWith203) {
  fake.fs.AddFile("/dos/OUTB/00000001.flo", "/dos/f.zip\n");
  fake.fs.InjectError(FsOp::kOpenRead, "/dos/OUTB/00000001.flo", ENOMEM);
  EXPECT_EQ(Run(), 203);
}

// The BSO adds no limit: rows past the D'Bridge table's 511, and totals that do not wrap.
TEST_F(BsoRunTest, ThousandsOfDestinationsAndTotalsThatDoNotWrap) {
  constexpr int kNodes = 3000;
  for (int node = 0; node < kNodes; ++node) {
    char name[32];
    std::snprintf(name, sizeof name, "/dos/OUTB/0001%04x.iut", node);
    fake.fs.AddFile(name, "");
    std::snprintf(name, sizeof name, "/dos/OUTB/0001%04x.hlo", node);
    fake.fs.AddFile(name, "/dos/big.zip\n");
  }
  fake.fs.AddFile("/dos/big.zip", "");
  fake.fs.SetReportedSize("/dos/big.zip", 3LL << 30);
  ASSERT_EQ(Run(true), 0);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kNodes));
  EXPECT_EQ(rows.back(), "  2:1/2999.0            - - - I   H - - -   A   2147483647   ");
  const std::string plain = fake.fs.Find("/dos/BBS/Tolvane.Asc")->Data;
  EXPECT_NE(plain.find(testing::ToCp437("│ Total Entries : 3000      3000      3000  3000   "
                                        "2147483647")),
            std::string::npos);
  const json doc = Json();
  EXPECT_EQ(doc["totals"]["destinations"], kNodes);
  EXPECT_EQ(doc["totals"]["size"], kNodes * (3LL << 30));
  EXPECT_EQ(doc["totals"]["files"], kNodes);
  EXPECT_NE(fake.terminal.out.find(" 6000 BSO Queue Entrie(s) Found\n"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
