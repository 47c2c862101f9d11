// How binkd's configuration lines split into words, and how its addresses read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "binkd/address.h"
#include "binkd/words.h"
#include "support/doubles.h"

namespace tolvane {
namespace {

using Strings = std::vector<std::string>;

TEST(BinkdWordsTest, LinesSplitAsBinkdSplitsThem) {
  struct Case {
    std::string line;
    Strings words;
  };
  MemoryEnvironment env;
  env.Set("FIDO", "/srv/fido");
  const std::vector<Case> cases = {
      {"domain fidonet /var/spool/ftn/outb 2\n", {"domain", "fidonet", "/var/spool/ftn/outb", "2"}},
      {" \t filebox\t/boxes  \r\n", {"filebox", "/boxes"}},
      {"# node 1:2/3 - pwd\n", {}},
      {"  \n", {}},
      {"address 2:5047/999 # my own\n", {"address", "2:5047/999"}},
      // A "#" inside a word, or a quoted one, begins no comment.
      {"exec a#b \"#c d\"\n", {"exec", "a#b", "#c d"}},
      {"sysname \"Ivan's BBS\"\n", {"sysname", "Ivan's BBS"}},
      // Quotes toggle wherever they stand, and stay open from one word to the next.
      {"x \"a b\"c d\n", {"x", "a bc", "d"}},
      {"x \"a b\n", {"x", "a b"}},
      {"x \"a\rb c\" d\n", {"x", "a", "b c", "d"}},
      {"x \"\" y\n", {"x", "", "y"}},
      // DOS paths are written with doubled backslashes; a single one escapes.
      {R"(domain p d:\\fido\\outbound 115)", {"domain", "p", R"(d:\fido\outbound)", "115"}},
      {R"(x d:\fido\t-mail)", {"x", "d:\fido\t-mail"}},
      {R"(x \o\"q\" a\ b)", {"x", "o\"q\"", "a b"}},
      {R"(x \101\x42\x4a)", {"x", "ABJ"}},
      {R"(x a\0b c)", {"x", "a", "c"}},
      {"x \\\n", {"x", "\n"}},
      {"x a\\", {"x", "a"}},
      // Environment variables, named in any case; a blank that ends a name goes with it.
      {"inbound %FIDO%/inb\n", {"inbound", "/srv/fido/inb"}},
      {"inbound %fido%/inb %NOPE%x 100%%\n", {"inbound", "/srv/fido/inb", "x", "100%"}},
      {"x %FIDO y\n", {"x", "/srv/fidoy"}},
      // The line ends at a NUL byte, as binkd's reading ends it.
      {std::string("x a\0b c\n", 8), {"x", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(BinkdWords(c.line, env), c.words) << c.line;
}

TEST(BinkdWordsTest, WordsPastTheSixtyFourthAreNotRead) {
  std::string line;
  for (int i = 0; i < 70; ++i) line += "w" + std::to_string(i) + " ";
  const Strings words = BinkdWords(line, MemoryEnvironment());
  ASSERT_EQ(words.size(), kMaxBinkdWords);
  EXPECT_EQ(words.back(), "w63");
}

TEST(BinkdAddressTest, AddressesReadAsBinkdReadsThem) {
  struct Case {
    const char* text;
    std::optional<BinkdAddressText> address;
  };
  using A = BinkdAddressText;
  const std::vector<Case> cases = {
      {"2:5020/52", A{2, 5020, 52, 0, ""}},
      {"2:5020/52.1@fidonet", A{2, 5020, 52, 1, "fidonet"}},
      {"1:2/3@fido.net", A{1, 2, 3, 0, "fido.net"}},
      {"65535:65535/65535.65535", A{65535, 65535, 65535, 65535, ""}},
      {"5020/52", A{std::nullopt, 5020, 52, 0, ""}},
      {"52", A{std::nullopt, std::nullopt, 52, 0, ""}},
      {"/52", A{std::nullopt, std::nullopt, 52, 0, ""}},
      {".7", A{std::nullopt, std::nullopt, std::nullopt, 7, ""}},
      {"52.7", A{std::nullopt, std::nullopt, 52, 7, ""}},
      {"2:5020/0", A{2, 5020, 0, 0, ""}},
      {"2:5020/52@fidonet_2-x", A{2, 5020, 52, 0, "fidonet_2-x"}},
      {"", std::nullopt},
      {"2:5020", std::nullopt},           // a zone without a node
      {"2:/52", std::nullopt},            // a zone without a net
      {"5020/52@fidonet", std::nullopt},  // a domain without a zone
      {"2:5020/52.", std::nullopt},
      {"2:5020/52.x", std::nullopt},
      {"2:5020/52@", std::nullopt},
      {"2:5020/52@1net", std::nullopt},
      {"2:5020/52 x", std::nullopt},
      {"2:5020/52/1", std::nullopt},
      {"2:5020/52.1.2", std::nullopt},
      {"-", std::nullopt},
      {"65536:1/1", std::nullopt},  // more than an address holds
      {"1:1/99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<BinkdAddressText> got = ParseBinkdAddress(c.text);
    ASSERT_EQ(got.has_value(), c.address.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->Zone, c.address->Zone) << c.text;
    EXPECT_EQ(got->Net, c.address->Net) << c.text;
    EXPECT_EQ(got->Node, c.address->Node) << c.text;
    EXPECT_EQ(got->Point, c.address->Point) << c.text;
    EXPECT_EQ(got->Domain, c.address->Domain) << c.text;
  }
}

}  // namespace
}  // namespace tolvane
