#include "failures/failures.h"

#include <gtest/gtest.h>

#include "base/run_end.h"
#include "support/fake_platform.h"

namespace tolvane {
namespace {

TEST(ReportIoFailureTest, WritesTheBlockInLightRedAndEndsWithTheCode) {
  struct Case {
    std::uint16_t code;
    const char* second_line;
    int exit_status;
  };
  for (const Case c :
       {Case{2, " **** File Not Found ****", 2}, Case{30, " ****  ****", 30},
        Case{162, " **** Hardware Failure ****", 162}, Case{258, " ****  ****", 2}}) {
    testing::FakePlatform fake;
    Console con;
    ConsoleStart(con, fake.terminal, fake.clock);
    con.Echo.Enabled = true;
    SetTextColor(con, kLightCyan);
    try {
      ReportIoFailure(con, c.code);
      FAIL();
    } catch (const RunEnd& end) {
      EXPECT_EQ(ProcessExitStatus(end.ExitCode), c.exit_status);
    }
    EXPECT_EQ(fake.terminal.err, " IO Error " + std::to_string(c.code) +
                                     " Detected - ABORTING !!!!!\n" + c.second_line + "\n");
    EXPECT_EQ(con.TextAttribute, kWhite);
    EXPECT_EQ(con.Grid.At(1, 0).Attr, kLightRed);
  }
}

}  // namespace
}  // namespace tolvane
