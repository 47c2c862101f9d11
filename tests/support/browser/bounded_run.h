// Running a helper program of the tests (a browser, a checker, a converter): in a process
// group of its own, within a time limit, and ended with everything it started.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvane::testing {

struct BoundedResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  bool TimedOut = false;
  std::string Out;
  std::string Err;
};

// Runs `args` (args[0] found on PATH) with `env` added to the test's environment. When the
// limit passes, the whole group is killed; when the program ends, whatever it left running
// in its group is killed too, and waited for, before this returns.
BoundedResult RunBounded(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         std::chrono::seconds limit);

// The program's path when it is on PATH; empty when not.
std::filesystem::path FindOnPath(const std::string& name);

}  // namespace tolvane::testing
