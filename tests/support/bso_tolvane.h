// The built program on BinkleyTerm-style outbounds, as a binkd system's sysop runs it: a
// configuration with one BSO line a base and no other outbound, line mode, the queue as
// JSON on standard output.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tolvane::testing {

struct BsoBase {
  int Zone = 2;
  std::filesystem::path Path;  // a host path
};

struct BsoTolvaneRun {
  ChildResult Result;
  nlohmann::json Queue;  // null when standard output held no JSON
  std::string Plain;     // Tolvane.Asc
};

// Runs it in `dir` (its configuration and bulletins go there) for the system `own`
// ("2:250/1"), with local time UTC.
BsoTolvaneRun RunTolvaneOnBso(const std::filesystem::path& dir, const std::string& own,
                              const std::vector<BsoBase>& bases);

// The destination of `address` ("2:250/2" or "2:250/2.5") in the JSON, or null.
const nlohmann::json* JsonDestination(const nlohmann::json& queue, const std::string& address);

}  // namespace tolvane::testing
