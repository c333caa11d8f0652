// Test support for the windows' handlers: a program directory with monthly logs and a
// settings file written as the recorder and the options dialog write them, the shared
// state on it at a fixed instant, and boxes answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log_file.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "report/page.h"
#include "tests/forms/fake_window.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/temp_dir.h"

namespace hakarin::test {

// A record of `year`/`month` on `day` at `hhmm` with its true weekday.
inline LogRecord At(int year, int month, int day, const std::string& hhmm, EventKind kind) {
  return {FormatDate({year, month, day}), static_cast<std::int16_t>(WeekdayOf(year, month, day)),
          hhmm + ":00", kind};
}

// The bytes of a monthly log declaring `count` records and holding `records`.
inline std::string LogBytes(std::int32_t count, const std::vector<LogRecord>& records) {
  std::string bytes = std::to_string(count) + "\r\n";
  for (const LogRecord& r : records)
    bytes += LogFile::FormatRecordLine(r.date, r.weekday, r.time, r.kind);
  return bytes;
}

// `n` start/end pairs of January 2026 on the days 5, 6, ... from `start` to `end`.
inline std::vector<LogRecord> JanuaryPairs(int n, const std::string& start = "08:00",
                                           const std::string& end = "17:00") {
  std::vector<LogRecord> records;
  for (int i = 0; i < n; ++i) {
    records.push_back(At(2026, 1, 5 + i, start, kStart));
    records.push_back(At(2026, 1, 5 + i, end, kEnd));
  }
  return records;
}

// The row a pair of January 2026 on `day` shows: "mm/dd|曜|hh:mm|mm/dd|曜|hh:mm|elapsed".
inline std::string JanuaryRow(int day, const std::string& start, const std::string& end,
                              const std::string& elapsed) {
  const std::string mmdd = FormatDate({2026, 1, day}).substr(5);
  const std::string kanji(WeekdayText(WeekdayOf(2026, 1, day)));
  return mmdd + "|" + kanji + "|" + start + "|" + mmdd + "|" + kanji + "|" + end + "|" + elapsed;
}

inline const std::string kBlankRow = " | | | | | | ";

// The rows given, then blank rows up to ten.
inline std::vector<std::string> Page(std::vector<std::string> rows) {
  while (rows.size() < kPageRows)
    rows.push_back(kBlankRow);
  return rows;
}

// The kinds of the records in the month's log, in file order (empty when there is none).
inline std::vector<int> RecordedKinds(const std::filesystem::path& log) {
  std::vector<int> kinds;
  const std::string text = ReadBytes(log);
  std::size_t pos = text.find("\r\n");  // after the count line
  while (pos != std::string::npos && pos + 2 < text.size()) {
    const std::size_t end = text.find("\r\n", pos + 2);
    const std::string line = text.substr(pos + 2, end - pos - 2);
    kinds.push_back(std::stoi(line.substr(line.rfind(',') + 1)));
    pos = end;
  }
  return kinds;
}

template <typename Files = platform::OsFileSystem>
class FormTestOn : public ::testing::Test {
 protected:
  std::filesystem::path LogPath(const std::string& yearMonth) const {
    return dir / ("HK" + yearMonth + ".dat");
  }
  void WriteLog(const std::string& yearMonth, const std::vector<LogRecord>& records) {
    WriteBytes(LogPath(yearMonth), LogBytes(static_cast<std::int32_t>(records.size()), records));
  }
  std::filesystem::path SettingsPath() const { return dir / "HK.ini"; }
  void WriteSettings(const std::string& line) { WriteBytes(SettingsPath(), line + "\r\n"); }

  // Opens the window `name` as the tray window does: made, given its handlers, loaded.
  FakeWindow& Open(std::string_view name) {
    opened = test::Open(name, module, boxes);
    return *opened.window;
  }
  template <typename F>
  F& Form() {
    return *static_cast<F*>(opened.form.get());
  }

  TempDir dir;
  FixedClock clock{{2026, 1, 20, 12, 0, 0}};
  Files fs;
  MainModule module{dir.path(), clock, fs};
  ScriptedBoxes boxes;
  OpenWindow opened;
};

using FormTest = FormTestOn<>;

}  // namespace hakarin::test
