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
// The same with the configuration lines `queues` (each ended by CR LF) in place of the BSO
// lines; `env` is added to its environment ("TOLVANE_DRIVE_D=...").
BsoTolvaneRun RunTolvaneOnQueues(const std::filesystem::path& dir, const std::string& own,
                                 const std::string& queues, const std::vector<std::string>& env);
// The same with one line "BINKD <binkd_config>".
BsoTolvaneRun RunTolvaneOnBinkd(const std::filesystem::path& dir, const std::string& own,
                                const std::string& binkd_config,
                                const std::vector<std::string>& env = {});

// The letters of a destination's flavours in the JSON: its netmail's and its Xmail's,
// and "H" for its requests, which binkd ranks hold.
std::string RowFlavours(const nlohmann::json& destination);
// The flavour letters of its BinkleyTerm-style packets ("c" for a crash packet).
std::string PacketFlavours(const nlohmann::json& destination);

// Whether the plain bulletin has the row of `address` ("2:250/2.0") with `cells` after it:
// the flavour cells, the A/F flag and the size ("- N - -   - - C -   A      9000").
bool HasBulletinRow(const std::string& plain, const std::string& address, const std::string& cells);

// The destination of `address` ("2:250/2" or "2:250/2.5") in the JSON, or null.
const nlohmann::json* JsonDestination(const nlohmann::json& queue, const std::string& address);

}  // namespace tolvane::testing
