#include "app/run_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/run.h"
#include "support/fake_platform.h"

namespace tolvane {
namespace {

using testing::CompleteConfig;
using testing::FakePlatform;

std::string GridRow(const ScreenGrid& grid, int row, int from, int to) {
  std::string text;
  for (int col = from; col < to; ++col) text.push_back(static_cast<char>(grid.At(col, row).Char));
  return text;
}

TEST(ScreenModeTest, TerminalModeNeedsARealTerminalOfAtLeast80By24) {
  struct Case {
    bool is_terminal;
    std::optional<TerminalSize> size;
    const char* term;  // nullptr: unset
    bool terminal_mode;
    std::uint8_t rows;
  };
  for (const Case c : {Case{true, TerminalSize{80, 25}, "xterm", true, 25},
                       Case{true, TerminalSize{80, 24}, "xterm", true, 24},
                       Case{true, TerminalSize{200, 60}, "screen", true, 25},
                       Case{true, TerminalSize{79, 25}, "xterm", false, 25},
                       Case{true, TerminalSize{80, 23}, "xterm", false, 25},
                       Case{true, std::nullopt, "xterm", false, 25},
                       Case{true, TerminalSize{80, 25}, "dumb", false, 25},
                       Case{true, TerminalSize{80, 25}, nullptr, false, 25},
                       Case{false, TerminalSize{80, 25}, "xterm", false, 25}}) {
    FakePlatform fake;
    fake.terminal.is_terminal = c.is_terminal;
    fake.terminal.size = c.size;
    if (c.term != nullptr) fake.env.Set("TERM", c.term);
    const ScreenMode mode = ChooseScreenMode(fake.env, fake.terminal);
    EXPECT_EQ(mode.TerminalMode, c.terminal_mode) << (c.term ? c.term : "unset");
    EXPECT_EQ(mode.Rows, c.rows);
    EXPECT_TRUE(mode.Colour);
  }
  FakePlatform fake;
  fake.env.Set("NO_COLOR", "1");
  EXPECT_FALSE(ChooseScreenMode(fake.env, fake.terminal).Colour);
  fake.env.Set("NO_COLOR", "");
  EXPECT_TRUE(ChooseScreenMode(fake.env, fake.terminal).Colour);
}

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.terminal.is_terminal = true;
    fake.terminal.size = TerminalSize{80, 25};
    fake.env.Set("TERM", "xterm");
  }
  FakePlatform fake;
  RunState run;
};

TEST_F(TerminalRunTest, AFailureLeavesTheWindowsAndItsMessagesOnTheScreen) {
  EXPECT_EQ(RunTolvane(fake.platform, run), 2);
  EXPECT_EQ(fake.display.opens, 1);
  EXPECT_TRUE(fake.display.opened_colour);
  EXPECT_EQ(fake.display.closes, 1);
  ASSERT_TRUE(fake.display.kept.has_value());
  const ScreenGrid& kept = *fake.display.kept;
  EXPECT_EQ(GridRow(kept, 1, 11, 12), "\xFE");
  EXPECT_EQ(GridRow(kept, 19, 6, 43), " IO Error 2 Detected - ABORTING !!!!!");
  EXPECT_EQ(kept.At(7, 19).Attr, 0x0C);
  // The final screen is the last one shown; nothing goes out as lines.
  EXPECT_EQ(fake.display.frames.back().Grid, kept);
  EXPECT_EQ(fake.clock.slept_ms, 900U);
  EXPECT_EQ(fake.terminal.out, "");
  EXPECT_EQ(fake.terminal.err, "");
}

TEST_F(TerminalRunTest, ANormalEndClosesTheWindowsAndLeavesNothingBehind) {
  fake.fs.AddFile("/bbs/TOLVANE.CFG", CompleteConfig());
  fake.fs.AddDirectory("/bbs/DB/OUT");
  fake.fs.AddDirectory("/bbs/DB/PKT");
  fake.fs.AddDirectory("/bbs/BBS");
  fake.env.Set("TOLVANE_DRIVE_C", "/bbs");
  EXPECT_EQ(RunTolvane(fake.platform, run), 0);
  EXPECT_EQ(fake.display.closes, 1);
  EXPECT_FALSE(fake.display.kept.has_value());
  ASSERT_FALSE(fake.display.frames.empty());
  EXPECT_EQ(fake.display.frames.back().Grid, ScreenGrid{});
  EXPECT_EQ(fake.display.frames.back().Cursor, (ScreenPoint{0, 0}));
  EXPECT_EQ(run.Windows.WindowStackTop, nullptr);
  EXPECT_EQ(fake.terminal.out, "");
}

TEST_F(TerminalRunTest, EachConsoleLineIsShownAsSoonAsItIsWritten) {
  fake.fs.AddFile("/bbs/TOLVANE.CFG", CompleteConfig());
  fake.fs.AddFile("/bbs/DB/OUT/N-00206Y.064", "x");
  fake.fs.AddDirectory("/bbs/DB/PKT");
  fake.fs.AddDirectory("/bbs/BBS");
  fake.env.Set("TOLVANE_DRIVE_C", "/bbs");
  EXPECT_EQ(RunTolvane(fake.platform, run), 0);
  // Each line, as it is written, is on the screen before the next one is: the message
  // window's row just above the cursor shows it in a frame of its own.
  std::vector<std::string> shown;
  for (const ShownScreen& frame : fake.display.frames) {
    const int row = frame.Cursor.Row - 1;
    if (frame.Cursor.Column != 6 || row < 17 || row > 22) continue;
    std::string line = GridRow(frame.Grid, row, 6, 74);
    line.erase(line.find_last_not_of(' ') + 1);
    if (shown.empty() || shown.back() != line) shown.push_back(line);
  }
  const std::vector<std::string> expected = {
      " Reading Configuration File : TOLVANE.CFG",
      " Scanning Xmail Outbound Directory",
      " Scanning Netmail Packets Outbound Directory",
      " No Outbounds In Directory C:\\DB\\PKT\\",
      " 1 Packet/Xmail Queue Entrie(s) Found",
      " Sorting Queue Entries",
      " Compressing Queue Array",
      " Creating C:\\BBS\\Tolvane.A?? Files",
  };
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line;
  }
}

TEST_F(TerminalRunTest, CtrlCDuringTheLogoEndsWith255AndKeepsTheScreen) {
  fake.clock.after_sleep = [this] {
    if (fake.clock.slept_ms == 300) fake.terminal.break_pending = true;
  };
  EXPECT_EQ(RunTolvane(fake.platform, run), 255);
  ASSERT_TRUE(fake.display.kept.has_value());
  // The fourth logo line was written, then "^C" and a line end.
  const std::string line = LogoLines()[3].Str() + "^C";
  EXPECT_EQ(GridRow(*fake.display.kept, 12, 6, 6 + static_cast<int>(line.size())), line);
  EXPECT_EQ(fake.clock.slept_ms, 300U);
  EXPECT_EQ(fake.terminal.err, "");
}

TEST_F(TerminalRunTest, A24RowTerminalGetsA24RowScreen) {
  fake.terminal.size = TerminalSize{100, 24};
  EXPECT_EQ(RunTolvane(fake.platform, run), 2);
  ASSERT_TRUE(fake.display.kept.has_value());
  EXPECT_EQ(fake.display.kept->Rows, 24);
  EXPECT_EQ(GridRow(*fake.display.kept, 23, 5, 7), "\xC0\xC4");
}

TEST_F(TerminalRunTest, ATerminalThatCannotBeDrivenFallsBackToLineMode) {
  fake.display.can_open = false;
  EXPECT_EQ(RunTolvane(fake.platform, run), 2);
  EXPECT_TRUE(fake.display.frames.empty());
  EXPECT_EQ(fake.display.closes, 0);
  EXPECT_EQ(fake.clock.slept_ms, 0U);
  // The three failure lines, as lines.
  EXPECT_EQ(std::count(fake.terminal.err.begin(), fake.terminal.err.end(), '\n'), 3);
}

TEST(LineModeRunTest, TheWindowsAreBuiltButNeitherShownNorWaitedFor) {
  FakePlatform fake;
  RunState run;
  EXPECT_EQ(RunTolvane(fake.platform, run), 2);
  EXPECT_EQ(fake.display.opens, 0);
  EXPECT_EQ(fake.clock.slept_ms, 0U);
  EXPECT_EQ(GridRow(run.Console.Grid, 19, 6, 43), " IO Error 2 Detected - ABORTING !!!!!");
  EXPECT_EQ(run.Console.TextAttribute, 0x0F);
}

}  // namespace
}  // namespace tolvane
