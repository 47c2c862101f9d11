// The sort and merge of a full table (511 entries) in the order that costs the sort most.
#include <benchmark/benchmark.h>

#include "bench_tables.h"
#include "dbridge/sort_merge.h"

namespace tolvane::bench {
namespace {

// Argument: files per destination (1: 511 distinct addresses, nothing to fold).
void BM_SortAndMergeFullTable(benchmark::State& state) {
  const QueueTable worst = WorstOrderFullTable(static_cast<int>(state.range(0)));
  QueueTable queue;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    queue = worst;
    SortQueueTable(queue);
    MergeQueueTable(queue);
    benchmark::DoNotOptimize(queue.EntryCount);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SortAndMergeFullTable)->ArgName("files_per_destination")->Arg(1)->Arg(3);

// The copy of the table that each iteration above starts with, to take off its time.
void BM_CopyFullTable(benchmark::State& state) {
  const QueueTable worst = WorstOrderFullTable(1);
  QueueTable queue;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    queue = worst;
    benchmark::DoNotOptimize(queue);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFullTable);

}  // namespace
}  // namespace tolvane::bench
