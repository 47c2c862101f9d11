#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <string>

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
           Case{"C:\\DB\\OUT\\", "C:\\DB\\OUT\\"},
           Case{"tab\tdel\x7F", "tab\tdel\x7F"},  // control bytes stay, to show as glyphs
           Case{"", ""},
       }) {
    EXPECT_EQ(HostTextToCp437(c.host), c.shown) << c.host;
  }
}

TEST(Cp437Test, HostTextsThatAreNoUtf8StayAsTheirBytes) {
  for (const std::string_view host : {
           std::string_view("caf\xE9.cfg"),           // Latin-1
           std::string_view("C:\\\x90T\x82"),         // code page 437 itself
           std::string_view("\xC3\xA9 \xE9"),         // one bad byte spoils the whole text
           std::string_view("\xC0\xAF"),              // an overlong "/"
           std::string_view("\xE0\x80\xAF"),          // and another
           std::string_view("\xED\xA0\x80"),          // a surrogate
           std::string_view("\xF4\x90\x80\x80"),      // beyond U+10FFFF
           std::string_view("\xE2\x82"),              // cut short
           std::string_view("\xA9"),                  // a stray continuation byte
           std::string_view("\xF8\x88\x80\x80\x80"),  // no such lead byte
       }) {
    EXPECT_EQ(HostTextToCp437(host), host) << host;
  }
}

}  // namespace
}  // namespace tolvane
