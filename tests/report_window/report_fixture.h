// Test support for the report window: a program directory with monthly logs and a
// settings file written as the recorder and the options dialog write them, the shared
// state on it at a fixed instant, and the window's cells as text.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "tests/support/fixed_clock.h"
#include "core/log_file.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "report/formjoho.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/tray_fixture.h"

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

// The ten rows of the window as "c1|c2|...|c7".
inline std::vector<std::string> Rows(const FormJoho& form) {
  std::vector<std::string> out;
  for (int r = 0; r < kPageRows; ++r) {
    std::string line;
    for (int c = 0; c < kPageColumns; ++c)
      line += (c ? "|" : "") + form.cell(r, c)->text().toStdString();
    out.push_back(line);
  }
  return out;
}

class ReportFixture : public ::testing::Test, protected WithApp {
 protected:
  ~ReportFixture() override {
    delete form.data();
    Settle();
  }

  std::filesystem::path LogPath(const std::string& yearMonth) const {
    return dir / ("HK" + yearMonth + ".dat");
  }
  void WriteLog(const std::string& yearMonth, const std::vector<LogRecord>& records) {
    WriteBytes(LogPath(yearMonth), LogBytes(static_cast<std::int32_t>(records.size()), records));
  }
  std::filesystem::path SettingsPath() const { return dir / "HK.ini"; }
  void WriteSettings(const std::string& line) { WriteBytes(SettingsPath(), line + "\r\n"); }

  // Opens the report window as the tray program does; its boxes answer through `boxes`.
  FormJoho& Open() {
    form = new FormJoho(module, nullptr, boxes.Function());
    return *form;
  }
  // Types the two boxes' texts over what they held.
  void Type(const QString& year, const QString& month) {
    TypeInto(*form->combnen(), year);
    TypeInto(*form->combtuki(), month);
  }
  static void TypeInto(QComboBox& box, const QString& text) {
    box.lineEdit()->selectAll();
    box.lineEdit()->del();
    for (const QChar c : text) {
      // Keys for ASCII characters; others arrive as an input method commits them.
      if (c.unicode() < 0x80) {
        QTest::keyClick(box.lineEdit(), c.toLatin1());
      } else {
        box.lineEdit()->insert(QString(c));
      }
    }
  }

  TempDir dir;
  FixedClock clock{{2026, 1, 20, 12, 0, 0}};
  platform::OsFileSystem fs;
  MainModule module{dir.path(), clock, fs};
  ScriptedBoxes boxes;
  QPointer<FormJoho> form;
};

}  // namespace hakarin::test
