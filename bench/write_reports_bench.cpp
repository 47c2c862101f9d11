// Both bulletins for a full table of 511 rows: formatting their text, and the job's whole
// writing of the outputs onto the in-memory file system (temporary files, then the renames).
#include <benchmark/benchmark.h>

#include "app/platform.h"
#include "bench_tables.h"
#include "dos/desqview.h"
#include "format/bulletin.h"
#include "job/job.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "support/queue_view.h"
#include "terminal/display.h"

namespace tolvane::bench {
namespace {

const LocalDateTime kRunTime{1991, 1, 5, 6, 13, 45, 10};

void BM_FormatBulletins(benchmark::State& state) {
  const QueueView view = testing::TableView(MergedFullTable(), kOwnAddress);
  FixedClock clock(kRunTime);
  std::size_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    testing::StringSink plain;
    testing::StringSink ansi;
    WriteBulletin(view, BulletinStyle::kPlain, clock, plain);
    WriteBulletin(view, BulletinStyle::kAnsi, clock, ansi);
    benchmark::DoNotOptimize(plain.Text.data());
    benchmark::DoNotOptimize(ansi.Text.data());
    bytes = plain.Text.size() + ansi.Text.size();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FormatBulletins);

void BM_WriteOutputsToMemory(benchmark::State& state) {
  const QueueView view = testing::TableView(MergedFullTable(), kOwnAddress);
  JobState job;
  job.Config.OwnAddress = kOwnAddress;
  job.Config.OutDir = "C:\\BBS";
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
    WriteOutputs(view, job, {}, console, platform);
  }
  benchmark::DoNotOptimize(fs.Find("/dos/BBS/Tolvane.Ans"));
}
BENCHMARK(BM_WriteOutputsToMemory);

}  // namespace
}  // namespace tolvane::bench
