// The names of box folders, read as binkd makes them on Linux.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "boxes/names.h"

namespace tolvane {
namespace {

struct Case {
  const char* name;
  std::optional<FtnAddress> address;
  Flavour flavour = Flavour::kNormal;
  bool lower_hold = false;
};

void ExpectNames(BoxRootKind kind, BoxStyle style, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::optional<BoxName> got = ParseBoxName(c.name, kind);
    ASSERT_EQ(got.has_value(), c.address.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->Address, *c.address) << c.name;
    EXPECT_EQ(got->BoxFlavour, c.flavour) << c.name;
    EXPECT_EQ(got->LowerHold, c.lower_hold) << c.name;
    EXPECT_EQ(got->Style, style) << c.name;
  }
}

constexpr Flavour kHold = Flavour::kHold;
constexpr Flavour kNormal = Flavour::kNormal;

TEST(BoxNameTest, TmailShortNamesAreBase32InUpperCase) {
  ExpectNames(BoxRootKind::kFilebox, BoxStyle::kTmailShort,
              {
                  {"024UO036.1V", FtnAddress{2, 5080, 102, 63}},
                  {"024UO036.1VH", FtnAddress{2, 5080, 102, 63}, kHold},
                  {"024UO036.1Vh", FtnAddress{2, 5080, 102, 63}, kHold, true},
                  {"00000000.00", FtnAddress{0, 0, 0, 0}},
                  {"VVVVVVVV.VV", FtnAddress{1023, 32767, 32767, 1023}},
                  {"01A0010A.00", FtnAddress{1, 10240, 1034, 0}},
                  // binkd writes the digits A-V in upper case only; no W and beyond.
                  {"024uo036.1v", std::nullopt},
                  {"024UO036.1W", std::nullopt},
                  {"0Z4UO036.1V", std::nullopt},
                  {"024UO036.1VX", std::nullopt},
                  {"024UO036.1VHH", std::nullopt},
                  {"024UO0361V", std::nullopt},
                  {"024UO03.61V", std::nullopt},
                  {"024UO036.1", std::nullopt},
                  {"024UO036", std::nullopt},
              });
}

TEST(BoxNameTest, TmailLongNamesAreDecimalAsBinkdWritesThem) {
  ExpectNames(BoxRootKind::kFilebox, BoxStyle::kTmailLong,
              {
                  {"2.5080.102.0", FtnAddress{2, 5080, 102, 0}},
                  {"2.5080.102.63.H", FtnAddress{2, 5080, 102, 63}, kHold},
                  {"2.5080.102.63.h", FtnAddress{2, 5080, 102, 63}, kHold, true},
                  {"65535.65535.65535.65535", FtnAddress{65535, 65535, 65535, 65535}},
                  {"0.0.0.0", FtnAddress{0, 0, 0, 0}},
                  {"2.5080.102", std::nullopt},  // the point is always written
                  {"2.5080.102.0.0", std::nullopt},
                  {"02.5080.102.0", std::nullopt},  // no leading zero
                  {"2.5080.102.00", std::nullopt},
                  {"2.5080.102.65536", std::nullopt},
                  {"2.5080.+1.0", std::nullopt},
                  {"2..102.0", std::nullopt},
                  {"2.5080.102.0H", std::nullopt},
                  {"2.5080.102.0.HOLD", std::nullopt},
                  {"2.5080.102.0.x", std::nullopt},
                  {".2.5080.102.0", std::nullopt},
                  {"fidonet.2.5080.102.0.hold", std::nullopt},  // a Brake name
              });
}

TEST(BoxNameTest, BrakeNamesCarryTheDomainAndTheFlavourInTwoSpellings) {
  ExpectNames(BoxRootKind::kBrakebox, BoxStyle::kBrake,
              {
                  {"fidonet.2.5080.102.0.hold", FtnAddress{2, 5080, 102, 0}, kHold},
                  {"fidonet.2.5080.102.0.Hold", FtnAddress{2, 5080, 102, 0}, kHold},
                  {"fidonet.2.5080.102.63.normal", FtnAddress{2, 5080, 102, 63}, kNormal},
                  {"fidonet.2.5080.102.63.Normal", FtnAddress{2, 5080, 102, 63}, kNormal},
                  {"FidoNet.1.2.3.4.crash", FtnAddress{1, 2, 3, 4}, Flavour::kCrash},
                  {"fsx.21.1.100.0.Crash", FtnAddress{21, 1, 100, 0}, Flavour::kCrash},
                  {"fido.net.1.2.3.4.direct", FtnAddress{1, 2, 3, 4}, Flavour::kDirect},
                  {"x.1.2.3.4.Direct", FtnAddress{1, 2, 3, 4}, Flavour::kDirect},
                  {"x.1.2.3.4.immediate", FtnAddress{1, 2, 3, 4}, Flavour::kImmediate},
                  {"x.1.2.3.4.Immediate", FtnAddress{1, 2, 3, 4}, Flavour::kImmediate},
                  {"fidonet.2.5080.102.0.HOLD", std::nullopt},
                  {"fidonet.2.5080.102.0.hOld", std::nullopt},
                  {"fidonet.2.5080.102.0.h", std::nullopt},
                  {"fidonet.2.5080.102.0", std::nullopt},
                  {".2.5080.102.0.hold", std::nullopt},  // no domain
                  {"2.5080.102.0.hold", std::nullopt},
                  {"fidonet.2.5080.102.hold", std::nullopt},
                  {"fidonet.2.5080.0102.0.hold", std::nullopt},
                  {"fidonet.2.5080.102.0.hold.x", std::nullopt},
                  {"2.5080.102.0.H", std::nullopt},  // a T-Mail name
                  {"024UO036.1V", std::nullopt},
              });
}

TEST(BoxNameTest, BrakeNamesGiveTheirDomain) {
  const std::optional<BoxName> box = ParseBrakeBox("fido.net.1.2.3.4.crash");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->Domain, "fido.net");
}

}  // namespace
}  // namespace tolvane
