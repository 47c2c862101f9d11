// The common report of a failed file operation: a two-line block in light red, then
// the end of the run with the error number as exit code.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/console.h"

namespace tolvane {

// The message for a DOS error number, empty when it has none.
[[nodiscard]] std::string_view IoFailureText(std::uint16_t code);
[[noreturn]] void ReportIoFailure(Console& console, std::uint16_t code);

}  // namespace tolvane
