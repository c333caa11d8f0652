// The whole `hakarin-report --all` computation: load the log and the settings, walk every
// page, format the output. Only the process start is left out; the output goes to a
// buffered stream that counts its bytes and keeps none, as a pipe or a file would.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

#include "bench/bench_month.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "tools/report_cli.h"

namespace hakarin::bench {

LoadedLog LoadMonth(const BenchMonth& month, Settings& settings);  // report_bench.cpp

namespace {

// A stream buffer of the size of stdio's that drops what fills it, counting the bytes.
class CountingBuffer : public std::streambuf {
 public:
  CountingBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
  std::size_t bytes() const { return dropped_ + static_cast<std::size_t>(pptr() - pbase()); }

 protected:
  int_type overflow(int_type c) override {
    dropped_ += static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  char buffer_[8192];
  std::size_t dropped_ = 0;
};

const std::vector<std::int64_t> kFormats = {static_cast<int>(report_tool::Format::kText),
                                            static_cast<int>(report_tool::Format::kCsv),
                                            static_cast<int>(report_tool::Format::kJson)};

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
    CountingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    benchmark::DoNotOptimize(report_tool::RunReport(module, request, kYear, out, err));
    bytes = buffer.bytes();
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WholeReportAll)
    ->ArgsProduct({{std::begin(kMonthSizes), std::end(kMonthSizes)},
                   {kEveryRecord, kFirstAndLastOfDate},
                   kFormats})
    ->ArgNames({"records", "mode", "format"});

// `hakarin-report --days` (text) and `--format svg`: the whole month as well.
void BM_WholeMonthSummary(benchmark::State& state) {
  const BenchMonth month(static_cast<int>(state.range(0)), kEveryRecord);
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(month.dir(), clock, fs);
  report_tool::Request request;
  request.month = kMonth;
  request.days = state.range(1) == 0;
  request.format = request.days ? report_tool::Format::kText : report_tool::Format::kSvg;
  for (auto _ : state) {
    CountingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    benchmark::DoNotOptimize(report_tool::RunReport(module, request, kYear, out, err));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WholeMonthSummary)
    ->ArgsProduct({{std::begin(kMonthSizes), std::end(kMonthSizes)}, {0, 1}})
    ->ArgNames({"records", "svg"});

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
    CountingBuffer buffer;
    std::ostream out(&buffer);
    const std::unique_ptr<report_tool::OutputWriter> writer =
        report_tool::MakePagesWriter(out, format, kMonth, settings, true);
    for (const auto& page : pages)
      writer->Add(page);
    writer->Finish();
    benchmark::DoNotOptimize(buffer.bytes());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pages.size()));
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_WriteAllPages)
    ->ArgsProduct({{std::begin(kMonthSizes), std::end(kMonthSizes)}, kFormats})
    ->ArgNames({"records", "format"});

}  // namespace
}  // namespace hakarin::bench
