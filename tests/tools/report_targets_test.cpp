// hakarin-report --days against the target of hakarin.ini and the days off of holidays.csv:
// each format's columns and the month's lines, today so far, the first PC's rule over
// several PCs, and no change at all without a target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "platform/text_encoding.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/report_process.h"
#include "tools/report_cli.h"

namespace hakarin {
namespace {

using nlohmann::json;
using test::ParseJson;
using test::RecordLine;
using test::TempDir;
using test::WriteBytes;
using Args = std::vector<std::string>;

std::string LogOf(const std::vector<std::string>& lines) {
  std::string log = std::to_string(lines.size()) + "\r\n";
  for (const std::string& l : lines)
    log += l;
  return log;
}

// January 2026, the 1st a Thursday: use on New Year's Day (a holiday), a day on target, one
// over, one under, and today (the 14th) under so far; nothing on the holiday of the 12th.
const std::string kMonth = LogOf({
    RecordLine(1, "10:00", 1), RecordLine(1, "11:00", 2),    //
    RecordLine(5, "09:00", 1), RecordLine(5, "17:00", 2),    //
    RecordLine(6, "09:00", 1), RecordLine(6, "18:30", 2),    //
    RecordLine(13, "09:00", 1), RecordLine(13, "16:00", 2),  //
    RecordLine(14, "09:00", 1), RecordLine(14, "12:00", 2),  //
});
const std::string kHolidaysUtf8 =
    "国民の祝日・休日月日,国民の祝日・休日名称\r\n2026/1/1,元日\r\n2026/1/12,成人の日\r\n";
const LocalDateTime kToday{2026, 1, 14, 12, 30, 0};

struct Output {
  int status;
  std::string out;
  std::string err;
};

// hakarin-report --dir DIR --days ARGS 202601, in this process, today being `now`.
Output Days(const std::filesystem::path& dir, Args args, LocalDateTime now = kToday) {
  Args full = {"--dir", dir.string(), "--days"};
  full.insert(full.end(), args.begin(), args.end());
  full.push_back("202601");
  report_tool::ParsedArguments parsed = report_tool::ParseArguments(full, "");
  EXPECT_TRUE(parsed.error.empty()) << parsed.error;
  parsed.request.decodeShiftJis = platform::ShiftJisToUtf8;
  FixedClock clock(now);
  platform::OsFileSystem fs;
  MainModule module(dir, clock, fs);
  std::ostringstream out;
  std::ostringstream err;
  const int status = report_tool::RunReport(module, parsed.request, 2026, out, err);
  return {status, out.str(), err.str()};
}

// The line of `text` that begins with `start`.
std::string LineOf(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start))
      return line;
  }
  return {};
}

class ReportTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir_ / "HK202601.dat", kMonth);
    const std::optional<std::string> sjis = platform::Utf8ToShiftJis(kHolidaysUtf8);
    ASSERT_TRUE(sjis);
    WriteBytes(dir_ / "holidays.csv", *sjis);  // as the Cabinet Office publishes it
  }
  TempDir dir_;
};

TEST_F(ReportTargetsTest, JsonGivesEachDateAndTheMonth) {
  WriteBytes(dir_ / "hakarin.ini", "target_minutes=480\r\n");
  const Output run = Days(dir_.path(), {"--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const json doc = ParseJson(run.out);
  const json& days = doc["days"];
  ASSERT_EQ(days.size(), 31u);
  struct Want {
    int day;
    json target;
    json difference;
    json holiday;
    bool soFar;
  };
  const Want wants[] = {
      {1, 0, 60, "元日", false},
      {2, 480, -480, nullptr, false},
      {3, 0, nullptr, nullptr, false},
      {5, 480, 0, nullptr, false},
      {6, 480, 90, nullptr, false},
      {12, 0, nullptr, "成人の日", false},
      {13, 480, -60, nullptr, false},
      {14, 480, -300, nullptr, true},
      {15, nullptr, nullptr, nullptr, false},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(w.day);
    const json& d = days[static_cast<std::size_t>(w.day - 1)];
    EXPECT_EQ(d["targetMinutes"], w.target);
    EXPECT_EQ(d["differenceMinutes"], w.difference);
    EXPECT_EQ(d["holiday"], w.holiday);
    EXPECT_EQ(d["soFar"], w.soFar);
  }
  // Working days up to today: the 2nd, 5th to 9th, 13th and 14th.
  EXPECT_EQ(doc["totalMinutes"], 60 + 480 + 570 + 420 + 180);
  EXPECT_EQ(doc["targetMinutes"], 8 * 480);
  EXPECT_EQ(doc["overMinutes"], 60 + 90);
  EXPECT_EQ(doc["underMinutes"], 4 * 480 + 60 + 300);
}

TEST_F(ReportTargetsTest, TextAndCsvGainTheirColumnsAndLines) {
  WriteBytes(dir_ / "hakarin.ini", "target_minutes=480\r\nwork_days=12345\r\n");
  const Output text = Days(dir_.path(), {});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("合計    目標    差\n"), std::string::npos) << text.out;
  EXPECT_EQ(LineOf(text.out, "01/01"), "01/01   木   01:00   00:00   +01:00   元日");
  EXPECT_EQ(LineOf(text.out, "01/06"), "01/06   火   09:30   08:00   +01:30");
  EXPECT_EQ(LineOf(text.out, "01/12"), "01/12   月   00:00   00:00            成人の日");
  EXPECT_EQ(LineOf(text.out, "01/14"), "01/14   水   03:00   08:00   -05:00   途中");
  EXPECT_EQ(LineOf(text.out, "01/15"), "01/15   木   00:00");
  EXPECT_NE(text.out.find("\n合計 28:30\n目標 64:00（途中、今日まで）\n超過 02:30\n不足 38:00\n"),
            std::string::npos)
      << text.out;

  for (const bool bom : {false, true}) {
    const Output csv =
        Days(dir_.path(), bom ? Args{"--format", "csv", "--bom"} : Args{"--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_TRUE(csv.out.starts_with(std::string(bom ? "\xEF\xBB\xBF" : "") +
                                    "date,weekday,minutes,total,target,difference\r\n"))
        << csv.out;
    EXPECT_NE(csv.out.find("\r\n2026-01-01,木,60,01:00,00:00,+01:00\r\n"), std::string::npos);
    EXPECT_NE(csv.out.find("\r\n2026-01-12,月,0,00:00,00:00,\r\n"), std::string::npos);
    EXPECT_NE(csv.out.find("\r\n2026-01-13,火,420,07:00,08:00,-01:00\r\n"), std::string::npos);
    EXPECT_NE(csv.out.find("\r\n2026-01-15,木,0,00:00,,\r\n"), std::string::npos);
  }
}

// A month long past: every working day owes its target, none is so far.
TEST_F(ReportTargetsTest, AMonthBeforeTodayOwesEveryWorkingDay) {
  WriteBytes(dir_ / "hakarin.ini", "target_minutes=60\r\nwork_days=6\r\n");
  const json doc = ParseJson(Days(dir_.path(), {"--format", "json"}, {2027, 1, 4, 9, 0, 0}).out);
  // The five Saturdays of January 2026 (3, 10, 17, 24, 31).
  EXPECT_EQ(doc["targetMinutes"], 5 * 60);
  EXPECT_EQ(doc["underMinutes"], 5 * 60);
  EXPECT_EQ(doc["overMinutes"], 60 + 480 + 570 + 420 + 180);
  for (const json& d : doc["days"])
    EXPECT_EQ(d["soFar"], false);
}

// Without a target every output is today's, whatever holidays.csv and hakarin.ini hold.
TEST_F(ReportTargetsTest, NoTargetChangesNothing) {
  const Args formats[] = {
      {}, {"--format", "csv"}, {"--format", "csv", "--bom"}, {"--format", "json"}};
  std::vector<Output> before;
  {
    TempDir plain;
    WriteBytes(plain / "HK202601.dat", kMonth);
    for (const Args& f : formats)
      before.push_back(Days(plain.path(), f));
  }
  for (const char* ini :
       {"", "target_minutes=0\r\nwork_days=1234567\r\n", "away_after_minutes=5\r\n"}) {
    SCOPED_TRACE(ini);
    WriteBytes(dir_ / "hakarin.ini", ini);
    for (std::size_t i = 0; i < std::size(formats); ++i) {
      const Output run = Days(dir_.path(), formats[i]);
      EXPECT_EQ(run.status, before[i].status);
      EXPECT_EQ(run.out, before[i].out);
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST_F(ReportTargetsTest, WhatDoesNotReadIsToldAndTheRestCounts) {
  WriteBytes(dir_ / "hakarin.ini", "target_minutes=8h\r\n");
  Output run = Days(dir_.path(), {"--format", "json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("target_minutes"), std::string::npos) << run.err;
  EXPECT_FALSE(ParseJson(run.out).contains("targetMinutes"));

  WriteBytes(dir_ / "hakarin.ini", "target_minutes=480\r\n");
  WriteBytes(dir_ / "holidays.csv", "2026/1/1,元日\r\n2026/1/32,x\r\n2026/1/12\r\n");
  run = Days(dir_.path(), {"--format", "json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("holidays.csv の 2 行目"), std::string::npos) << run.err;
  const json doc = ParseJson(run.out);
  EXPECT_EQ(doc["days"][0]["holiday"], "元日");
  EXPECT_EQ(doc["days"][11]["holiday"], "");
  EXPECT_EQ(doc["days"][11]["targetMinutes"], 0);
}

// Over several PCs the union totals go against the first directory's rule: 09:00-12:00 on
// one PC and 11:00-13:00 on the other, on a holiday, are four hours over.
TEST(ReportTargetsSeveralPcs, TheFirstDirectorysRuleOverTheUnionTotals) {
  ASSERT_FALSE(test::ReportExe().empty()) << "HAKARIN_REPORT_EXE not set";
  TempDir root;
  const std::filesystem::path desk = root / "desk";
  const std::filesystem::path laptop = root / "laptop";
  std::filesystem::create_directories(desk);
  std::filesystem::create_directories(laptop);
  WriteBytes(desk / "HK202601.dat",
             LogOf({RecordLine(12, "09:00", 1), RecordLine(12, "12:00", 2),
                    RecordLine(13, "09:00", 1), RecordLine(13, "15:00", 2)}));
  WriteBytes(laptop / "HK202601.dat",
             LogOf({RecordLine(12, "11:00", 1), RecordLine(12, "13:00", 2),
                    RecordLine(13, "14:00", 1), RecordLine(13, "18:00", 2)}));
  WriteBytes(desk / "hakarin.ini", "target_minutes=480\r\n");
  WriteBytes(desk / "holidays.csv", "\xEF\xBB\xBF" + kHolidaysUtf8);
  // The second PC's own settings and days off count for nothing here.
  WriteBytes(laptop / "hakarin.ini", "target_minutes=60\r\nwork_days=1234567\r\n");
  WriteBytes(laptop / "holidays.csv", "2026/1/13,laptop's day off\r\n");
  const test::ProgramRun run = test::RunReport(
      {"--dir", desk.string(), "--dir", laptop.string(), "--days", "--format", "json", "202601"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json doc = ParseJson(run.out);
  EXPECT_EQ(doc["days"][11]["holiday"], "成人の日");
  EXPECT_EQ(doc["days"][11]["differenceMinutes"], 240);
  EXPECT_EQ(doc["days"][12]["holiday"], nullptr);
  EXPECT_EQ(doc["days"][12]["differenceMinutes"], 540 - 480);
  EXPECT_EQ(doc["totalMinutes"], 240 + 540);
  // January 2026 lies before today: its 22 weekdays but the 1st and the 12th.
  EXPECT_EQ(doc["targetMinutes"], 20 * 480);
  EXPECT_EQ(doc["overMinutes"], 240 + 60);
  EXPECT_EQ(doc["underMinutes"], 19 * 480);
}

}  // namespace
}  // namespace hakarin
