#include "support/bso_tolvane.h"

#include <regex>

namespace tolvane::testing {

namespace fs = std::filesystem;
using nlohmann::json;

BsoTolvaneRun RunTolvaneOnQueues(const fs::path& dir, const std::string& own,
                                 const std::string& queues, const std::vector<std::string>& env) {
  static const std::regex address(R"((\d+):(\d+)/(\d+))");
  std::smatch parts;
  if (!std::regex_match(own, parts, address)) throw std::invalid_argument(own);
  const fs::path bulletins = dir / "bbs";
  fs::create_directories(bulletins);
  const std::string config = "MYZONE " + parts[1].str() + "\r\nMYNET " + parts[2].str() +
                             "\r\nMYNODE " + parts[3].str() + "\r\nMYPOINT 0\r\n" + queues +
                             "OUTDIR " + bulletins.string() + "\r\n";
  WriteWholeFile(dir / "TOLVANE.CFG", config);

  ChildRun run;
  run.Args = {TOLVANE_BINARY, "--json", "-"};
  run.Env = {"TOL=" + (dir / "TOLVANE.CFG").string(), "TZ=UTC0", "TERM=dumb"};
  run.Env.insert(run.Env.end(), env.begin(), env.end());
  run.Directory = bulletins;
  BsoTolvaneRun result{RunChild(run), nullptr, ReadWholeFile(bulletins / "Tolvane.Asc")};
  result.Queue = json::parse(result.Result.Out, nullptr, false);
  if (result.Queue.is_discarded()) result.Queue = nullptr;
  return result;
}

BsoTolvaneRun RunTolvaneOnBso(const fs::path& dir, const std::string& own,
                              const std::vector<BsoBase>& bases) {
  std::string lines;
  for (const BsoBase& base : bases) {
    lines += "BSO " + std::to_string(base.Zone) + " " + base.Path.string() + "\r\n";
  }
  return RunTolvaneOnQueues(dir, own, lines, {});
}

BsoTolvaneRun RunTolvaneOnBinkd(const fs::path& dir, const std::string& own,
                                const std::string& binkd_config,
                                const std::vector<std::string>& env) {
  return RunTolvaneOnQueues(dir, own, "BINKD " + binkd_config + "\r\n", env);
}

std::string RowFlavours(const json& destination) {
  std::string letters;
  for (const char* member : {"netmail", "xmail"}) {
    for (const json& letter : destination.value(member, json::array())) {
      letters += letter.get<std::string>();
    }
  }
  if (!destination.value("requests", json::array()).empty()) letters += 'H';
  return letters;
}

std::string PacketFlavours(const json& destination) {
  std::string letters;
  for (const json& item : destination.value("queue", json::array())) {
    const std::string name = item.value("name", "");
    const bool packet = name.size() > 3 && name.compare(name.size() - 2, 2, "ut") == 0 &&
                        name[name.size() - 4] == '.';
    if (item.value("outbound", "") == "bso" && packet && item["flavour"].is_string()) {
      letters += item["flavour"].get<std::string>().front();
    }
  }
  return letters;
}

bool HasBulletinRow(const std::string& plain, const std::string& address,
                    const std::string& cells) {
  // The zone stands right-aligned in three columns, the address in 24.
  const std::size_t colon = address.find(':');
  std::string row(colon < 3 ? 3 - colon : 0, ' ');
  row += address;
  row.resize(24, ' ');
  return plain.find("\r\n" + row + cells + "   ") != std::string::npos;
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
