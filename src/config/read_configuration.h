// Finding and reading the configuration file (the variable TOL, else TOLVANE.CFG in the
// current directory). Every error ends the run with its message and exit code.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text255.h"
#include "config/configuration.h"
#include "platform/host.h"
#include "screen/console.h"

namespace tolvane {

// Empties the folders and files the configuration names (a keyword the file lacks leaves
// its text empty), the address and the rest kept.
void ClearConfiguration(Configuration& config);
void ReadConfiguration(Configuration& config, Console& console, const Host& host);
// The DOS path of the configuration file: TOL, else TOLVANE.CFG.
[[nodiscard]] Text255 ConfigurationPath(const Environment& env);
// A decimal or "$"-hexadecimal number with an optional sign and leading blanks.
[[nodiscard]] std::optional<std::int32_t> ParseNumber(const Text255& text);

}  // namespace tolvane
