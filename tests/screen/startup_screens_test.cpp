#include "screen/startup_screens.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cp437.h"
#include "support/fake_platform.h"

namespace tolvane {
namespace {

using testing::FakePlatform;
using testing::RowText;
using testing::RowUtf8;

constexpr std::string_view kProgramTitle = "Tolvane -  D'Bridge Outbound Queue Display";

// clang-format off
constexpr std::array<std::string_view, 25> kStartupScreen = {
    "┌──────────────────────────────────────────────────────────────────────────────┐",
    "│          ■ Tolvane -  D'Bridge Outbound Queue Display - v1.00  ■             │",
    "└──────────────────────────────────────────────────────────────────────────────┘",
    "     ┌────── The Tolvane Project - Free Software for FidoNet Sysops ──────┐     ",
    "     │                                                                    │     ",
    "     │   TOLVANE PROJECT ════════════════════════════════════             │     ",
    "     │    ▒ █████ ▄███▄ █     █   █ ▄███▄ ██  █ █████ ▓▒░░···             │     ",
    "     │    ▒   █   █   █ █     █   █ █   █ █ █ █ █     ▓▒▒░░░····          │     ",
    "     │    ▒   █   █   █ █     ▀▄ ▄▀ █████ █ █ █ ████  ▓▓▒▒▒░░░░····       │     ",
    "     │    ▒   █   █   █ █      █ █  █   █ █ █ █ █     ▓▒░·                │     ",
    "     │    ▒   █   ▀███▀ █████   ▀   █   █ █  ██ █████ ▓▓▒▒▒▒░░░░······    │     ",
    "     │                             ·─═ FidoNet Outbound Report ═─·        │     ",
    "     │                                                                    │     ",
    "     │           Reach the Tolvane Project by FidoNet netmail.            │     ",
    "     └────────────────────────────────────────────────────────────────────┘     ",
    "                                                                                ",
    "     ┌────────────────────────────────────────────────────────────────────┐     ",
    "     │                                                                    │     ",
    "     │                                                                    │     ",
    "     │                                                                    │     ",
    "     │                                                                    │     ",
    "     │                                                                    │     ",
    "     │                                                                    │     ",
    "     └────────────────────────────────────────────────────────────────────┘     ",
    "                                                                                ",
};
// clang-format on

// A console at start-up with the windows' stack and the DESQview answer.
struct StartupRun {
  StartupRun() {
    ConsoleStart(con, fake.terminal, fake.clock);
    con.Dv = &fake.desqview;
  }
  void ShowAll() {
    QueryDesqview(con, info);
    ShowTitleWindow(con, stack, Text255(kProgramTitle));
    ShowLogoWindow(con, stack);
    ShowMessageWindow(con, stack, info);
  }
  FakePlatform fake;
  Console con;
  WindowStack stack;
  DesqviewInfo info;
};

class StartupScreensTest : public ::testing::Test, public StartupRun {};

TEST_F(StartupScreensTest, TheThreeWindowsMatchTheLayout) {
  ShowAll();
  for (int row = 0; row < 25; ++row) EXPECT_EQ(RowUtf8(con, row), kStartupScreen[row]) << row;
  EXPECT_EQ(RowUtf8(con, 1, 11, 12), "■");
  struct Look {
    int column;
    int row;
    std::uint8_t attr;
  };
  for (const Look l :
       {Look{0, 0, 0x0A}, Look{11, 1, 0x0C}, Look{5, 3, 0x0E}, Look{12, 3, 0x0E}, Look{10, 6, 0x0F},
        Look{17, 13, 0x0D}, Look{5, 16, 0x0A}, Look{74, 23, 0x0A}}) {
    EXPECT_EQ(con.Grid.At(l.column, l.row).Attr, l.attr) << l.column << "," << l.row;
  }
  EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{6, 17}));
  EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{73, 22}));
  EXPECT_EQ(CursorColumn(con), 1);
  EXPECT_EQ(CursorRow(con), 2);
  EXPECT_EQ(con.TextAttribute, 0x0B);
  EXPECT_TRUE(con.DirectWrite);
  EXPECT_EQ(info.Status, 0xFF);
}

TEST_F(StartupScreensTest, TheLogoRisesOneLineEvery100Milliseconds) {
  RecordedDisplay display;
  con.Presenter = &display;
  std::vector<ScreenGrid> at_pauses;  // the screen as shown during each pause
  fake.clock.after_sleep = [&] { at_pauses.push_back(display.frames.back().Grid); };
  ShowAll();
  ASSERT_EQ(at_pauses.size(), 9U);
  EXPECT_EQ(fake.clock.slept_ms, 900U);
  const auto lines = LogoLines();
  for (std::size_t k = 1; k <= 9; ++k) {
    const ScreenGrid& grid = at_pauses[k - 1];
    for (std::size_t row = 1; row <= 10; ++row) {
      // Interior row 9 holds the line just written, the rows above the earlier ones.
      std::string expected;
      if (row <= 9 && row + k >= 10) expected = lines[row + k - 10].Str();
      expected.resize(68, ' ');
      std::string shown;
      for (int col = 6; col < 74; ++col)
        shown.push_back(static_cast<char>(grid.At(col, 3 + row).Char));
      EXPECT_EQ(shown, expected) << "frame " << k << " row " << row;
    }
  }
}

TEST_F(StartupScreensTest, DesqviewIsShownWithItsVersionAndTurnsDirectWriteOff) {
  struct Case {
    std::uint8_t minor;
    std::string_view line;
  };
  for (const Case c : {Case{26, " ■ DESQview Version 2.26 Detected"},
                       Case{5, " ■ DESQview Version 2.5 Detected"}}) {
    StartupRun run;
    run.fake.desqview.answer = DesqviewCheck{0x00, 2, c.minor};
    run.ShowAll();
    EXPECT_EQ(run.info.Status, 0x00);
    EXPECT_FALSE(run.con.DirectWrite);
    const std::string line = Utf8ToCp437(c.line);
    EXPECT_EQ(RowText(run.con, 18, 6, 7 + static_cast<int>(line.size())), line + " ");
    EXPECT_EQ(RowUtf8(run.con, 17, 5, 75), "│" + std::string(68, ' ') + "│");
    EXPECT_EQ(CursorRow(run.con), 3);
    EXPECT_EQ(CursorColumn(run.con), 1);
  }
}

TEST_F(StartupScreensTest, ALongTitleFillsTheWholeTitleLine) {
  const std::string title(70, 't');
  ShowTitleWindow(con, stack, Text255(title));
  EXPECT_EQ(RowText(con, 1, 1, 79), "\xFE " + title + " - v  ");
  EXPECT_EQ(CursorColumn(con), 77);
}

TEST_F(StartupScreensTest, ClosingTheWindowsAfterMessagesBringsBackTheScreenFoundAtStartUp) {
  for (int i = 0; i < 80 * 25; ++i) {
    con.Grid.Cells[static_cast<std::size_t>(i)] =
        Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(0x10 + i % 7)};
  }
  con.Cursor = {20, 15};
  ConsoleStart(con, fake.terminal, fake.clock);
  const ScreenGrid screen = con.Grid;
  const ScreenState state = SaveScreenState(con);
  ShowAll();
  EXPECT_EQ(con.TextAttribute, 0x1B);  // light cyan over the background found at start-up
  for (int i = 0; i < 8; ++i) WriteLine(con, " Scanning Xmail Outbound Directory");
  SetTextColor(con, kLightRed);
  WriteLine(con, " IO Error 2 Detected - ABORTING !!!!!");
  for (int i = 0; i < 3; ++i) CloseWindow(con, stack);
  EXPECT_EQ(con.Grid, screen);
  EXPECT_EQ(SaveScreenState(con), state);
  EXPECT_EQ(con.Cursor, (ScreenPoint{20, 15}));
}

TEST_F(StartupScreensTest, TheMakersTextsKeepTheirLengthsAndIndents) {
  const auto lines = LogoLines();
  const std::array<std::pair<std::size_t, std::size_t>, 9> layout = {
      {{1, 0}, {3, 52}, {4, 51}, {4, 54}, {4, 57}, {4, 48}, {4, 60}, {29, 31}, {1, 0}}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = lines[i].Str();
    const auto [indent, art] = layout[i];
    EXPECT_EQ(line.find_first_not_of(' '), art == 0 ? std::string::npos : indent) << i;
    EXPECT_EQ(line.size(), indent + art) << i;
    EXPECT_EQ(line.find('?'), std::string::npos) << i;  // every character is in code page 437
  }
  EXPECT_EQ(lines[1].View().substr(3, 7), "TOLVANE");
  const Text255 notice = MakerNotice();
  EXPECT_EQ(notice.Size(), 56U);
  EXPECT_EQ(notice[0], ' ');
  EXPECT_EQ(notice.Back(), ' ');
  EXPECT_NE(notice[1], ' ');
  EXPECT_NE(notice[54], ' ');
  EXPECT_EQ(MakerContactLine().Size(), 45U);
}

}  // namespace
}  // namespace tolvane
