// The command line. With no argument the program does what it always did; everything
// else is an option that asks for more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// An output beside the bulletins: each has an option of its own, given once.
struct OutputRequest {
  enum class Format : std::uint8_t { kJson, kHtml };
  Format Kind = Format::kJson;
  std::string Option;  // as the command line names it: "--json", "--html"
  std::string Path;    // a host path, "-" for standard output
};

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
