// Both bulletins for a full table of 511 rows: building their text, and the whole
// WriteReports onto the in-memory file system (temporary files, then the renames).
#include <benchmark/benchmark.h>

#include "app/platform.h"
#include "bench_tables.h"
#include "dos/desqview.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/terminal.h"
#include "format/bulletin.h"
#include "screen/console.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "terminal/display.h"

namespace tolvane::bench {
namespace {

const LocalDateTime kRunTime{1991, 1, 5, 6, 13, 45, 10};

void BM_BuildReports(benchmark::State& state) {
  const QueueTable queue = MergedFullTable();
  FixedClock clock(kRunTime);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    const ReportTexts reports = BuildReports(queue, kOwnAddress, clock);
    benchmark::DoNotOptimize(reports.Plain.data());
    benchmark::DoNotOptimize(reports.Ansi.data());
  }
  const ReportTexts reports = BuildReports(queue, kOwnAddress, clock);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(reports.Plain.size() + reports.Ansi.size()));
}
BENCHMARK(BM_BuildReports);

void BM_WriteReportsToMemory(benchmark::State& state) {
  const QueueTable queue = MergedFullTable();
  Configuration config;
  config.OwnAddress = kOwnAddress;
  config.OutDir = "C:\\BBS";
  MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_C", "/dos");
  MemoryHostFs fs("/dos");
  fs.AddDirectory("/dos/BBS");
  FixedClock clock(kRunTime);
  RecordedTerminal terminal;
  AbsentDesqview desqview;
  RecordedDisplay display;
  const Platform platform{env, fs, clock, terminal, desqview, display};
  Console console;
  ConsoleStart(console, terminal, clock);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    WriteReports(queue, config, console, platform);
  }
  benchmark::DoNotOptimize(fs.Find("/dos/BBS/Tolvane.Ans"));
}
BENCHMARK(BM_WriteReportsToMemory);

}  // namespace
}  // namespace tolvane::bench
