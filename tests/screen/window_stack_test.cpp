#include "screen/window_stack.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace tolvane {
namespace {

using testing::FakePlatform;
using testing::RowText;
using testing::RowUtf8;

class WindowStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A screen with something on it, and a cursor and colour of its own.
    for (int i = 0; i < 80 * 25; ++i) {
      con.Grid.Cells[static_cast<std::size_t>(i)] =
          Cell{static_cast<std::uint8_t>('a' + i % 26), static_cast<std::uint8_t>(0x17 + i % 3)};
    }
    con.Cursor = {30, 12};
    ConsoleStart(con, fake.terminal, fake.clock);
  }
  FakePlatform fake;
  Console con;
  WindowStack stack;
};

TEST_F(WindowStackTest, FirstWindowSavesTheStartUpStateAndLeavesTheCursorOnItsCorner) {
  const ScreenState before = SaveScreenState(con);
  OpenWindow(con, stack, 11, 3, 30, 8, "Hi", 0x0C, 0x0A);
  ASSERT_NE(stack.WindowStackTop, nullptr);
  const WindowRecord& top = *stack.WindowStackTop;
  EXPECT_EQ(top.Below, nullptr);
  EXPECT_EQ(top.Saved, before);
  EXPECT_EQ(before, (ScreenState{{0, 0}, {79, 24}, 31, 13, con.Grid.At(30, 12).Attr}));
  EXPECT_EQ(top.Title, "Hi");
  EXPECT_EQ(top.Cells.size(), 20U * 6U * 2U);
  EXPECT_EQ(RowUtf8(con, 2, 10, 30), "┌────────Hi────────┐");
  EXPECT_EQ(RowUtf8(con, 3, 10, 12), "│" + RowText(con, 3, 11, 12));
  EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{11, 3}));
  EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{28, 6}));
  EXPECT_EQ(con.Cursor, (ScreenPoint{10, 2}));
  EXPECT_EQ(con.TextAttribute, before.Attribute);
}

TEST_F(WindowStackTest, TheWindowBelowIsInactiveUntilTheOneAboveCloses) {
  OpenWindow(con, stack, 1, 1, 20, 5, "Low", 0x0C, 0x0A);
  const std::string new_look = RowUtf8(con, 0, 0, 20);
  EXPECT_EQ(new_look, "┌───────Low────────┐");
  EXPECT_EQ(con.Grid.At(8, 0).Attr, 0x0C);
  OpenWindow(con, stack, 5, 3, 30, 10, "High", 0x0B, 0x0E);
  // Inactive: single lines, the title in the frame attribute.
  EXPECT_EQ(RowUtf8(con, 0, 0, 20), new_look);
  EXPECT_EQ(con.Grid.At(8, 0).Attr, 0x0A);
  EXPECT_EQ(RowUtf8(con, 2, 4, 30), "┌──────────High──────────┐");
  CloseWindow(con, stack);
  // Active: double lines, the title in its own attribute again.
  EXPECT_EQ(RowUtf8(con, 0, 0, 20), "╔═══════Low════════╗");
  EXPECT_EQ(RowUtf8(con, 4, 0, 20), "╚══════════════════╝");
  EXPECT_EQ(con.Grid.At(8, 0).Attr, 0x0C);
  EXPECT_EQ(con.Grid.At(0, 0).Attr, 0x0A);
  EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{1, 1}));
  EXPECT_EQ(con.WindowBottomRight, (ScreenPoint{18, 3}));
}

TEST_F(WindowStackTest, ClosingEveryWindowLeavesTheScreenAndStateAsBefore) {
  const ScreenGrid screen = con.Grid;
  const ScreenState state = SaveScreenState(con);
  CloseWindow(con, stack);  // none open: nothing happens
  EXPECT_EQ(con.Grid, screen);
  OpenWindow(con, stack, 1, 1, 80, 3, "", 0x0C, 0x0A);
  ClearTextWindow(con);
  WriteText(con, "title");
  OpenWindow(con, stack, 6, 4, 75, 15, Text255(std::string(70, 'n')), 0x0B, 0x0E);
  SetTextColor(con, kWhite);
  ClearTextWindow(con);
  for (int i = 0; i < 20; ++i)
    WriteLine(con, "a line that is long enough to wrap inside the interior once");
  OpenWindow(con, stack, 6, 17, 75, 24, "", 0x0A, 0x0A);
  ClearTextWindow(con);
  SetTextColor(con, kLightRed);
  WriteLine(con, " IO Error 2 Detected - ABORTING !!!!!");
  for (int i = 0; i < 3; ++i) CloseWindow(con, stack);
  EXPECT_EQ(stack.WindowStackTop, nullptr);
  EXPECT_EQ(con.Grid, screen);
  EXPECT_EQ(SaveScreenState(con), state);
  EXPECT_EQ(con.Cursor, (ScreenPoint{30, 12}));
}

TEST_F(WindowStackTest, TitlesAreStoredAsTheirFirst63CharactersAndEmptyOnesLeaveTheEdgeWhole) {
  std::string long_title;
  for (int i = 0; i < 70; ++i) long_title.push_back(static_cast<char>('A' + i % 26));
  OpenWindow(con, stack, 1, 1, 80, 5, Text255(long_title), 0x0C, 0x0A);
  EXPECT_EQ(stack.WindowStackTop->Title, long_title.substr(0, 63));
  EXPECT_EQ(RowText(con, 0, 8, 71), long_title.substr(0, 63));
  OpenWindow(con, stack, 1, 10, 12, 12, "", 0x0B, 0x0E);
  EXPECT_EQ(stack.WindowStackTop->Title, "");
  EXPECT_EQ(RowUtf8(con, 9, 0, 12), "┌──────────┐");
  OpenWindow(con, stack, 1, 20, 40, 22, "x", 0x0B, 0x0E);
  EXPECT_EQ(RowUtf8(con, 9, 0, 12), "┌──────────┐");
  CloseWindow(con, stack);
  EXPECT_EQ(RowUtf8(con, 9, 0, 12), "╔══════════╗");
}

TEST_F(WindowStackTest, TextAfterOpeningStaysInsideTheFrame) {
  OpenWindow(con, stack, 3, 3, 9, 6, "", 0x0A, 0x0A);  // a 5 x 2 interior
  ClearTextWindow(con);
  WriteText(con, "abcdefghijklm");
  EXPECT_EQ(RowUtf8(con, 2, 2, 9), "┌─────┐");
  EXPECT_EQ(RowUtf8(con, 3, 2, 9), "│fghij│");
  EXPECT_EQ(RowUtf8(con, 4, 2, 9), "│klm  │");
  EXPECT_EQ(RowUtf8(con, 5, 2, 9), "└─────┘");
}

TEST_F(WindowStackTest, ARefusedRectangleFramesTheCurrentWindowInstead) {
  OpenWindow(con, stack, 6, 4, 75, 15, "Logo", 0x0B, 0x0E);
  const ScreenGrid screen = con.Grid;
  const ScreenState state = SaveScreenState(con);
  OpenWindow(con, stack, 10, 30, 20, 40, "Off", 0x0A, 0x0A);
  EXPECT_EQ(RowUtf8(con, 4, 6, 9), "┌──");
  EXPECT_EQ(con.WindowTopLeft, (ScreenPoint{7, 5}));
  CloseWindow(con, stack);
  EXPECT_EQ(SaveScreenState(con), state);
  // The logo frame is redrawn active; apart from its edge every cell is as before.
  EXPECT_EQ(RowUtf8(con, 3, 5, 8), "╔══");
  for (int col = 5; col < 75; ++col) {
    for (const int row : {3, 14}) con.Grid.At(col, row) = screen.At(col, row);
  }
  for (int row = 4; row < 14; ++row) {
    for (const int col : {5, 74}) con.Grid.At(col, row) = screen.At(col, row);
  }
  EXPECT_EQ(con.Grid, screen);
}

TEST_F(WindowStackTest, TinyRectanglesOpenAndCloseWithoutTouchingOtherCells) {
  const ScreenGrid screen = con.Grid;
  const ScreenState state = SaveScreenState(con);
  OpenWindow(con, stack, 1, 1, 1, 1, "t", 0x0C, 0x0A);
  // Refused: it frames the empty window inside the first one, which wraps past the screen.
  OpenWindow(con, stack, 9, 9, 1, 1, "v", 0x0C, 0x0A);
  OpenWindow(con, stack, 79, 24, 80, 25, "u", 0x0C, 0x0A);
  WriteText(con, "text\r\n");
  for (int i = 0; i < 3; ++i) CloseWindow(con, stack);
  EXPECT_EQ(con.Grid, screen);
  EXPECT_EQ(SaveScreenState(con), state);
}

}  // namespace
}  // namespace tolvane
