// The whole `hakarin-report --all` computation: load the log and the settings, walk every
// page, format the output. Only the process start is left out.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_month.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "tools/report_cli.h"

namespace hakarin::bench {

LoadedLog LoadMonth(const BenchMonth& month, Settings& settings);  // report_bench.cpp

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
    ->ArgsProduct({{std::begin(kMonthSizes), std::end(kMonthSizes)},
                   {kEveryRecord, kFirstAndLastOfDate},
                   {static_cast<int>(report_tool::Format::kText),
                    static_cast<int>(report_tool::Format::kCsv),
                    static_cast<int>(report_tool::Format::kJson)}})
    ->ArgNames({"records", "mode", "format"});

// The formatting alone: the pages of the month, built once, written in one format.
void BM_WriteAllPages(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), kEveryRecord);
  Settings settings;
  const LoadedLog log = LoadMonth(month, settings);
  std::vector<report_tool::NumberedPage> pages;
  report_tool::WalkPages(
      log, settings, kYear, 1, true,
      [&pages](const report_tool::NumberedPage& page) { pages.push_back(page); });
  const auto format = static_cast<report_tool::Format>(state.range(1));
  for (auto _ : state) {
    report_tool::ReportWriter writer(format, kMonth, settings, true);
    writer.ReservePages(static_cast<std::int64_t>(pages.size()));
    for (const auto& page : pages)
      writer.Add(page);
    benchmark::DoNotOptimize(writer.Finish());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pages.size()));
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_WriteAllPages)
    ->ArgsProduct({{std::begin(kMonthSizes), std::end(kMonthSizes)},
                   {static_cast<int>(report_tool::Format::kText),
                    static_cast<int>(report_tool::Format::kCsv),
                    static_cast<int>(report_tool::Format::kJson)}})
    ->ArgNames({"records", "format"});

}  // namespace
}  // namespace hakarin::bench
