#include <gtest/gtest.h>

#include "dbridge/names.h"
#include "support/printers.h"

namespace tolvane {
namespace {

TEST(Base36Test, DigitsAndTriples) {
  struct Case {
    std::string_view text;
    std::int16_t value;
  };
  for (const Case c : {
           Case{"00Q", 26},
           Case{"00q", 26},
           Case{"01R", 63},
           Case{"00A", 10},
           Case{"01A", 46},
           Case{"PA7", 32767},
           Case{"PA8", -32768},
           Case{"ZZZ", -18881},
           Case{"_00", -7952},  // 95 * 1296 = 123120, low 16 bits 57584
           Case{"00_", 95},     // any other character weighs its byte value
           Case{"0_0", 3420},
           Case{"00-", 45},
           Case{"00\x82", 130},  // a byte from 0x80 up as well
           Case{"Q00", -31840},
       }) {
    EXPECT_EQ(Base36Triple(c.text), c.value) << c.text;
  }
  EXPECT_EQ(Base36Digit('z'), 35);
  EXPECT_EQ(Base36Digit('\xFF'), 255);
}

struct NameCase {
  std::string_view name;
  bool recorded;
  NodeAddress address;
};

TEST(DecodeOutboundNameTest, NodeAndPointForms) {
  const NodeAddress own{2, 250, 12, 0};
  const NodeAddress untouched{9, 9, 9, 9};
  for (const NameCase c : {
           NameCase{"N-00Q01R.00A", true, {26, 63, 10, 0}},
           NameCase{"H-POINT.01A", true, {2, 250, 12, 46}},
           NameCase{"A-00206Y.001", true, {2, 250, 1, 0}},
           NameCase{"I-PA8ZZZ.PA7", true, {-32768, -18881, 32767, 0}},
           NameCase{"C-POINT.000", true, {2, 250, 12, 0}},
           NameCase{"N-POINTS.001", true, {-32254, 30880, 1, 0}},  // dot at 9: node form
           // Only an upper-case prefix of these five letters is accepted.
           NameCase{"X-00206Y.001", false, {}},
           NameCase{"n-00206Y.001", false, {}},
           NameCase{"N_00206Y.001", false, {}},
           // Other shapes with an accepted prefix are passed over, not given an address.
           NameCase{"N-00206Y", false, {}},
           NameCase{"N-00206Y.01", false, {}},
           NameCase{"N-00206.001", false, {}},  // dot at 8 without POINT
           NameCase{"N-POINT.01", false, {}},
           NameCase{"N-0020.001", false, {}},
           NameCase{"N-.001", false, {}},
       }) {
    NameDecodingState state;
    state.FoundEntry.Name = c.name;
    state.DecodedAddress = untouched;
    DecodeOutboundName(state, own);
    EXPECT_EQ(state.NameValid, c.recorded) << c.name;
    EXPECT_EQ(state.DecodedAddress, c.recorded ? c.address : untouched) << c.name;
  }
}

TEST(ParseOutboundNameTest, SplitsTheNameAndKeepsTheLastAcceptedName) {
  NameDecodingState state;
  state.FoundEntry.Name = "H-POINT.01A";
  ParseOutboundName(state);
  EXPECT_TRUE(state.NameValid);
  EXPECT_TRUE(state.PointName);
  EXPECT_EQ(state.NameText.View(), "POINT");
  EXPECT_EQ(state.ExtensionText.View(), "01A");

  state.FoundEntry.Name = "X-00Q01R.00A";
  ParseOutboundName(state);
  EXPECT_FALSE(state.NameValid);
  EXPECT_EQ(state.NameText.View(), "POINT");  // only NameValid changes

  state.FoundEntry.Name = "N-00Q01R.00A";
  ParseOutboundName(state);
  EXPECT_FALSE(state.PointName);
  EXPECT_EQ(state.NameText.View(), "00Q01R");
  EXPECT_EQ(state.ExtensionText.View(), "00A");
}

}  // namespace
}  // namespace tolvane
