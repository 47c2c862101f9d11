#include "terminal/render.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tolvane {
namespace {

// Escape strings as readable tokens, so the bytes can be read in full.
TerminalCaps TokenCaps(bool colour = true) {
  TerminalCaps caps;
  caps.Columns = 3;
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      caps.CursorAddress.push_back("<" + std::to_string(row) + "," + std::to_string(col) + ">");
    }
  }
  caps.ExitAttributes = "<0>";
  caps.EnterBlink = "<5>";
  caps.HideCursor = "<h>";
  caps.ShowCursor = "<s>";
  caps.Colour = colour;
  for (std::size_t i = 0; i < caps.Foreground.size(); ++i) {
    caps.Foreground.at(i) = "<f" + std::to_string(i) + ">";
  }
  for (std::size_t i = 0; i < caps.Background.size(); ++i) {
    caps.Background.at(i) = "<b" + std::to_string(i) + ">";
  }
  return caps;
}

// A 3 x 2 screen: "A" in yellow on blue, a blinking light red "╔" in the bottom right.
ShownScreen TinyScreen() {
  ShownScreen shown;
  shown.Grid.Columns = 3;
  shown.Grid.Rows = 2;
  shown.Grid.At(0, 0) = Cell{'A', 0x1E};
  shown.Grid.At(2, 1) = Cell{0xC9, 0x8C};
  shown.Cursor = {1, 1};
  return shown;
}

TEST(RenderTest, TheFirstFrameDrawsEveryCellAndPlacesTheCursor) {
  EXPECT_EQ(RenderScreen(nullptr, TinyScreen(), TokenCaps()),
            "<h><0,0><0><f11><b4>A<0><f7><b0>  <1,0>  <0><5><f9><b0>\u2554<0><1,1><s>");
  // Without colour only blinking shows.
  EXPECT_EQ(RenderScreen(nullptr, TinyScreen(), TokenCaps(false)),
            "<h><0,0><0>A  <1,0>  <0><5>\u2554<0><1,1><s>");
}

TEST(RenderTest, OnlyChangedCellsAreSent) {
  const ShownScreen before = TinyScreen();
  ShownScreen after = before;
  EXPECT_EQ(RenderScreen(&before, after, TokenCaps()), "");
  after.Cursor = {2, 0};
  EXPECT_EQ(RenderScreen(&before, after, TokenCaps()), "<0,2>");
  after = before;
  after.Grid.At(1, 0).Char = 'B';
  EXPECT_EQ(RenderScreen(&before, after, TokenCaps()), "<h><0,1><0><f7><b0>B<0><1,1><s>");
  // Neighbours share one cursor move; a gap needs another.
  after.Grid.At(2, 0).Char = 'C';
  after.Grid.At(1, 1).Char = 'D';
  EXPECT_EQ(RenderScreen(&before, after, TokenCaps()), "<h><0,1><0><f7><b0>BC<1,1>D<0><1,1><s>");
}

TEST(RenderTest, AnAttributeChangeAloneRedrawsTheCell) {
  const ShownScreen before = TinyScreen();
  ShownScreen after = before;
  after.Grid.At(0, 0).Attr = 0x4E;
  EXPECT_EQ(RenderScreen(&before, after, TokenCaps()), "<h><0,0><0><f11><b1>A<0><1,1><s>");
}

TEST(RenderTest, ControlBytesAndBoxCharactersBecomeTheirGlyphs) {
  ShownScreen shown;
  shown.Grid.Columns = 6;
  shown.Grid.Rows = 1;
  const std::string bytes = "\x01\x1B\x07\xC4\xB3\xFE";
  for (int i = 0; i < 6; ++i) shown.Grid.At(i, 0).Char = static_cast<std::uint8_t>(bytes[i]);
  const std::string out = RenderScreen(nullptr, shown, TokenCaps());
  EXPECT_EQ(out, "<h><0,0><0><f7><b0>\u263A\u2190\u2022\u2500\u2502\u25A0<0><0,0><s>");
  for (const char c : out) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << int{c};
}

TEST(RenderTest, ADifferentScreenSizeIsDrawnAfresh) {
  const ShownScreen before = TinyScreen();
  ShownScreen after = before;
  after.Grid.Rows = 1;
  EXPECT_EQ(RenderScreen(&before, after, TokenCaps()),
            "<h><0,0><0><f11><b4>A<0><f7><b0>  <0><1,1><s>");
}

TEST(RenderTest, LinesForTheNormalScreenLeaveOutTrailingBlanks) {
  ScreenGrid grid;
  grid.Columns = 4;
  grid.Rows = 4;
  grid.At(0, 0) = Cell{0xDA, 0x0A};
  grid.At(1, 0) = Cell{0xBF, 0x0A};
  grid.At(1, 2) = Cell{'x', 0x0C};
  EXPECT_EQ(RenderLines(grid, TokenCaps()),
            "<0><f10><b0>\u250C\u2510<0>\r\n\r\n<0><f7><b0> <0><f9><b0>x<0>\r\n");
  EXPECT_EQ(RenderLines(grid, TokenCaps(false)), "<0>\u250C\u2510<0>\r\n\r\n<0> x<0>\r\n");
}

TEST(RenderTest, PcColoursMapToTheTerminalsOrder) {
  const std::array<int, 16> ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), ansi[pc]) << pc;
}

}  // namespace
}  // namespace tolvane
