// Finding and reading the configuration file (the variable TOL, else TOLVANE.CFG in the
// current directory). Every error ends the run with its message and exit code.
#pragma once

#include <cstdint>
#include <optional>

#include "app/text255.h"
#include "config/configuration.h"
#include "platform/platform.h"
#include "screen/console.h"

namespace tolvane {

// The item an error message names: 1 MYZONE to 6 TOLP.
using ConfigItem = std::uint8_t;

void ReadConfiguration(Configuration& config, Console& console, const Platform& platform);
[[noreturn]] void ReportConfigError(Console& console, ConfigItem item, std::int16_t line);
// A decimal or "$"-hexadecimal number with an optional sign and leading blanks.
[[nodiscard]] std::optional<std::int32_t> ParseNumber(const Text255& text);

}  // namespace tolvane
