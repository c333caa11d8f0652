// The record store and the page walk on a real month (300 records), then on months of
// 10,000, 100,000 and 1,000,000 records to show how the cost grows.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "bench/bench_month.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "report/page.h"

namespace hakarin::bench {

// The month's log and settings, loaded as the report loads them (also used by the
// benchmarks of the command-line report).
LoadedLog LoadMonth(const BenchMonth& month, Settings& settings) {
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(month.dir(), clock, fs);
  MainModule::MonthLoad loaded = module.LoadMonthForReport(kMonth);  // always there
  settings = loaded.settings;
  return std::move(loaded.log);
}

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : kMonthSizes) {
    b->Arg(n);
  }
}

// With a fit of the times to a linear cost.
void LinearSizes(benchmark::internal::Benchmark* b) {
  Sizes(b);
  b->Complexity(benchmark::oN);
}

void SizesAndModes(benchmark::internal::Benchmark* b) {
  for (int mode : {kEveryRecord, kFirstAndLastOfDate}) {
    for (int n : kMonthSizes) {
      b->Args({n, mode});
    }
  }
  b->ArgNames({"records", "mode"});
}

// The baseline: the bytes of the log file read into memory, nothing more.
void BM_ReadLogBytes(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), kEveryRecord);
  platform::OsFileSystem fs;
  std::string bytes;
  for (auto _ : state) {
    fs.ReadAll(month.logPath(), bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadLogBytes)->Apply(LinearSizes);

// The month's log and the settings, loaded as the report loads them before every page.
void BM_LoadMonthForReport(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), kEveryRecord);
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(month.dir(), clock, fs);
  for (auto _ : state) {
    const MainModule::MonthLoad loaded = module.LoadMonthForReport(kMonth);
    benchmark::DoNotOptimize(loaded.outcome);
    benchmark::DoNotOptimize(loaded.log.kinds.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadMonthForReport)->Apply(LinearSizes);

// One page at the start of the month: its cost does not depend on the log's size.
void BM_BuildFirstPage(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), kEveryRecord);
  Settings settings;
  const LoadedLog log = LoadMonth(month, settings);
  for (auto _ : state)
    benchmark::DoNotOptimize(BuildPage(log, settings, 1, kYear));
}
BENCHMARK(BM_BuildFirstPage)->Apply(Sizes);

// Every page of the month, each beginning at the next index of the one before.
void BM_BuildAllPages(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Settings settings;
  const LoadedLog log = LoadMonth(month, settings);
  std::int64_t pages = 0;
  for (auto _ : state) {
    std::int32_t index = 1;
    for (bool more = true; more; ++pages) {
      const ReportPage page = BuildPage(log, settings, index, kYear);
      benchmark::DoNotOptimize(page.cells.data());
      index = page.nextIndex;
      more = page.nextPageUsable;
    }
  }
  state.counters["pages"] =
      benchmark::Counter(static_cast<double>(pages) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAllPages)->Apply(SizesAndModes);

}  // namespace
}  // namespace hakarin::bench
