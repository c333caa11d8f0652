// hakarin-report run as a process on fixture directories.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixed_clock.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "report/page.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ListDir;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

QString ReportExe() {
  const char* exe = std::getenv("HAKARIN_REPORT_EXE");
  return exe ? QString::fromLocal8Bit(exe) : QString();
}

Result RunProgram(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  Result run;
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "hakarin-report did not finish normally: " << p.errorString().toStdString();
    return run;
  }
  run.exitCode = p.exitCode();
  run.out = p.readAllStandardOutput().toStdString();
  run.err = p.readAllStandardError().toStdString();
  return run;
}

// hakarin-report --dir DIR args...
Result Report(const TempDir& dir, QStringList args) {
  args.prepend(QString::fromStdString(dir.path().string()));
  args.prepend(QStringLiteral("--dir"));
  return RunProgram(ReportExe(), args);
}

QJsonObject ParseJson(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return doc.object();
}

std::string Line(const std::string& date, int weekday, const std::string& time, int kind) {
  return "\"" + date + "\"," + std::to_string(weekday) + ",\"" + time + "\"," +
         std::to_string(kind) + "\r\n";
}

// Six records of January 2026: a plain day, a night across midnight and an end before
// its start.
const std::string kSmallLog =
    "6\r\n" + Line("2026/01/25", 1, "08:07:10", 1) + Line("2026/01/25", 1, "17:52:00", 2) +
    Line("2026/01/26", 2, "22:10:00", 1) + Line("2026/01/27", 3, "01:20:00", 2) +
    Line("2026/01/28", 4, "09:00:00", 1) + Line("2026/01/28", 4, "08:30:00", 2);

// n start/end pairs, day by day from 01/01, 08:00 to 17:00.
std::string PairsLog(int n) {
  std::string log = std::to_string(2 * n) + "\r\n";
  for (int i = 0; i < n; ++i) {
    const int day = 1 + i;
    char date[32];
    std::snprintf(date, sizeof date, "2026/01/%02d", day);
    const int weekday = WeekdayOf(2026, 1, day);
    log += Line(date, weekday, "08:00:00", 1) + Line(date, weekday, "17:00:00", 2);
  }
  return log;
}

class ReportToolTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(ReportExe().isEmpty()) << "HAKARIN_REPORT_EXE not set"; }
  TempDir dir_;
};

TEST_F(ReportToolTest, TextLaysOutThePageLikeTheWindow) {
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  const std::string blank = "\n";
  std::string page =
      "2026年01月分  1ページ\n"
      "   ＜開始情報＞          ＜終了情報＞\n"
      "日付   曜日  時間     日付   曜日  時間     経過時間\n"
      "01/25   日   08:07    01/25   日   17:52     09:45\n"
      "01/26   月   22:10    01/27   火   01:20     03:15\n"
      "01/28   水   09:00    01/28   水   08:30     -1:30\n";
  for (int i = 0; i < 7; ++i)
    page += blank;

  const Result one = Report(dir_, {"202601"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out, page);
  EXPECT_EQ(one.err, "");

  // --all ends with the month's total: 09:45 + 03:15 - 00:30.
  const Result all = Report(dir_, {"--all", "202601"});
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_EQ(all.out, page + "\n合計 12:30\n");
}

TEST_F(ReportToolTest, CsvHasOneLinePerFilledRow) {
  // A start without an end, and a date text holding a comma (a hand-edited log).
  WriteBytes(dir_ / "HK202601.dat",
             "4\r\n" + Line("2026/01/25", 1, "08:07:10", 1) + Line("2026/01/25", 1, "17:52:00", 2) +
                 Line("2026/01,26", 2, "09:00:00", 1) + Line("2026/01/27", 3, "10:00:00", 1));
  const Result run = Report(dir_, {"--format", "csv", "202601"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed\r\n"
            "01/25,日,08:07,01/25,日,17:52,09:45\r\n"
            "\"01,26\",月,09:00,,,,\r\n"
            "01/27,火,10:00,,,,\r\n");
}

TEST_F(ReportToolTest, JsonHoldsTheCellsSettingsAndTotal) {
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  WriteBytes(dir_ / "HK.ini", "30,2,3,1\r\n");
  const Result run = Report(dir_, {"--format", "json", "202601"});
  ASSERT_EQ(run.exitCode, 0);
  const QJsonObject root = ParseJson(run.out);
  EXPECT_EQ(root["month"].toString(), "202601");
  const QJsonObject settings = root["settings"].toObject();
  EXPECT_EQ(settings["unitMinutes"].toInt(), 30);
  EXPECT_EQ(settings["startRounding"].toInt(), 2);
  EXPECT_EQ(settings["endRounding"].toInt(), 3);
  EXPECT_EQ(settings["displayMode"].toInt(), 1);
  const QJsonArray pages = root["pages"].toArray();
  ASSERT_EQ(pages.size(), 1);
  const QJsonObject page = pages[0].toObject();
  EXPECT_EQ(page["page"].toInt(), 1);
  EXPECT_EQ(page["startIndex"].toInt(), 1);
  EXPECT_EQ(page["nextIndex"].toInt(), 7);
  EXPECT_FALSE(page["firstPageUsable"].toBool());
  EXPECT_FALSE(page["nextPageUsable"].toBool());
  const QJsonArray rows = page["rows"].toArray();
  ASSERT_EQ(rows.size(), 10);
  // 08:07 rounds up to 08:30 and 17:52 to the nearer 18:00; 22:10 to 22:30, 01:20 to
  // 01:30; 09:00 stays, 08:30 stays.
  EXPECT_EQ(rows[0].toArray(),
            (QJsonArray{"01/25", "日", "08:07", "01/25", "日", "17:52", "09:30"}));
  EXPECT_EQ(rows[1].toArray(),
            (QJsonArray{"01/26", "月", "22:10", "01/27", "火", "01:20", "03:00"}));
  EXPECT_EQ(rows[2].toArray(),
            (QJsonArray{"01/28", "水", "09:00", "01/28", "水", "08:30", "-1:30"}));
  for (int r = 3; r < 10; ++r) {
    EXPECT_EQ(rows[r].toArray(), (QJsonArray{" ", " ", " ", " ", " ", " ", " "})) << r;
  }
  EXPECT_EQ(root["totalMinutes"].toInteger(), 9 * 60 + 30 + 3 * 60 - 30);
}

TEST_F(ReportToolTest, TotalKeepsHoursPastOneHundredAndSigns) {
  // 121 hours shows as 21:00 in its cell, and 30 minutes before the start as -1:30.
  WriteBytes(dir_ / "HK.ini", "1,1,1,1\r\n");
  WriteBytes(dir_ / "HK202601.dat",
             "4\r\n" + Line("2026/01/01", 5, "08:00:00", 1) + Line("2026/01/06", 3, "09:00:00", 2) +
                 Line("2026/01/07", 4, "10:00:00", 1) + Line("2026/01/07", 4, "09:30:00", 2));
  const Result json = Report(dir_, {"--all", "--format", "json", "202601"});
  ASSERT_EQ(json.exitCode, 0);
  EXPECT_EQ(ParseJson(json.out)["totalMinutes"].toInteger(), 121 * 60 - 30);
  const Result text = Report(dir_, {"--all", "202601"});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find(" 21:00\n"), std::string::npos);
  EXPECT_NE(text.out.find(" -1:30\n"), std::string::npos);
  EXPECT_TRUE(text.out.ends_with("\n合計 120:30\n")) << text.out;

  WriteBytes(dir_ / "HK202602.dat",
             "2\r\n" + Line("2026/02/02", 2, "10:00:00", 1) + Line("2026/02/02", 2, "09:30:00", 2));
  EXPECT_TRUE(Report(dir_, {"--all", "202602"}).out.ends_with("\n合計 -00:30\n"));
}

TEST_F(ReportToolTest, PagesFollowTheWalkAndPastTheEndAreBlank) {
  WriteBytes(dir_ / "HK202601.dat", PairsLog(11));
  const auto page = [&](const QString& n) {
    const Result run = Report(dir_, {"--format", "json", "--page", n, "202601"});
    EXPECT_EQ(run.exitCode, 0);
    const QJsonArray pages = ParseJson(run.out)["pages"].toArray();
    EXPECT_EQ(pages.size(), 1);
    return pages[0].toObject();
  };
  const QJsonObject second = page("2");
  EXPECT_EQ(second["page"].toInt(), 2);
  EXPECT_EQ(second["startIndex"].toInt(), 21);
  EXPECT_EQ(second["nextIndex"].toInt(), 23);
  EXPECT_TRUE(second["firstPageUsable"].toBool());
  EXPECT_FALSE(second["nextPageUsable"].toBool());
  EXPECT_EQ(second["rows"].toArray()[0].toArray(),
            (QJsonArray{"01/11", "日", "08:00", "01/11", "日", "17:00", "09:00"}));

  for (const QString n : {"3", "1000000"}) {
    const QJsonObject past = page(n);
    EXPECT_EQ(past["page"].toInt(), n.toInt());
    EXPECT_EQ(past["startIndex"].toInt(), 23);
    EXPECT_EQ(past["nextIndex"].toInt(), 23);
    EXPECT_TRUE(past["firstPageUsable"].toBool());
    EXPECT_FALSE(past["nextPageUsable"].toBool());
    for (const auto row : past["rows"].toArray()) {
      EXPECT_EQ(row.toArray(), (QJsonArray{" ", " ", " ", " ", " ", " ", " "}));
    }
  }

  const Result text = Report(dir_, {"--page", "3", "202601"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.starts_with("2026年01月分  3ページ\n"));
  const Result csv = Report(dir_, {"--page", "3", "--format", "csv", "202601"});
  EXPECT_EQ(csv.out,
            "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed\r\n");

  const Result all = Report(dir_, {"--all", "--format", "json", "202601"});
  EXPECT_EQ(ParseJson(all.out)["pages"].toArray().size(), 2);
}

// A month of use as the recorder writes it: an end first (a period begun the month before),
// two periods on most days, a night across midnight, and a period still running at the end.
void RecordMonth(const std::filesystem::path& dir) {
  FixedClock clock({2026, 1, 1, 0, 30, 5});
  platform::OsFileSystem fs;
  MainModule module(dir, clock, fs);
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  for (int day = 2; day <= 28; ++day) {
    const auto at = [&](int h, int m, EventKind kind) {
      clock.Set({2026, 1, day, h, m, 17});
      ASSERT_TRUE(module.RecordUsageEvent(kind));
    };
    at(8, day % 60, kStart);
    at(12, 7, kEnd);
    if (day % 3 != 0) {
      at(13, 1, kStart);
      at(18, 2 * day, kEnd);
    }
  }
  clock.Set({2026, 1, 29, 23, 40, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  clock.Set({2026, 1, 30, 2, 5, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  clock.Set({2026, 1, 31, 9, 0, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
}

// The pages that BuildPage gives for the log in `dir`, walked from index 1.
std::vector<ReportPage> ExpectedPages(const std::filesystem::path& dir, Settings& settings) {
  platform::SystemClock clock;
  platform::OsFileSystem fs;
  MainModule module(dir, clock, fs);
  const MainModule::MonthLoad loaded = module.LoadMonthForReport("202601");
  EXPECT_EQ(loaded.log, ReadOutcome::kOk);
  EXPECT_TRUE(loaded.settings);
  settings = module.settings;
  std::vector<ReportPage> pages;
  std::int32_t index = 1;
  do {
    pages.push_back(BuildPage(module.loadedLog, settings, index, clock.Now().year));
    index = pages.back().nextIndex;
  } while (pages.back().nextPageUsable);
  return pages;
}

TEST_F(ReportToolTest, RecorderLogsPrintTheSamePagesAsBuildPageInEveryFormat) {
  RecordMonth(dir_.path());
  for (const char* ini : {"15,2,3,1\r\n", "10,1,2,2\r\n", "0,1,1,1\r\n"}) {
    SCOPED_TRACE(ini);
    WriteBytes(dir_ / "HK.ini", ini);
    Settings settings;
    const std::vector<ReportPage> expected = ExpectedPages(dir_.path(), settings);
    ASSERT_GE(expected.size(), 3u);

    const Result json = Report(dir_, {"--all", "--format", "json", "202601"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject root = ParseJson(json.out);
    const QJsonArray pages = root["pages"].toArray();
    ASSERT_EQ(pages.size(), static_cast<qsizetype>(expected.size()));
    std::int64_t total = 0;
    std::string csv =
        "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed\r\n";
    std::int32_t startIndex = 1;
    for (qsizetype k = 0; k < pages.size(); ++k) {
      const ReportPage& want = expected[static_cast<std::size_t>(k)];
      const QJsonObject page = pages[k].toObject();
      EXPECT_EQ(page["page"].toInt(), k + 1);
      EXPECT_EQ(page["startIndex"].toInt(), startIndex);
      EXPECT_EQ(page["nextIndex"].toInt(), want.nextIndex);
      EXPECT_EQ(page["firstPageUsable"].toBool(), want.firstPageUsable);
      EXPECT_EQ(page["nextPageUsable"].toBool(), want.nextPageUsable);
      startIndex = want.nextIndex;
      const QJsonArray rows = page["rows"].toArray();
      ASSERT_EQ(rows.size(), kPageRows);
      for (int r = 0; r < kPageRows; ++r) {
        const ReportRow& cells = want.cells[static_cast<std::size_t>(r)];
        QJsonArray wantRow;
        std::string csvLine;
        bool filled = false;
        for (int c = 0; c < kPageColumns; ++c) {
          const std::string& cell = cells[static_cast<std::size_t>(c)];
          wantRow.append(QString::fromStdString(cell));
          csvLine += (c ? "," : "") + (cell == " " ? std::string() : cell);
          filled = filled || cell != " ";
        }
        EXPECT_EQ(rows[r].toArray(), wantRow) << "page " << k + 1 << " row " << r;
        if (filled)
          csv += csvLine + "\r\n";
        total += want.elapsedMinutes[static_cast<std::size_t>(r)].value_or(0);
      }
    }
    EXPECT_EQ(root["totalMinutes"].toInteger(), total);
    EXPECT_EQ(root["settings"].toObject()["displayMode"].toInt(), settings.displayMode);

    EXPECT_EQ(Report(dir_, {"--all", "--format", "csv", "202601"}).out, csv);

    const Result text = Report(dir_, {"--all", "202601"});
    const std::int64_t magnitude = total < 0 ? -total : total;
    char totalLine[64];
    std::snprintf(totalLine, sizeof totalLine, "\n合計 %s%02lld:%02lld\n", total < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
    EXPECT_TRUE(text.out.ends_with(totalLine)) << text.out;
    // Every page: a header line, two title lines and ten rows.
    std::size_t lines = 0;
    for (char ch : text.out)
      lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, expected.size() * 14 + 1);
  }
}

TEST_F(ReportToolTest, DamagedLogsStillGiveAReport) {
  // More slots declared than lines, bytes that are not UTF-8, texts shorter than the cuts,
  // a weekday and a kind out of range.
  WriteBytes(dir_ / "HK202601.dat", "9\r\n" + Line("2026/\x93\xfa\x96\x7b/1", 1, "0\xe6", 1) +
                                        Line("2026", 9, "", 5) + "garbage\r\n");
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    const Result run = Report(dir_, {"--all", "--format", format, "202601"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.out.empty());
  }
  const QJsonObject root = ParseJson(Report(dir_, {"--format", "json", "202601"}).out);
  const QJsonArray row = root["pages"].toArray()[0].toObject()["rows"].toArray()[0].toArray();
  ASSERT_EQ(row.size(), 7);
  EXPECT_EQ(row[1].toString(), "日");
  EXPECT_EQ(row[3].toString(), "");  // the end date cut of "2026" holds nothing
}

TEST_F(ReportToolTest, ExitStatusesAndMessages) {
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  WriteBytes(dir_ / "HK.ini", "15,1,1,1\r\n");
  const std::string before = ListDir(dir_.path());
  const struct {
    QStringList args;
    int exitCode;
    const char* errPart;
  } cases[] = {
      {{"202602"}, 1, "該当データがありません。"},
      // Not six digits: never a file name, even where its first six digits would name one.
      {{"2026011"}, 2, "YYYYMM"},
      {{"20261"}, 2, "YYYYMM"},
      {{"2026-1"}, 2, "YYYYMM"},
      {{"abcdef"}, 2, "YYYYMM"},
      {{"../HK1"}, 2, "YYYYMM"},
      {{"２０２６０１"}, 2, "YYYYMM"},
      {{"202601", "202602"}, 2, "1つだけ"},
      {{"--page", "0", "202601"}, 2, "--page"},
      {{"--page", "-1", "202601"}, 2, "--page"},
      {{"--page", "x", "202601"}, 2, "--page"},
      {{"--page", "2", "--all", "202601"}, 2, "--all"},
      {{"--format", "xml", "202601"}, 2, "xml"},
      {{"--bogus", "202601"}, 2, "--bogus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result run = Report(dir_, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  EXPECT_EQ(Report(dir_, {"202602"}).err, "該当データがありません。\n");
  EXPECT_EQ(ListDir(dir_.path()), before);

  // A directory without the log: nothing is created there, not even the settings file.
  TempDir empty;
  EXPECT_EQ(Report(empty, {"202601"}).exitCode, 1);
  EXPECT_EQ(ListDir(empty.path()), "");
  EXPECT_EQ(Report(empty, {"--page", "0"}).exitCode, 2);
}

TEST_F(ReportToolTest, DefaultsAreTheProgramDirectoryAndTheCurrentMonth) {
  // A copy of the program in the fixture directory, with a log of the current month and
  // no settings file.
  const std::filesystem::path exe = dir_ / "hakarin-report";
  std::filesystem::copy_file(ReportExe().toStdString(), exe);
  const std::string today = FormatDate(platform::SystemClock().Now());
  const std::string month = today.substr(0, 4) + today.substr(5, 2);
  WriteBytes(dir_ / ("HK" + month + ".dat"),
             "2\r\n" + Line(today, 1, "08:00:00", 1) + Line(today, 1, "09:07:00", 2));
  const Result run = RunProgram(QString::fromStdString(exe.string()), {"--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const QJsonObject root = ParseJson(run.out);
  EXPECT_EQ(root["month"].toString().toStdString(), month);
  EXPECT_EQ(root["totalMinutes"].toInteger(), 60);
  // The settings file was missing: the defaults were written, as the window does.
  EXPECT_EQ(ReadBytes(dir_ / "HK.ini"), "15,1,1,1\r\n");
}

}  // namespace
}  // namespace hakarin
