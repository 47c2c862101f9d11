#include "screen/console.h"

#include <gtest/gtest.h>

#include "base/run_end.h"
#include "support/fake_platform.h"

namespace tolvane {
namespace {

using testing::FakePlatform;
using testing::RowText;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleStart(con, fake.terminal, fake.clock); }
  FakePlatform fake;
  Console con;
};

TEST_F(ConsoleTest, StartsAsAWholeScreenWindowWithTheAttributeUnderTheCursor) {
  EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{0, 0}));
  EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{79, 24}));
  EXPECT_EQ(CursorColumn(con), 1);
  EXPECT_EQ(CursorRow(con), 1);
  EXPECT_EQ(con.TextAttribute, 0x07);
}

TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdgeAndScrollsOnlyTheWindow) {
  // A marker outside the window must survive the scrolling.
  con.Grid.At(0, 0) = Cell{'#', 0x4E};
  con.Grid.At(10, 3) = Cell{'$', 0x1F};
  SetTextWindow(con, 3, 2, 7, 3);  // 5 columns, 2 rows
  WriteText(con, "abcdefghijklm");
  // "abcde" scrolled away; "fghij" on row 1, "klm" on row 2.
  EXPECT_EQ(RowText(con, 1, 2, 7), "fghij");
  EXPECT_EQ(RowText(con, 2, 2, 7), "klm  ");
  EXPECT_EQ(CursorColumn(con), 4);
  EXPECT_EQ(CursorRow(con), 2);
  EXPECT_EQ(con.Grid.At(0, 0), (Cell{'#', 0x4E}));
  EXPECT_EQ(con.Grid.At(10, 3), (Cell{'$', 0x1F}));
  EXPECT_EQ(RowText(con, 1, 0, 2), "  ");
}

TEST_F(ConsoleTest, LineEndOnTheBottomRowScrollsInTheTextAttribute) {
  SetTextWindow(con, 1, 1, 10, 2);
  SetTextColor(con, kLightCyan);
  WriteLine(con, "one");
  WriteLine(con, "two");
  EXPECT_EQ(RowText(con, 0, 0, 10), "two       ");
  EXPECT_EQ(RowText(con, 1, 0, 10), "          ");
  EXPECT_EQ(con.Grid.At(5, 1).Attr, kLightCyan);
  EXPECT_EQ(CursorColumn(con), 1);
  EXPECT_EQ(CursorRow(con), 2);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursorAndAreNotStored) {
  SetTextWindow(con, 5, 5, 20, 10);
  WriteText(con, "ab\bX\a");
  EXPECT_EQ(RowText(con, 4, 4, 8), "aX  ");
  WriteText(con, "\b\b\b\bY");  // backspace stops at the left column
  EXPECT_EQ(RowText(con, 4, 4, 8), "YX  ");
  WriteText(con, "\rZ");
  EXPECT_EQ(RowText(con, 4, 4, 8), "ZX  ");
  WriteNumber(con, -1234);
  EXPECT_EQ(RowText(con, 4, 4, 10), "Z-1234");
}

TEST_F(ConsoleTest, SetTextColorKeepsTheBackgroundAndHandlesBlink) {
  struct Case {
    std::uint8_t start;
    std::uint8_t color;
    std::uint8_t expected;
  };
  for (const Case c : {Case{0x17, 11, 0x1B}, Case{0x07, 12 + 16, 0x8C}, Case{0x8C, 12, 0x0C},
                       Case{0xF0, 15, 0x7F}}) {
    con.TextAttribute = c.start;
    SetTextColor(con, c.color);
    EXPECT_EQ(con.TextAttribute, c.expected) << int{c.start} << " " << int{c.color};
  }
}

TEST_F(ConsoleTest, SetTextWindowRefusesImpossibleRectangles) {
  SetTextWindow(con, 6, 17, 75, 24);
  EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{5, 16}));
  EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{74, 23}));
  EXPECT_EQ(con.Cursor, (ScreenPoint{5, 16}));
  for (const auto& r : std::vector<std::array<std::uint8_t, 4>>{
           {10, 5, 9, 5}, {0, 1, 5, 5}, {1, 0, 5, 5}, {1, 1, 81, 5}, {1, 1, 5, 26}, {3, 9, 4, 8}}) {
    SetTextWindow(con, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{5, 16}));
    EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{74, 23}));
  }
}

TEST_F(ConsoleTest, MoveCursorIgnoresPositionsOutsideTheWindow) {
  SetTextWindow(con, 6, 17, 75, 24);
  MoveCursor(con, 3, 2);
  EXPECT_EQ(con.Cursor, (ScreenPoint{7, 17}));
  for (const auto& p : std::vector<std::array<std::uint8_t, 2>>{{0, 1}, {1, 0}, {71, 1}, {1, 9}}) {
    MoveCursor(con, p[0], p[1]);
    EXPECT_EQ(con.Cursor, (ScreenPoint{7, 17}));
  }
  MoveCursor(con, 70, 8);
  EXPECT_EQ(con.Cursor, (ScreenPoint{74, 23}));
}

TEST_F(ConsoleTest, ClearTextWindowFillsOnlyTheWindow) {
  WriteText(con, "xxxxxxxxxx");
  SetTextWindow(con, 2, 1, 4, 1);
  con.TextAttribute = 0x1E;
  ClearTextWindow(con);
  EXPECT_EQ(RowText(con, 0, 0, 6), "x   xx");
  EXPECT_EQ(con.Grid.At(1, 0).Attr, 0x1E);
  EXPECT_EQ(con.Grid.At(4, 0).Attr, 0x07);
  EXPECT_EQ(con.Cursor, (ScreenPoint{1, 0}));
}

// A line goes where its kind says, whatever its colour: progress to standard output, a
// warning or a failure (light red on the screen) to standard error.
TEST_F(ConsoleTest, LineModeEchoesWholeLinesByKindAsUtf8) {
  con.Echo.Enabled = true;
  SetTextWindow(con, 1, 1, 10, 3);  // narrower than the line: the echo never wraps
  SetTextColor(con, kLightCyan);
  WriteLine(con, " Reading a line longer than the window \xFE\x01\x1B");
  SetTextColor(con, kLightRed);
  WriteLine(con, " Progress in red");
  SetLineKind(con, LineKind::kWarning);
  EXPECT_EQ(con.TextAttribute & 0x0F, kLightRed);
  WriteLine(con, " A warning");
  SetLineKind(con, LineKind::kProgress);
  SetTextColor(con, kLightCyan);
  WriteLine(con, " More progress");
  SetLineKind(con, LineKind::kFailure);
  WriteText(con, " IO Error ");
  WriteNumber(con, 2);
  WriteLineEnd(con);
  EXPECT_EQ(fake.terminal.out,
            " Reading a line longer than the window \u25A0\u263A\u2190\n Progress in red\n"
            " More progress\n");
  EXPECT_EQ(fake.terminal.err, " A warning\n IO Error 2\n");
}

TEST_F(ConsoleTest, DelayDoesNotWaitInLineMode) {
  DelayMs(con, 100);
  EXPECT_EQ(fake.clock.slept_ms, 0U);
}

TEST_F(ConsoleTest, BreakEndsTheRunAfterTheWriteWithCaretC) {
  con.Echo.Enabled = true;
  SetTextColor(con, kLightCyan);
  fake.terminal.break_pending = true;
  try {
    WriteText(con, " Reading : ");
    FAIL() << "the write should have ended the run";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.ExitCode, 255);
  }
  // On the screen "^C" follows the text; as lines, the text stays where it belongs and
  // "^C" is a line of its own on standard error.
  EXPECT_EQ(RowText(con, 0, 0, 13), " Reading : ^C");
  EXPECT_EQ(con.Cursor, (ScreenPoint{0, 1}));
  EXPECT_EQ(fake.terminal.out, " Reading : \n");
  EXPECT_EQ(fake.terminal.err, "^C\n");
  EXPECT_EQ(fake.terminal.discards, 1);
}

TEST_F(ConsoleTest, BreakBeforeTheEchoStartsStillShowsCaretCOnStandardError) {
  fake.terminal.break_pending = true;
  EXPECT_THROW(WriteText(con, "x"), RunEnd);
  EXPECT_EQ(fake.terminal.err, "^C\n");
  EXPECT_EQ(RowText(con, 0, 0, 3), "x^C");
}

}  // namespace
}  // namespace tolvane
