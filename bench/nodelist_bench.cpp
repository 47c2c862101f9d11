// The nodelist read for a large queue: a list of 40,000 lines (four zones of a hundred nets
// of a hundred nodes) and 10,000 wanted destinations, a quarter of them points, a tenth
// not listed. On the in-memory disk: what is timed is the parsing and the matching.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nodelist/read_nodelists.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "support/recorded_read_status.h"

namespace tolvane::bench {
namespace {

constexpr int kZones = 4;
constexpr int kNets = 100;
constexpr int kNodes = 99;

std::string LargeNodelist() {
  std::string list = ";A Benchmark Nodelist -- Day number 003 : 00000\r\n";
  for (int zone = 1; zone <= kZones; ++zone) {
    list +=
        "Zone," + std::to_string(zone) + ",Zone_Coordinator,Somewhere,Zed,-Unpublished-,300,CM\r\n";
    for (int net = 100; net < 100 + kNets; ++net) {
      list +=
          "Host," + std::to_string(net) + ",Net_Host,A_City,Host_Sysop,-Unpublished-,300,CM\r\n";
      for (int node = 1; node <= kNodes; ++node) {
        list += (node % 10 == 0 ? "Pvt," : ",") + std::to_string(node) +
                ",A_Bulletin_Board_System,Some_City_Somewhere,First_Last,-Unpublished-,300,"
                "CM,XA,IBN,INA:bbs.example.org\r\n";
      }
    }
  }
  return list;
}

std::vector<FtnAddress> Wanted() {
  std::vector<FtnAddress> wanted;
  for (int i = 0; wanted.size() < 10000; ++i) {
    const auto zone = static_cast<std::uint16_t>(1 + i % (kZones + 1));  // zone 5 is unlisted
    const auto net = static_cast<std::uint16_t>(100 + (i / 5) % kNets);
    const auto node = static_cast<std::uint16_t>(1 + (i * 7) % kNodes);
    wanted.push_back({zone, net, node, static_cast<std::uint16_t>(i % 4 == 0 ? 1 + i % 9 : 0)});
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return wanted;
}

void BM_ReadNodelistForALargeQueue(benchmark::State& state) {
  MemoryEnvironment env;
  MemoryHostFs fs("/bbs");
  fs.AddFile("/bbs/nodelist/NODELIST.003", LargeNodelist());
  FixedClock clock;
  RecordedTerminal terminal;
  const Host host{env, fs, clock, terminal};
  const std::vector<FtnAddress> wanted = Wanted();
  std::size_t found = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    RecordedReadStatus status;
    const NodelistResult result =
        ReadNodelists({"NODELIST\\NODELIST", "", 1}, wanted, status, host);
    found = static_cast<std::size_t>(
        std::count_if(result.Nodes.begin(), result.Nodes.end(), [](const auto& n) { return n; }));
    benchmark::DoNotOptimize(found);
  }
  state.counters["wanted"] = static_cast<double>(wanted.size());
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_ReadNodelistForALargeQueue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvane::bench
