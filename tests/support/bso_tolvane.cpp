#include "support/bso_tolvane.h"

#include <regex>

namespace tolvane::testing {

namespace fs = std::filesystem;
using nlohmann::json;

BsoTolvaneRun RunTolvaneOnBso(const fs::path& dir, const std::string& own,
                              const std::vector<BsoBase>& bases) {
  static const std::regex address(R"((\d+):(\d+)/(\d+))");
  std::smatch parts;
  if (!std::regex_match(own, parts, address)) throw std::invalid_argument(own);
  const fs::path bulletins = dir / "bbs";
  fs::create_directories(bulletins);
  std::string config = "MYZONE " + parts[1].str() + "\r\nMYNET " + parts[2].str() + "\r\nMYNODE " +
                       parts[3].str() + "\r\nMYPOINT 0\r\n";
  for (const BsoBase& base : bases) {
    config += "BSO " + std::to_string(base.Zone) + " " + base.Path.string() + "\r\n";
  }
  config += "OUTDIR " + bulletins.string() + "\r\n";
  WriteWholeFile(dir / "TOLVANE.CFG", config);

  ChildRun run;
  run.Args = {TOLVANE_BINARY, "--json", "-"};
  run.Env = {"TOL=" + (dir / "TOLVANE.CFG").string(), "TZ=UTC0", "TERM=dumb"};
  run.Directory = bulletins;
  BsoTolvaneRun result{RunChild(run), nullptr, ReadWholeFile(bulletins / "Tolvane.Asc")};
  result.Queue = json::parse(result.Result.Out, nullptr, false);
  if (result.Queue.is_discarded()) result.Queue = nullptr;
  return result;
}

const json* JsonDestination(const json& queue, const std::string& address) {
  if (!queue.is_object() || !queue.contains("destinations")) return nullptr;
  const std::string full = address.find('.') == std::string::npos ? address + ".0" : address;
  for (const json& destination : queue["destinations"]) {
    if (destination.value("address", "") == full) return &destination;
  }
  return nullptr;
}

}  // namespace tolvane::testing
