#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tolvane {
namespace {

TEST(TextTest, ZeroPad2AndSpaces) {
  struct Case {
    std::uint16_t value;
    std::string_view text;
  };
  for (const Case c : {Case{0, "00"}, Case{5, "05"}, Case{9, "09"}, Case{10, "10"}, Case{59, "59"},
                       Case{1991, "1991"}, Case{2107, "2107"}, Case{65535, "65535"}}) {
    EXPECT_EQ(ZeroPad2(c.value).View(), c.text);
  }
  EXPECT_EQ(Spaces(0).View(), "");
  EXPECT_EQ(Spaces(3).View(), "   ");
  EXPECT_EQ(Spaces(255).View(), std::string(255, ' '));
}

TEST(TextTest, OnlyAsciiLettersChangeCase) {
  // Code page 437 letters (0x81 is u with diaeresis) and punctuation stay as they are.
  const std::string_view lower = "az09-_{}~\x81\xE1";
  const std::string_view upper = "AZ09-_{}~\x81\xE1";
  std::string changed;
  for (const char c : lower) changed.push_back(UpperAscii(c));
  EXPECT_EQ(changed, upper);
  EXPECT_TRUE(EqualIgnoringAsciiCase("Tolvane.Asc", "TOLVANE.ASC"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\x81", "\x9A"));  // no code page 437 case folding
  EXPECT_FALSE(EqualIgnoringAsciiCase("OUT", "OUT "));
}

}  // namespace
}  // namespace tolvane
