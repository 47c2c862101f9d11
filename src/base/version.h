// The program's version, from the build (the project's version in CMakeLists.txt).
#pragma once

#include <string_view>

namespace tolvane {

inline constexpr std::string_view kProgramName = "tolvane";
inline constexpr std::string_view kProgramVersion = TOLVANE_VERSION;

}  // namespace tolvane
