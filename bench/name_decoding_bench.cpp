// The per-entry work of a scan: the listing's name filter for every host name of a
// directory, and the decoding of each name that passes it.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_tables.h"
#include "dbridge/names.h"
#include "dos/find.h"

namespace tolvane::bench {
namespace {

// What the listing does with every host name before any status is read, in its order:
// the match against "?-*.*", then for the names that pass the 8.3 test and the
// upper-cased copy.
void BM_ListingNameFilter(benchmark::State& state) {
  const std::vector<std::string_view> names = OutboundHostNames();
  const DosMask mask = MakeDosMask("?-*.*");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    for (const std::string_view host_name : names) {
      const bool shown = MatchesDosMask(mask, host_name) && IsDosName(host_name);
      if (shown) {
        Text255 upper;
        for (const char c : host_name)
          upper.Append(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
        benchmark::DoNotOptimize(upper);
      }
      benchmark::DoNotOptimize(shown);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_ListingNameFilter);

// DecodeOutboundName on names the listing shows: node and point forms of every flavour,
// and names it passes over.
void BM_DecodeOutboundName(benchmark::State& state) {
  std::vector<NameDecodingState> states;
  for (const std::string_view name : {"N-00Q01R.00A", "H-POINT.01A", "C-00206Y.52V", "I-0034OU.3Q3",
                                      "A-00108D.3YJ", "X-00Q01R.00A", "N-SHORT.PKT", "H-00Q01R0"}) {
    states.emplace_back().FoundEntry.Name = name;
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the timing loop
    for (NameDecodingState& decoding : states) {
      DecodeOutboundName(decoding, kOwnAddress);
      benchmark::DoNotOptimize(decoding.DecodedAddress);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(states.size()));
}
BENCHMARK(BM_DecodeOutboundName);

}  // namespace
}  // namespace tolvane::bench
