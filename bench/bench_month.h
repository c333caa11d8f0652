// A month's log of a given size in a temporary program directory, for the benchmarks.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/log_file.h"
#include "tests/support/temp_dir.h"

namespace hakarin::bench {

inline constexpr const char* kMonth = "202601";
inline constexpr int kYear = 2026;

// Records of the months measured: a real month first (a few hundred records), then the
// sizes that only show that the cost grows linearly.
inline constexpr int kMonthSizes[] = {300, 10'000, 100'000, 1'000'000};

// `records` records of January 2026 as the recorder writes them: start and end by turns,
// spread evenly over days 1 to 28, in time order within each day.
inline std::string MonthLogBytes(int records) {
  std::string bytes = std::to_string(records) + "\r\n";
  bytes.reserve(static_cast<std::size_t>(records) * 29 + 16);
  const int perDay = (records + 27) / 28;
  for (int i = 0; i < records; ++i) {
    const int day = 1 + i / perDay;
    const int secondOfDay = static_cast<int>((i % perDay) * (86399LL / perDay));
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", kYear, 1, day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    bytes += LogFile::FormatRecordLine(date, static_cast<std::int16_t>(WeekdayOf(kYear, 1, day)),
                                       time, i % 2 == 0 ? kStart : kEnd);
  }
  return bytes;
}

// A program directory holding the month's log and a settings file.
class BenchMonth {
 public:
  BenchMonth(int records, int displayMode) {
    test::WriteBytes(dir_ / (std::string("HK") + kMonth + ".dat"), MonthLogBytes(records));
    test::WriteBytes(dir_ / "HK.ini", "15,2,3," + std::to_string(displayMode) + "\r\n");
  }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path logPath() const { return dir_ / (std::string("HK") + kMonth + ".dat"); }

 private:
  test::TempDir dir_;
};

}  // namespace hakarin::bench
