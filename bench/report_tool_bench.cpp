// The whole `hakarin-report --all` computation: load the log and the settings, walk every
// page, format the output. Only the process start is left out.
#include <benchmark/benchmark.h>

#include "bench/bench_month.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "tools/report_cli.h"

namespace hakarin::bench {
namespace {

void BM_WholeReportAll(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(month.dir(), clock, fs);
  report_tool::Request request;
  request.month = kMonth;
  request.all = true;
  request.format = static_cast<report_tool::Format>(state.range(2));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const report_tool::Outcome outcome = report_tool::RunReport(module, request, kYear);
    bytes = outcome.out.size();
    benchmark::DoNotOptimize(outcome.out.data());
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WholeReportAll)
    ->ArgsProduct({{100, 10'000, 100'000},
                   {kEveryRecord, kFirstAndLastOfDate},
                   {static_cast<int>(report_tool::Format::kText),
                    static_cast<int>(report_tool::Format::kCsv),
                    static_cast<int>(report_tool::Format::kJson)}})
    ->ArgNames({"records", "mode", "format"});

}  // namespace
}  // namespace hakarin::bench
