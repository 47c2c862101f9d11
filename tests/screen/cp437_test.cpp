#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

TEST(Cp437Test, Utf8ToCp437UndoesCp437ToUtf8) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << byte;
  }
  EXPECT_EQ(Utf8ToCp437("a\u20ACb\xFF"), "a?b?");
}

TEST(Cp437Test, HostTextsInUtf8ShowTheirCharacters) {
  struct Case {
    std::string_view host;
    std::string_view shown;
  };
  for (const Case c : {
           Case{"caf\xC3\xA9.cfg", "caf\x82.cfg"},
           Case{"/srv/\xC3\x89T\xC3\xA9/\xE2\x82\xAC.CFG", "/srv/\x90T\x82/?.CFG"},  // no euro
           Case{"\xE2\x95\x90\xC2\xA0\xE2\x98\xBA\xE2\x8C\x82", "\xCD\xFF\x01\x7F"},
           Case{"\xF0\x9F\x98\x80x", "?x"},  // one "?" a character, beyond 16 bits too
           // The edges of the valid forms: the least of each length, the last before and
           // the first after the surrogates, the greatest code point.
           Case{"\xC2\x80|\xE0\xA0\x80|\xF0\x90\x80\x80", "?|?|?"},
           Case{"\xED\x9F\xBF|\xEE\x80\x80|\xF4\x8F\xBF\xBF", "?|?|?"},
           Case{"C:\\DB\\OUT\\", "C:\\DB\\OUT\\"},
           Case{"tab\tdel\x7F", "tab\tdel\x7F"},  // control bytes stay, to show as glyphs
           Case{"", ""},
       }) {
    EXPECT_EQ(HostTextToCp437(c.host), c.shown) << c.host;
  }
}

// Every way a text can fail to be UTF-8 keeps the whole text as its bytes, each shown as
// its code page 437 glyph.
TEST(Cp437Test, HostTextsThatAreNoUtf8StayAsTheirBytes) {
  std::vector<std::string> hosts = {
      "caf\xE9.cfg",    // Latin-1
      "C:\\\x90T\x82",  // code page 437 itself
      "\xC3\xA9 \xE9",  // one bad byte spoils the whole text
      // Overlong forms, each length: "/" and NUL in two bytes, the greatest overlong three
      // and four.
      "\xC0\xAF",
      "\xC0\x80",
      "\xC1\xBF",
      "\xE0\x80\xAF",
      "\xE0\x9F\xBF",
      "\xF0\x80\x80\xAF",
      "\xF0\x8F\xBF\xBF",
      // Surrogates, the first and the last.
      "\xED\xA0\x80",
      "\xED\xBF\xBF",
      "a\xED\xB2\x80"
      "b",
      // Cut short: at the end, and before another character.
      "\xC3",
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xE2\x82x",
      "\xF0\x9F\x98/",
      "\xC3\xC3\xA9",
      // Five and six bytes, as UTF-8 once had them.
      "\xF8\x88\x80\x80\x80",
      "\xFC\x84\x80\x80\x80\x80",
      "\xFB\xBF\xBF\xBF\xBF",
      // Beyond U+10FFFF in four bytes.
      "\xF4\x90\x80\x80",
      "\xF7\xBF\xBF\xBF",
      // Continuation bytes with no lead: alone, the first and the last, after a whole
      // character.
      "\xA9",
      "\x80",
      "\xBF",
      "\xC3\xA9\xA9",
      "x\x80\x80",
  };
  // Bytes that start no form at all: alone, between letters, and with continuation bytes
  // after them.
  for (int byte = 0xF5; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    hosts.insert(hosts.end(), {one, "x" + one + "y", one + "\x80\x80\x80"});
  }
  for (const std::string& host : hosts) {
    EXPECT_EQ(HostTextToCp437(host), host) << ::testing::PrintToString(host);
  }
}

}  // namespace
}  // namespace tolvane
