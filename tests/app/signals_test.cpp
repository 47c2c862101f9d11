// The built program and the signals a run meets from outside: a reader of its output
// that goes away, and Ctrl-C while it waits for its configuration file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "support/bbs_system.h"
#include "support/child_process.h"

namespace tolvane {
namespace {

using testing::ChildResult;
using testing::ChildRun;

TEST(SignalsTest, AReaderOfTheOutputThatIsGoneDoesNotStopTheRun) {
  const testing::BbsSystem bbs;
  bbs.Queue("OUT", "H-00206Y.064", 50);
  ChildRun run = bbs.Command();
  run.OutputToClosedPipe = true;
  const ChildResult result = testing::RunChild(run);
  EXPECT_EQ(result.Signal, 0);
  EXPECT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_TRUE(bbs.Plain().ends_with("Please Press [ENTER] To Continue\x01"));
  EXPECT_TRUE(bbs.Ansi().ends_with("To Continue\x01\x1b[0m"));
}

// The configuration comes through a named pipe that the test keeps open, so that the
// program waits for more of it: at the end test after the last line, or in the middle of
// a line.
TEST(SignalsTest, CtrlCWhileTheConfigurationIsReadEndsWith255) {
  struct Case {
    const char* name;
    std::string written;
  };
  const std::string complete =
      "MYZONE 2\r\nMYNET 250\r\nMYNODE 1\r\nMYPOINT 0\r\nTOLX C:\\DB\\OUT\r\nTOLP C:\\DB\\PKT\r\n";
  for (const Case& c : {Case{"at the end test", complete}, Case{"mid-line", "MYZONE 2\r\nMYNE"}}) {
    const testing::BbsSystem bbs;
    const std::string fifo = (bbs.Config().parent_path() / "config.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, c.written.data(), c.written.size()),
              static_cast<ssize_t>(c.written.size()));
    ChildRun run = bbs.Command();
    run.Env[0] = "TOL=" + fifo;
    testing::RunningChild child(run);
    ASSERT_TRUE(child.WaitUntilBlockedIn(SYS_read)) << c.name;
    ASSERT_EQ(::kill(child.Pid(), SIGINT), 0);
    const ChildResult result = child.Finish();
    ::close(writer);
    EXPECT_EQ(result.ExitCode, 255) << c.name;
    EXPECT_EQ(result.Err, "^C\n") << c.name;
    EXPECT_EQ(result.Out, " Reading Configuration File : " + fifo + "\n") << c.name;
  }
}

}  // namespace
}  // namespace tolvane
