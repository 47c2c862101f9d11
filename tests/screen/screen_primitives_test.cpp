#include "screen/screen_primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace tolvane {
namespace {

using testing::FakePlatform;
using testing::RowText;
using testing::RowUtf8;

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class ScreenPrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConsoleStart(con, fake.terminal, fake.clock);
    for (Cell& cell : con.Grid.Cells) cell = Cell{'.', 0x07};
  }
  FakePlatform fake;
  Console con;
};

TEST_F(ScreenPrimitivesTest, DrawFrameDrawsEachSetAroundTheWindowAndShrinksIt) {
  struct Case {
    FrameChars chars;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {SingleFrame, {"┌───Ab───┐", "│........│", "│........│", "└────────┘"}},
      {DoubleFrame, {"╔═══Ab═══╗", "║........║", "║........║", "╚════════╝"}},
  };
  for (const Case& c : cases) {
    SetUp();
    SetTextWindow(con, 3, 2, 12, 5);
    MoveCursor(con, 4, 2);
    con.TextAttribute = 0x1E;
    DrawFrame(con, "Ab", c.chars, 0x0C, 0x0A);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(RowUtf8(con, r + 1, 2, 12), c.rows[r]) << r;
    EXPECT_EQ(RowText(con, 0, 0, 14), "..............");
    EXPECT_EQ(con.Grid.At(6, 1).Attr, 0x0C);  // the title
    EXPECT_EQ(con.Grid.At(5, 1).Attr, 0x0A);
    EXPECT_EQ(con.Grid.At(2, 3).Attr, 0x0A);
    EXPECT_EQ(con.Grid.At(3, 3).Attr, 0x07);  // interior untouched
    EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{3, 2}));
    EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{10, 3}));
    EXPECT_EQ(con.Cursor, (ScreenPoint{5, 2}));
    EXPECT_EQ(con.TextAttribute, 0x1E);
    GrowWindow(con);
    EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{2, 1}));
    EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{11, 4}));
  }
}

TEST_F(ScreenPrimitivesTest, TitlesAreCutAndCentredOnTheTopEdge) {
  struct Case {
    int width;
    int title_length;
    int first_column;  // 1-based in the frame
    int shown;
  };
  for (const Case c : {Case{70, 56, 8, 56}, Case{70, 80, 4, 63}, Case{20, 30, 2, 18},
                       Case{10, 3, 4, 3}, Case{10, 0, 0, 0}, Case{2, 5, 0, 0}}) {
    SetUp();
    SetTextWindow(con, 1, 1, static_cast<std::uint8_t>(c.width), 3);
    DrawFrame(con, Text255(std::string(static_cast<std::size_t>(c.title_length), 'x')), SingleFrame,
              0x0B, 0x0E);
    const int left_edge = c.shown > 0 ? c.first_column - 2 : c.width - 2;
    const int right_edge = c.width - 2 - left_edge - c.shown;
    const std::string expected =
        "┌" + Repeat("─", left_edge) + std::string(c.shown, 'x') + Repeat("─", right_edge) + "┐";
    EXPECT_EQ(RowUtf8(con, 0, 0, c.width), expected) << c.width << " " << c.title_length;
  }
}

TEST_F(ScreenPrimitivesTest, LowAndNarrowFramesHaveNoSidesOrEdgeRuns) {
  SetTextWindow(con, 1, 1, 5, 2);
  DrawFrame(con, "", SingleFrame, 0x0C, 0x0A);
  EXPECT_EQ(RowUtf8(con, 0, 0, 6), "┌───┐.");
  EXPECT_EQ(RowUtf8(con, 1, 0, 6), "└───┘.");
  EXPECT_EQ(RowText(con, 2, 0, 6), "......");

  SetUp();
  SetTextWindow(con, 1, 1, 2, 4);
  DrawFrame(con, "Title", DoubleFrame, 0x0C, 0x0A);
  for (const int row : {1, 2}) EXPECT_EQ(RowUtf8(con, row, 0, 3), "║║.");
  EXPECT_EQ(RowUtf8(con, 0, 0, 3), "╔╗.");
  EXPECT_EQ(RowUtf8(con, 3, 0, 3), "╚╝.");
}

TEST_F(ScreenPrimitivesTest, WritesIntoTheEmptyWindowOfATinyFrameStoreNothing) {
  // One-cell frames in the screen's corners leave windows that wrap past the screen.
  for (const auto& corner : std::vector<std::array<std::uint8_t, 2>>{{1, 1}, {80, 25}}) {
    SetUp();
    SetTextWindow(con, corner[0], corner[1], corner[0], corner[1]);
    const ScreenPoint at = con.WindowTopLeft;
    DrawFrame(con, "x", SingleFrame, 0x0C, 0x0A);
    ScreenGrid framed = con.Grid;
    EXPECT_EQ(framed.At(at.Column, at.Row).Char, 0xD9);
    WriteText(con, "hello, world\r\n\n\n");
    ClearTextWindow(con);
    MoveCursor(con, 1, 1);
    PutChars(con, 1, 1, 200, '#', 0x4F);
    EXPECT_EQ(con.Grid, framed);
    EXPECT_EQ(con.Cursor, at);
    EXPECT_EQ(WindowCellBytes(con), 0);
    GrowWindow(con);
    EXPECT_EQ(con.WindowTopLeft, at);
    EXPECT_EQ(con.WindowBottomRight, at);
  }
}

TEST_F(ScreenPrimitivesTest, PutCharsAndPutTextWriteOnlyInsideTheWindow) {
  SetTextWindow(con, 11, 6, 20, 8);  // 10 columns, 3 rows
  struct Case {
    std::uint8_t x;
    std::uint8_t y;
    std::uint8_t count;
    int written;  // cells from the start, all on one row
  };
  for (const Case c : {Case{0, 1, 3, 0}, Case{1, 0, 3, 0}, Case{11, 1, 3, 0}, Case{1, 4, 3, 0},
                       Case{1, 1, 0, 0}, Case{1, 1, 3, 3}, Case{8, 2, 5, 3}, Case{10, 3, 255, 1}}) {
    const ScreenGrid before = con.Grid;
    PutChars(con, c.x, c.y, c.count, '#', 0x4F);
    ScreenGrid expected = before;
    for (int i = 0; i < c.written; ++i)
      expected.At(10 + c.x - 1 + i, 5 + c.y - 1) = Cell{'#', 0x4F};
    EXPECT_EQ(con.Grid, expected) << int{c.x} << "," << int{c.y} << " " << int{c.count};
    con.Grid = before;
  }
  PutText(con, 7, 3, "abcdef", 0x1E);
  EXPECT_EQ(RowText(con, 7, 9, 21), ".......abcd.");
  EXPECT_EQ(RowText(con, 8, 9, 21), "............");
  EXPECT_EQ(con.Grid.At(16, 7), (Cell{'a', 0x1E}));
  PutText(con, 1, 1, "", 0x1E);
  PutText(con, 0, 2, "zz", 0x1E);
  EXPECT_EQ(RowText(con, 5, 9, 21), "............");
  EXPECT_EQ(RowText(con, 6, 9, 21), "............");
}

TEST_F(ScreenPrimitivesTest, SavedCellsComeBackAfterAnyWrites) {
  struct Size {
    std::array<std::uint8_t, 4> rect;
    std::uint16_t bytes;
  };
  for (const Size s :
       {Size{{1, 1, 80, 3}, 480}, Size{{6, 4, 75, 15}, 1680}, Size{{1, 1, 80, 25}, 4000}}) {
    SetTextWindow(con, s.rect[0], s.rect[1], s.rect[2], s.rect[3]);
    EXPECT_EQ(WindowCellBytes(con), s.bytes);
  }
  for (int i = 0; i < 80 * 25; ++i) {
    con.Grid.Cells[static_cast<std::size_t>(i)] =
        Cell{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13)};
  }
  const ScreenGrid original = con.Grid;
  SetTextWindow(con, 6, 17, 75, 24);
  std::vector<std::uint8_t> saved(WindowCellBytes(con));
  SaveWindowCells(con, saved);
  con.TextAttribute = 0x1F;
  ClearTextWindow(con);
  WriteText(con, "some text that fills and scrolls the window ...................\r\n\n");
  PutChars(con, 1, 8, 70, 0xDB, 0x4E);
  ASSERT_NE(con.Grid, original);
  RestoreWindowCells(con, std::span<const std::uint8_t>(saved).first(saved.size() - 1));
  EXPECT_NE(con.Grid, original);  // a short buffer is not used
  RestoreWindowCells(con, saved);
  EXPECT_EQ(con.Grid, original);
}

TEST_F(ScreenPrimitivesTest, ScreenStateComesBackExceptACursorOutsideTheWindow) {
  SetTextWindow(con, 6, 17, 75, 24);
  MoveCursor(con, 3, 2);
  con.TextAttribute = 0x1E;
  const ScreenState saved = SaveScreenState(con);
  EXPECT_EQ(saved, (ScreenState{{5, 16}, {74, 23}, 3, 2, 0x1E}));
  SetTextWindow(con, 1, 1, 80, 3);
  MoveCursor(con, 40, 2);
  con.TextAttribute = 0x07;
  RestoreScreenState(con, saved);
  EXPECT_EQ(SaveScreenState(con), saved);
  EXPECT_EQ(con.Cursor, (ScreenPoint{7, 17}));

  RestoreScreenState(con, ScreenState{{0, 0}, {79, 2}, 9, 9, 0x0B});
  EXPECT_EQ(con.Cursor, (ScreenPoint{7, 17}));  // row 9 lies outside: the cursor stays
  EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{79, 2}));
  EXPECT_EQ(con.TextAttribute, 0x0B);
}

TEST_F(ScreenPrimitivesTest, UnderDesqviewEveryAccessGoesThroughItsShadowBuffer) {
  con.Dv = &fake.desqview;
  PutText(con, 1, 1, "ab", 0x0E);
  EXPECT_EQ(fake.desqview.checks, 1);
  EXPECT_EQ(fake.desqview.shadow_queries, 0);  // not present

  fake.desqview.answer = DesqviewCheck{0x00, 2, 26};
  PutText(con, 1, 2, "cd", 0x0E);
  SetTextWindow(con, 1, 1, 10, 3);
  std::vector<std::uint8_t> saved(WindowCellBytes(con));
  SaveWindowCells(con, saved);
  EXPECT_EQ(fake.desqview.checks, 2 + 3);  // one run, then one per row
  EXPECT_EQ(fake.desqview.shadow_queries, 1 + 3);
  EXPECT_EQ(fake.desqview.last_segment, 0xB800);
  EXPECT_EQ(RowText(con, 1, 0, 3), "cd.");  // the one grid stands for both
  EXPECT_EQ(saved[2 * 10], 'c');
}

}  // namespace
}  // namespace tolvane
