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

}  // namespace
}  // namespace tolvane
