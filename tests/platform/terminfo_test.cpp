#include "platform/terminfo.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// A description whose parameterised strings expand to readable tokens.
TerminfoStrings TokenStrings(int colours) {
  TerminfoStrings strings;
  strings.CursorAddress = "<%p1%d,%p2%d>";
  strings.Foreground = "<f%p1%d>";
  strings.Background = "<b%p1%d>";
  strings.ExitAttributes = "<0>";
  strings.Colours = colours;
  return strings;
}

TEST(TerminfoTest, CursorAddressesAreExpandedForEveryCell) {
  const TerminalCaps caps = ExpandTerminalCaps(TokenStrings(16), true, 80, 25);
  ASSERT_EQ(caps.CursorAddress.size(), 2000U);
  EXPECT_EQ(caps.CursorAddress.front(), "<0,0>");
  EXPECT_EQ(caps.CursorAddress.at(2 * 80 + 7), "<2,7>");
  EXPECT_EQ(caps.CursorAddress.back(), "<24,79>");
  EXPECT_EQ(caps.ExitAttributes, "<0>");
}

TEST(TerminfoTest, ColoursFollowWhatTheTerminalHas) {
  const TerminalCaps sixteen = ExpandTerminalCaps(TokenStrings(256), true, 1, 1);
  ASSERT_TRUE(sixteen.Colour);
  EXPECT_EQ(sixteen.Foreground.at(3), "<f3>");
  EXPECT_EQ(sixteen.Foreground.at(11), "<f11>");
  EXPECT_EQ(sixteen.Background.at(4), "<b4>");
  // Eight-colour descriptions have no bright colours: the 90-97 codes stand in.
  const TerminalCaps eight = ExpandTerminalCaps(TokenStrings(8), true, 1, 1);
  ASSERT_TRUE(eight.Colour);
  EXPECT_EQ(eight.Foreground.at(3), "<f3>");
  EXPECT_EQ(eight.Foreground.at(11), "\x1B[93m");
  // Without colour (NO_COLOR, or too few colours) nothing is expanded.
  for (const TerminalCaps& plain : {ExpandTerminalCaps(TokenStrings(256), false, 1, 1),
                                    ExpandTerminalCaps(TokenStrings(2), true, 1, 1)}) {
    EXPECT_FALSE(plain.Colour);
    EXPECT_EQ(plain.Foreground.at(11), "");
  }
}

}  // namespace
}  // namespace tolvane
