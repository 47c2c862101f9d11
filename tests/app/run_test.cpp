#include "app/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace tolvane {
namespace {

using testing::CompleteConfig;
using testing::FakePlatform;

TEST(RunTest, FatalStopPrintsANoticeOnStandardOutput) {
  FakePlatform fake;
  fake.fs.AddFile("/bbs/TOLVANE.CFG", CompleteConfig());
  fake.fs.InjectError(FsOp::kClose, "/bbs/TOLVANE.CFG", EIO);
  EXPECT_EQ(RunTolvane(fake.platform), 101);
  EXPECT_NE(fake.terminal.out.find("fatal error 101"), std::string::npos);
}

TEST(RunTest, ACtrlCFromBeforeTheFirstWriteIsNotForgotten) {
  FakePlatform fake;
  fake.fs.AddFile("/bbs/TOLVANE.CFG", CompleteConfig());
  fake.terminal.break_pending = true;  // pressed while the program was starting
  EXPECT_EQ(RunTolvane(fake.platform), 255);
  EXPECT_EQ(fake.terminal.err, "^C\n");
  EXPECT_EQ(fake.terminal.out, "");
}

TEST(RunTest, BreakDuringTheRunEndsWith255) {
  FakePlatform fake;
  fake.fs.AddFile("/bbs/TOLVANE.CFG", CompleteConfig());
  // Take 2 follows the second write, in the title bar, before the line-mode echo begins.
  fake.terminal.break_at_take = 2;
  EXPECT_EQ(RunTolvane(fake.platform), 255);
  EXPECT_EQ(fake.terminal.err, "^C\n");
  EXPECT_EQ(fake.terminal.out, "");
}

// A failure keeps its two lines and adds one where they and the progress lines leave the
// user guessing: which output failed, or which drive variable to set.
TEST(RunTest, AFailureNamesWhatFailedWhereNothingElseDoes) {
  struct Case {
    const char* what;
    std::string config;  // after MYPOINT
    std::vector<OutputRequest> outputs;
    FsOp op;
    const char* path;
    int exit_code;
    std::string cause;  // the third line, empty for none
  };
  const std::string dirs = "TOLX C:\\OUT\r\nTOLP C:\\PKT\r\n";
  const std::vector<Case> cases = {
      {"the JSON, written into a device",
       dirs + "OUTDIR C:\\BBS\r\n",
       {{OutputRequest::Format::kJson, "--json", "/www/device"}},
       FsOp::kWrite,
       "/www/device",
       101,
       " While Writing --json /www/device\n"},
      {"the page's rename",
       dirs + "OUTDIR C:\\BBS\r\n",
       {{OutputRequest::Format::kHtml, "--html", "/www/q.html"}},
       FsOp::kRename,
       "/www/.q.html.000003.tmp",
       5,
       " While Putting --html /www/q.html In Place\n"},
      {"a bulletin's rename",
       dirs + "OUTDIR C:\\BBS\r\n",
       {},
       FsOp::kRename,
       "/dos/BBS/.Tolvane.Ans.000002.tmp",
       5,
       " While Putting C:\\BBS\\Tolvane.Ans In Place\n"},
      {"a bulletin's write: the progress lines name it",
       dirs + "OUTDIR C:\\BBS\r\n",
       {},
       FsOp::kWrite,
       "*",
       101,
       ""},
      {"an unmapped OUTDIR",
       dirs + "OUTDIR D:\\BBS\r\n",
       {},
       FsOp::kStat,
       "/none",
       15,
       " TOLVANE_DRIVE_D is not set\n"},
      {"an unmapped TOLX",
       "TOLX E:\\OUT\r\nTOLP C:\\PKT\r\n",
       {},
       FsOp::kStat,
       "/none",
       3,
       " TOLVANE_DRIVE_E is not set\n"},
      {"an unmapped BSO base",
       "BSO F:\\OUTB\r\n",
       {},
       FsOp::kStat,
       "/none",
       3,
       " TOLVANE_DRIVE_F is not set\n"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.env.Set("TOLVANE_DRIVE_C", "/dos");
    for (const char* dir : {"/dos/OUT", "/dos/PKT", "/dos/BBS", "/www"}) fake.fs.AddDirectory(dir);
    fake.fs.AddOther("/www/device");
    fake.fs.AddFile("/bbs/TOLVANE.CFG",
                    "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\n" + c.config);
    fake.fs.InjectError(c.op, c.path, c.op == FsOp::kWrite ? ENOSPC : EROFS);
    EXPECT_EQ(RunTolvane(fake.platform, RunOptions{c.outputs}), c.exit_code) << c.what;
    // The failure's own lines, then the cause; " ****  ****" ends the block without one.
    const std::string& err = fake.terminal.err;
    EXPECT_TRUE(err.ends_with(c.cause.empty() ? std::string(" ****  ****\n") : c.cause))
        << c.what << ": " << err;
  }
}

// The configuration file on a drive with no mapping says which variable to set.
TEST(RunTest, AnUnmappedConfigurationDriveIsNamed) {
  FakePlatform fake;
  fake.env.Set("TOL", "Q:\\TOLVANE.CFG");
  EXPECT_EQ(RunTolvane(fake.platform), 15);
  EXPECT_EQ(fake.terminal.err,
            " Problem Locating/Using Config File\n IO Error 15 Detected - ABORTING !!!!!\n"
            " **** Invalid Drive Number ****\n TOLVANE_DRIVE_Q is not set\n");
}

}  // namespace
}  // namespace tolvane
