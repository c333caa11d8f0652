// Fuzz target: the report's page walk and elapsed time on arbitrary logs and settings, read
// through the real readers. The input is the settings file's line, a line with the
// current year, then the log:
//
//   30,2,3,1\n
//   2026\n
//   2\r\n"2026/03/01",1,"08:59:12",1\r\n"2026/03/01",1,"18:03:40",2\r\n
//
// Building pages reads without writing; walking them page by page always moves on and
// ends; every elapsed-time cell is an "hh:mm" text of five characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/main_module.h"
#include "report/elapsed_time.h"
#include "report/page.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_file_system.h"
#include "tests/support/fixed_clock.h"

namespace {

const std::filesystem::path kDir = "/hakarin";

// Takes the text up to the next LF (included) off the front of `rest`.
std::string_view TakeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::size_t n = end == std::string_view::npos ? rest.size() : end + 1;
  const std::string_view line = rest.substr(0, n);
  rest.remove_prefix(n);
  return line;
}

// A year the system clock can give, 1 to 9999, from the digits of a line.
int YearOf(std::string_view line) {
  int v = 0;
  bool any = false;
  for (char c : line) {
    if (c >= '0' && c <= '9') {
      v = (v * 10 + (c - '0')) % 10000;
      any = true;
    }
  }
  return any && v > 0 ? v : 2026;
}

void CheckElapsedText(const std::string& text) {
  FUZZ_CHECK(text.size() == 5 && text[2] == ':');
}

void CheckPage(const hakarin::ReportPage& page) {
  for (std::size_t r = 0; r < page.cells.size(); ++r) {
    const std::string& elapsed = page.cells[r][hakarin::kColElapsed];
    FUZZ_CHECK(page.elapsedMinutes[r].has_value() == (elapsed != hakarin::kBlankCell));
    if (page.elapsedMinutes[r]) {
      CheckElapsedText(elapsed);
      FUZZ_CHECK(elapsed == hakarin::ElapsedText(*page.elapsedMinutes[r]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view settingsLine = TakeLine(rest);
  const int year = YearOf(TakeLine(rest));

  hakarin::fuzz::MemoryFileSystem fs;
  fs.files[kDir / "HK.ini"] = std::string(settingsLine);
  fs.files[kDir / "HK202603.dat"] = std::string(rest);
  hakarin::FixedClock clock({2026, 3, 15, 12, 34, 56});
  hakarin::MainModule module(kDir, clock, fs);

  // As the report loads a month: the month's log, then the settings.
  const hakarin::MainModule::MonthLoad loaded = module.LoadMonthForReport("202603");
  FUZZ_CHECK(loaded.outcome == hakarin::ReadOutcome::kOk && loaded.settingsStatus.ok());
  FUZZ_CHECK(fs.changes == 0);

  const hakarin::LoadedLog& log = loaded.log;
  const hakarin::Settings& settings = loaded.settings;

  // Page by page, as the next-page button walks them.
  std::int32_t index = 1;
  std::int64_t pages = 0;
  for (;;) {
    const hakarin::ReportPage page = hakarin::BuildPage(log, settings, index, year);
    CheckPage(page);
    FUZZ_CHECK(page.firstPageUsable == (index != 1));
    if (!page.nextPageUsable)
      break;
    FUZZ_CHECK(page.nextIndex > index);
    index = page.nextIndex;
    FUZZ_CHECK(++pages <= std::int64_t{log.recordCount});
  }
  // Start indexes that the buttons never give.
  for (const std::int32_t start :
       {0, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
        log.recordCount,
        static_cast<std::int32_t>(std::min<std::int64_t>(
            std::int64_t{log.recordCount} + 1, std::numeric_limits<std::int32_t>::max()))}) {
    CheckPage(hakarin::BuildPage(log, settings, start, year));
  }

  // Elapsed time straight from the stored texts of neighbouring records.
  const std::int64_t pairs = std::min<std::int64_t>(log.FilledSlots() - 1, 64);
  for (std::int64_t i = 1; i <= pairs; ++i) {
    const hakarin::LogRecord a = log.Slot(i);
    const hakarin::LogRecord b = log.Slot(i + 1);
    CheckElapsedText(hakarin::ElapsedTime(a.date, a.time, b.date, b.time, settings, year));
  }
  FUZZ_CHECK(fs.changes == 0);
  return 0;
}
