// Expected report texts written as they look: the box characters in UTF-8 become
// their code page 437 bytes.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::testing {

std::string ToCp437(std::string_view utf8);

}  // namespace tolvane::testing
