#include "app/run.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolvane
