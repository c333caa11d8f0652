// hakarin-report run as a process on fixture directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/main_module.h"
#include "platform/os.h"
#include "report/page.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/report_process.h"

namespace hakarin {
namespace {

using nlohmann::json;
using test::ListDir;
using test::ParseJson;
using test::ProgramRun;
using test::ReadBytes;
using test::ReportExe;
using test::TempDir;
using test::WriteBytes;
using Args = std::vector<std::string>;

// hakarin-report --dir DIR args...
ProgramRun Report(const TempDir& dir, Args args) {
  args.insert(args.begin(), {"--dir", dir.path().string()});
  return test::RunReport(args);
}

const json kBlankJsonRow = json::array({" ", " ", " ", " ", " ", " ", " "});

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
  void SetUp() override { ASSERT_FALSE(ReportExe().empty()) << "HAKARIN_REPORT_EXE not set"; }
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

  const ProgramRun one = Report(dir_, {"202601"});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out, page);
  EXPECT_EQ(one.err, "");

  // --all ends with the month's total: 09:45 + 03:15; the row that ends before its start
  // counts nothing.
  const ProgramRun all = Report(dir_, {"--all", "202601"});
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_EQ(all.out, page + "\n合計 13:00\n");
}

TEST_F(ReportToolTest, CsvHasOneLinePerFilledRow) {
  // A start without an end, a date text holding a comma (a hand-edited log), and an end
  // recovered after an unclean stop. A date in full where its record names a day, else the
  // cell as it is.
  WriteBytes(dir_ / "HK202601.dat",
             "5\r\n" + Line("2026/01/25", 1, "08:07:10", 1) + Line("2026/01/25", 1, "17:52:00", 2) +
                 Line("2026/01,26", 2, "09:00:00", 1) + Line("2026/01/27", 3, "10:00:00", 1) +
                 Line("2026/01/27", 3, "11:05:00", 3));
  const ProgramRun run = Report(dir_, {"--format", "csv", "202601"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
            "end_recovered\r\n"
            "2026-01-25,日,08:07,2026-01-25,日,17:52,09:45,0\r\n"
            "\"01,26\",月,09:00,,,,,0\r\n"
            "2026-01-27,火,10:00,2026-01-27,火,11:05,01:00,1\r\n");
}

TEST_F(ReportToolTest, JsonHoldsTheCellsSettingsAndTotal) {
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  WriteBytes(dir_ / "HK.ini", "30,2,3,1\r\n");
  const ProgramRun run = Report(dir_, {"--format", "json", "202601"});
  ASSERT_EQ(run.exitCode, 0);
  const json root = ParseJson(run.out);
  EXPECT_EQ(root["month"], "202601");
  EXPECT_EQ(
      root["settings"],
      json({{"unitMinutes", 30}, {"startRounding", 2}, {"endRounding", 3}, {"displayMode", 1}}));
  ASSERT_EQ(root["pages"].size(), 1u);
  const json& page = root["pages"][0];
  EXPECT_EQ(page["page"], 1);
  EXPECT_EQ(page["startIndex"], 1);
  EXPECT_EQ(page["nextIndex"], 7);
  EXPECT_EQ(page["firstPageUsable"], false);
  EXPECT_EQ(page["nextPageUsable"], false);
  const json& rows = page["rows"];
  ASSERT_EQ(rows.size(), 10u);
  // 08:07 rounds up to 08:30 and 17:52 to the nearer 18:00; 22:10 to 22:30, 01:20 to
  // 01:30; 09:00 stays, 08:30 stays.
  EXPECT_EQ(rows[0], json({"01/25", "日", "08:07", "01/25", "日", "17:52", "09:30"}));
  EXPECT_EQ(rows[1], json({"01/26", "月", "22:10", "01/27", "火", "01:20", "03:00"}));
  EXPECT_EQ(rows[2], json({"01/28", "水", "09:00", "01/28", "水", "08:30", "-1:30"}));
  for (std::size_t r = 3; r < 10; ++r) {
    EXPECT_EQ(rows[r], kBlankJsonRow) << r;
  }
  // The row that ends before its start counts nothing.
  EXPECT_EQ(root["totalMinutes"], 9 * 60 + 30 + 3 * 60);
}

TEST_F(ReportToolTest, TotalKeepsHoursPastOneHundredAndSigns) {
  // 121 hours shows as 21:00 in its cell, and 30 minutes before the start as -1:30; that
  // row lowers no total.
  WriteBytes(dir_ / "HK.ini", "1,1,1,1\r\n");
  WriteBytes(dir_ / "HK202601.dat",
             "4\r\n" + Line("2026/01/01", 5, "08:00:00", 1) + Line("2026/01/06", 3, "09:00:00", 2) +
                 Line("2026/01/07", 4, "10:00:00", 1) + Line("2026/01/07", 4, "09:30:00", 2));
  const ProgramRun asJson = Report(dir_, {"--all", "--format", "json", "202601"});
  ASSERT_EQ(asJson.exitCode, 0);
  EXPECT_EQ(ParseJson(asJson.out)["totalMinutes"], 121 * 60);
  const ProgramRun text = Report(dir_, {"--all", "202601"});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find(" 21:00\n"), std::string::npos);
  EXPECT_NE(text.out.find(" -1:30\n"), std::string::npos);
  EXPECT_TRUE(text.out.ends_with("\n合計 121:00\n")) << text.out;

  WriteBytes(dir_ / "HK202602.dat",
             "2\r\n" + Line("2026/02/02", 2, "10:00:00", 1) + Line("2026/02/02", 2, "09:30:00", 2));
  EXPECT_TRUE(Report(dir_, {"--all", "202602"}).out.ends_with("\n合計 00:00\n"));
}

TEST_F(ReportToolTest, PagesFollowTheWalkAndPastTheEndAreBlank) {
  WriteBytes(dir_ / "HK202601.dat", PairsLog(11));
  const auto page = [&](const std::string& n) {
    const ProgramRun run = Report(dir_, {"--format", "json", "--page", n, "202601"});
    EXPECT_EQ(run.exitCode, 0);
    const json pages = ParseJson(run.out)["pages"];
    EXPECT_EQ(pages.size(), 1u);
    return pages[0];
  };
  const json second = page("2");
  EXPECT_EQ(second["page"], 2);
  EXPECT_EQ(second["startIndex"], 21);
  EXPECT_EQ(second["nextIndex"], 23);
  EXPECT_EQ(second["firstPageUsable"], true);
  EXPECT_EQ(second["nextPageUsable"], false);
  EXPECT_EQ(second["rows"][0], json({"01/11", "日", "08:00", "01/11", "日", "17:00", "09:00"}));

  for (const char* n : {"3", "1000000"}) {
    const json past = page(n);
    EXPECT_EQ(past["page"], std::stoi(n));
    EXPECT_EQ(past["startIndex"], 23);
    EXPECT_EQ(past["nextIndex"], 23);
    EXPECT_EQ(past["firstPageUsable"], true);
    EXPECT_EQ(past["nextPageUsable"], false);
    for (const json& row : past["rows"]) {
      EXPECT_EQ(row, kBlankJsonRow);
    }
  }

  const ProgramRun text = Report(dir_, {"--page", "3", "202601"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.starts_with("2026年01月分  3ページ\n"));
  const ProgramRun csv = Report(dir_, {"--page", "3", "--format", "csv", "202601"});
  EXPECT_EQ(csv.out,
            "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
            "end_recovered\r\n");

  const ProgramRun all = Report(dir_, {"--all", "--format", "json", "202601"});
  EXPECT_EQ(ParseJson(all.out)["pages"].size(), 2u);
}

// A month of use as the recorder writes it: an end first (a period begun the month before),
// two periods on most days, some ends recovered after an unclean stop, a night across
// midnight, and a period still running at the end.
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
    // Once a week the morning ended without END, recovered at the next start.
    at(12, 7, day % 7 == 0 ? kRecoveredEnd : kEnd);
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
  EXPECT_EQ(loaded.outcome, ReadOutcome::kOk);
  EXPECT_TRUE(loaded.settingsStatus);
  settings = loaded.settings;
  std::vector<ReportPage> pages;
  std::int32_t index = 1;
  do {
    pages.push_back(BuildPage(loaded.log, settings, index, clock.Now().year));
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

    const ProgramRun asJson = Report(dir_, {"--all", "--format", "json", "202601"});
    ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
    const json root = ParseJson(asJson.out);
    const json& pages = root["pages"];
    ASSERT_EQ(pages.size(), expected.size());
    std::int64_t total = 0;
    std::string csv =
        "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
        "end_recovered\r\n";
    std::int32_t startIndex = 1;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const ReportPage& want = expected[k];
      const json& page = pages[k];
      EXPECT_EQ(page["page"], k + 1);
      EXPECT_EQ(page["startIndex"], startIndex);
      EXPECT_EQ(page["nextIndex"], want.nextIndex);
      EXPECT_EQ(page["firstPageUsable"], want.firstPageUsable);
      EXPECT_EQ(page["nextPageUsable"], want.nextPageUsable);
      startIndex = want.nextIndex;
      const json& rows = page["rows"];
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPageRows));
      for (std::size_t r = 0; r < kPageRows; ++r) {
        const ReportRow& cells = want.cells[r];
        std::string csvLine;
        bool filled = false;
        for (std::size_t c = 0; c < kPageColumns; ++c) {
          const std::string& full = c == kColStartDate ? want.startDates[r]
                                    : c == kColEndDate ? want.endDates[r]
                                                       : cells[c];
          csvLine += (c ? "," : "") + (!full.empty() && full != " " ? full : std::string());
          filled = filled || cells[c] != " ";
        }
        EXPECT_EQ(rows[r], json(cells)) << "page " << k + 1 << " row " << r;
        EXPECT_EQ(page["endRecovered"][r], want.endRecovered[r])
            << "page " << k + 1 << " row " << r;
        // The recorder's dates are all of January 2026, each in full beside its cell.
        for (const auto& [key, column] :
             {std::pair{"startDates", kColStartDate}, std::pair{"endDates", kColEndDate}}) {
          const json& full = page[key][r];
          if (cells[column] == " ")
            EXPECT_TRUE(full.is_null()) << key << " page " << k + 1 << " row " << r;
          else
            EXPECT_EQ(full, "2026-" + cells[column].substr(0, 2) + "-" + cells[column].substr(3))
                << key << " page " << k + 1 << " row " << r;
        }
        if (filled)
          csv += csvLine + (want.endRecovered[r] ? ",1\r\n" : ",0\r\n");
        total += want.elapsedMinutes[r].value_or(0);
      }
    }
    EXPECT_EQ(root["totalMinutes"], total);
    EXPECT_EQ(root["settings"]["displayMode"], settings.displayMode);

    EXPECT_EQ(Report(dir_, {"--all", "--format", "csv", "202601"}).out, csv);

    const ProgramRun text = Report(dir_, {"--all", "202601"});
    const std::int64_t magnitude = total < 0 ? -total : total;
    char totalLine[64];
    std::snprintf(totalLine, sizeof totalLine, "\n合計 %s%02lld:%02lld\n", total < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
    EXPECT_TRUE(text.out.ends_with(totalLine)) << text.out;
    // Every page: a header line, two title lines and ten rows, and below a page with a
    // recovered end the line that says what its mark means.
    std::size_t lines = 0;
    for (char ch : text.out)
      lines += ch == '\n' ? 1 : 0;
    std::size_t notes = 0;
    for (const ReportPage& page : expected) {
      notes += std::count(page.endRecovered.begin(), page.endRecovered.end(), true) > 0 ? 1 : 0;
    }
    EXPECT_GT(notes, 0u);
    EXPECT_EQ(lines, expected.size() * 14 + 1 + notes);
  }
}

// Whether `text` is well-formed UTF-8: the library's strict writer refuses anything else.
bool IsUtf8(const std::string& text) {
  try {
    static_cast<void>(json(text).dump());
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

TEST_F(ReportToolTest, DamagedLogsStillGiveAReport) {
  // More slots declared than lines, bytes that are not UTF-8, texts shorter than the cuts,
  // a weekday and a kind out of range, and control bytes in the texts: an escape sequence
  // that would recolour a terminal, a tab, a C1 control.
  WriteBytes(dir_ / "HK202601.dat", "9\r\n" + Line("2026/\x93\xfa\x96\x7b/1", 1, "0\xe6", 1) +
                                        Line("2026", 9, "", 5) +
                                        Line("2026/01/\x1b]0;", 2, "\x1b[2J\t", 1) +
                                        Line("2026/01/28", 4, "\xc2\x9b\x31m", 2) + "garbage\r\n");
  for (const char* format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    const ProgramRun run = Report(dir_, {"--all", "--format", format, "202601"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.out.empty());
    EXPECT_TRUE(IsUtf8(run.out)) << run.out;
    // Only the line ends are control bytes, and no C1 control is left as UTF-8 either.
    for (const char c : run.out) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_FALSE((b < 0x20 && c != '\n' && c != '\r') || b == 0x7f) << static_cast<int>(b);
    }
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos);
  }
  const json root = ParseJson(Report(dir_, {"--format", "json", "202601"}).out);
  const json& rows = root["pages"][0]["rows"];
  EXPECT_EQ(rows[0][1], "日");
  EXPECT_EQ(rows[0][3], "");  // the end date cut of "2026" holds nothing
  // JSON keeps the control characters, escaped; the other bytes become U+FFFD.
  EXPECT_EQ(rows[1][0], "01/\x1b]");
  EXPECT_EQ(rows[1][2], "\x1b[2J\t");
  EXPECT_EQ(rows[0][0], "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd{/");
}

TEST_F(ReportToolTest, ExitStatusesAndMessages) {
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  WriteBytes(dir_ / "HK.ini", "15,1,1,1\r\n");
  const std::string before = ListDir(dir_.path());
  const struct {
    Args args;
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
      {{"202601", "202602"}, 2, "月は1つだけ指定してください: 202601 202602"},
      {{"--page", "0", "202601"}, 2, "--page"},
      {{"--page", "-1", "202601"}, 2, "--page"},
      {{"--page", "x", "202601"}, 2, "--page"},
      {{"--page", "2x", "202601"}, 2, "--page"},
      {{"--page", "99999999999", "202601"}, 2, "--page"},
      {{"202601", "--page"}, 2, "--page には"},
      {{"--page", "2", "--all", "202601"}, 2, "--page と --all"},
      {{"--format", "xml", "202601"}, 2, "--format は text、csv、json、svg のいずれかです: xml"},
      {{"--days", "--page", "2", "202601"}, 2, "--page と --days"},
      {{"--format", "svg", "--page", "1", "202601"}, 2, "--page と --format svg"},
      {{"--days", "--format", "svg", "202601"}, 2, "--days と --format svg"},
      {{"--bom", "202601"}, 2, "--bom は --format csv のときだけ"},
      {{"--bom", "--format", "json", "--all", "202601"}, 2, "--bom は --format csv のときだけ"},
      {{"--bom", "--format", "svg", "202601"}, 2, "--bom は --format csv のときだけ"},
      {{"--format", "202601"}, 2, "--format は"},
      {{"--dir", "", "202601"}, 2, "--dir に"},
      {{"--bogus", "202601"}, 2, "不明なオプションです: --bogus"},
      {{"-x", "202601"}, 2, "不明なオプションです: -x"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args)
      joined += arg + " ";
    SCOPED_TRACE(joined);
    const ProgramRun run = Report(dir_, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    if (c.exitCode == 2) {
      EXPECT_TRUE(run.err.starts_with("hakarin-report: ")) << run.err;
      EXPECT_TRUE(run.err.ends_with("（使い方は hakarin-report --help で表示します）\n"))
          << run.err;
    }
  }
  EXPECT_EQ(Report(dir_, {"202602"}).err, "該当データがありません。\n");
  EXPECT_EQ(ListDir(dir_.path()), before);

  // A log that exists but cannot be read is no month without data: its own message,
  // naming the file, and its own status. A directory stands in its place (permission bits
  // do not stop root); a file without read permission only where they stop this process.
  TempDir unreadable;
  std::filesystem::create_directory(unreadable / "HK202603.dat");
  WriteBytes(unreadable / "HK202604.dat", kSmallLog);
  std::filesystem::permissions(unreadable / "HK202604.dat", std::filesystem::perms::none);
  const bool modeStopsReading = !std::ifstream(unreadable / "HK202604.dat").is_open();
  const std::string unreadableBefore = ListDir(unreadable.path());
  for (const std::string month : {"202603", "202604"}) {
    SCOPED_TRACE(month);
    if (month == "202604" && !modeStopsReading)
      continue;
    const ProgramRun run = Report(unreadable, {month});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("hakarin-report: HK" + month + ".dat を読み込めません"))
        << run.err;
    EXPECT_NE(run.err.find((unreadable / ("HK" + month + ".dat")).string()), std::string::npos)
        << run.err;
  }
  // Nothing was created: the settings are not loaded for such a month.
  EXPECT_EQ(ListDir(unreadable.path()), unreadableBefore);

  // A directory without the log: nothing is created there, not even the settings file.
  TempDir empty;
  EXPECT_EQ(Report(empty, {"202601"}).exitCode, 1);
  EXPECT_EQ(ListDir(empty.path()), "");
  EXPECT_EQ(Report(empty, {"--page", "0"}).exitCode, 2);
}

TEST_F(ReportToolTest, OutputThatCannotBeWrittenIsAFailure) {
  const std::filesystem::path full = "/dev/full";
  if (!std::filesystem::exists(full))
    GTEST_SKIP() << "no /dev/full on this system";
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  const std::vector<std::vector<std::string>> outputs = {
      {"--dir", dir_.path().string(), "--all", "--format", "text", "202601"},
      {"--dir", dir_.path().string(), "--all", "--format", "csv", "202601"},
      {"--dir", dir_.path().string(), "--all", "--format", "json", "202601"},
      {"--help"},
  };
  for (const std::vector<std::string>& args : outputs) {
    SCOPED_TRACE(args[args.size() > 1 ? 4 : 0]);
    const ProgramRun run = test::RunProgram(ReportExe(), args, full);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "hakarin-report: 出力を書き込めません\n");
  }
}

TEST_F(ReportToolTest, DirectoryNamedOutsideAsciiIsFound) {
  // The argument is UTF-8 on every system (Windows hands programs their arguments in its
  // ANSI code page, where such a name would be lost).
  const std::filesystem::path named = dir_.path() / std::u8string(u8"勤務記録");
  std::filesystem::create_directory(named);
  WriteBytes(named / "HK202601.dat", kSmallLog);
  const std::u8string utf8 = named.u8string();
  const ProgramRun run = test::RunProgram(
      ReportExe(), {"--dir", std::string(utf8.begin(), utf8.end()), "--format", "csv", "202601"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("2026-01-25,日,08:07,2026-01-25,日,17:52,09:45,0\r\n"), std::string::npos)
      << run.out;
}

TEST_F(ReportToolTest, DaysAndPictureOfALogNamedAfterNoMonth) {
  // HK202613.dat names no month of the calendar: no dates, the rows after them.
  WriteBytes(dir_ / "HK202613.dat", kSmallLog);
  const ProgramRun days = Report(dir_, {"--days", "--format", "json", "202613"});
  ASSERT_EQ(days.exitCode, 0) << days.err;
  const json root = ParseJson(days.out);
  EXPECT_EQ(root["days"].size(), 3u);
  EXPECT_EQ(root["days"][0]["date"], "01/25");
  const ProgramRun svg = Report(dir_, {"--format", "svg", "202613"});
  EXPECT_EQ(svg.exitCode, 0) << svg.err;
  EXPECT_TRUE(svg.out.ends_with("</svg>\n"));
}

TEST_F(ReportToolTest, RepeatedOptionsTakeTheLastValue) {
  WriteBytes(dir_ / "HK202601.dat", PairsLog(11));
  const ProgramRun run =
      Report(dir_, {"--format", "csv", "--page", "1", "--format", "json", "--page", "2", "202601"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseJson(run.out)["pages"][0]["page"], 2);
}

TEST_F(ReportToolTest, HelpIsJapaneseAndListsEveryOption) {
  for (const char* flag : {"--help", "-h"}) {
    const ProgramRun run = Report(dir_, {flag});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    for (const char* part : {"使い方", "--dir", "--dirs", "NAME=DIR", "--page", "--all", "--format",
                             "--bom", "YYYYMM", "時間情報表示の画面と同じページ"}) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
  }
  EXPECT_EQ(ListDir(dir_.path()), "");
}

TEST_F(ReportToolTest, DefaultsAreTheProgramDirectoryAndTheCurrentMonth) {
  // A copy of the program in the fixture directory, with a log of the current month and
  // no settings file.
  const std::filesystem::path exe = dir_ / ReportExe().filename().string();
  std::filesystem::copy_file(ReportExe(), exe);
  const std::string today = FormatDate(platform::SystemClock().Now());
  const std::string month = MonthKeyOf(platform::SystemClock().Now());
  WriteBytes(dir_ / ("HK" + month + ".dat"),
             "2\r\n" + Line(today, 1, "08:00:00", 1) + Line(today, 1, "09:07:00", 2));
  const ProgramRun run = test::RunProgram(exe, {"--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json root = ParseJson(run.out);
  EXPECT_EQ(root["month"], month);
  EXPECT_EQ(root["totalMinutes"], 60);
  EXPECT_EQ(root["settings"]["unitMinutes"], 15);
  // The settings file was missing: the defaults were used, and nothing was written there
  // (the directory may be another PC's, carried here by a sync engine).
  EXPECT_FALSE(std::filesystem::exists(dir_ / "HK.ini"));
}

TEST_F(ReportToolTest, ConflictCopyOfTheMonthIsToldAndNotRead) {
  // Beside the log, what Syncthing leaves: a conflict copy of this month and of another,
  // and a temporary of a log being received.
  const std::string copy = "HK202601.sync-conflict-20260128-093012-ABCDEFG.dat";
  WriteBytes(dir_ / "HK202601.dat", kSmallLog);
  WriteBytes(dir_ / copy,
             "2\r\n" + Line("2026/01/29", 5, "08:00:00", 1) + Line("2026/01/29", 5, "23:00:00", 2));
  WriteBytes(dir_ / "HK202512.sync-conflict-20260101-000000-ABCDEFG.dat", "0\r\n");
  WriteBytes(dir_ / ".syncthing.HK202601.dat.tmp", "1\r\n" + Line("2026/01/30", 6, "08:00:00", 1));
  const std::string before = ListDir(dir_.path());
  const std::string warning =
      "hakarin-report: HK202601.dat の競合コピーがあります" +
      std::string("（同期ソフトが作ったもので、読み込んでいません。") +
      "HK202601.dat にない記録があるかもしれません）: " + (dir_ / copy).string() + "\n";
  const ProgramRun run = Report(dir_, {"--format", "json", "202601"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, warning);
  // The month is the log's alone.
  EXPECT_EQ(ParseJson(run.out)["totalMinutes"], 780);
  // A month whose log is gone but whose copy is there: told too, beside the no-data message.
  std::filesystem::rename(dir_ / "HK202601.dat", dir_ / "HK202601.old");
  const ProgramRun gone = Report(dir_, {"202601"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(gone.err, warning + "該当データがありません。\n");
  std::filesystem::rename(dir_ / "HK202601.old", dir_ / "HK202601.dat");
  // Nothing was written, renamed or removed in the directory.
  EXPECT_EQ(ListDir(dir_.path()), before);
  // Another month is told of its own copy only.
  const std::string december = Report(dir_, {"202512"}).err;
  EXPECT_NE(december.find("HK202512.sync-conflict-20260101-000000-ABCDEFG.dat\n"),
            std::string::npos)
      << december;
  EXPECT_EQ(december.find(copy), std::string::npos) << december;
}

}  // namespace
}  // namespace hakarin
