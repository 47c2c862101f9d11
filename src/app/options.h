// The command line. With no argument the program does what it always did; everything
// else is an option that asks for more.
#pragma once

#include <string>
#include <vector>

#include "job/outputs.h"

namespace tolvane {

struct Options {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action Do = Action::kRun;
  std::string Error;                   // kUsageError: what was wrong, naming the argument
  std::vector<OutputRequest> Outputs;  // in the order of the table of outputs
};

// Reads argv with getopt_long; any argument it does not know is a usage error.
[[nodiscard]] Options ParseOptions(int argc, char* argv[]);

[[nodiscard]] std::string UsageLine();
[[nodiscard]] std::string HelpText();
[[nodiscard]] std::string VersionText();

}  // namespace tolvane
