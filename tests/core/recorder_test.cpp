// The recorder: what one START or END makes of a month's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "report/page.h"
#include "tests/core/module_fixture.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::WriteBytes;

const std::string kA = "\"1998/02/01\",1,\"09:00:00\",1\r\n";
const std::string kB = "\"1998/02/01\",1,\"17:00:00\",2\r\n";
const std::string kC = "\"1998/02/02\",2,\"09:00:00\",1\r\n";
const std::string kEmptySlot = "\"\",0,\"\",0\r\n";
// The event every case records: END at 1998/02/03 18:03:40, a Tuesday.
const std::string kNew = "\"1998/02/03\",3,\"18:03:40\",2\r\n";

using RecorderTest = test::CoreTest;

struct EventCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no log for the month yet
  std::string after;
};

class RecorderTable : public RecorderTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(RecorderTable, RewritesTheMonthWithTheNewRecordLast) {
  const EventCase& c = GetParam();
  if (c.before)
    WriteBytes(dir / "HK199802.dat", *c.before);
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), c.after);
  EXPECT_EQ(test::ListDir(dir.path()), "HK199802.dat\n");  // no file left beside it
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderTable,
    ::testing::Values(
        EventCase{"no_file", std::nullopt, "1\r\n" + kNew},
        EventCase{"empty_file", "", "1\r\n" + kNew},
        EventCase{"count_unreadable", "99999999999\r\n", "1\r\n" + kNew},
        EventCase{"lines_equal_count", "3\r\n" + kA + kB + kC, "4\r\n" + kA + kB + kC + kNew},
        EventCase{"fewer_lines_than_count", "5\r\n" + kA + kB + kC,
                  "6\r\n" + kA + kB + kC + kEmptySlot + kEmptySlot + kNew},
        // Every line present is kept, also those beyond the count.
        EventCase{"one_line_more_than_count", "2\r\n" + kA + kB + kC,
                  "4\r\n" + kA + kB + kC + kNew},
        EventCase{"two_lines_more_than_count", "1\r\n" + kA + kB + kC,
                  "4\r\n" + kA + kB + kC + kNew},
        EventCase{"negative_count", "-2\r\n" + kA, "2\r\n" + kA + kNew},
        EventCase{"count_zero", "0\r\n", "1\r\n" + kNew},
        EventCase{"unquoted_line_is_kept_as_it_is", "1\r\n1998/02/01,1,09:00:00,1\r\n",
                  "2\r\n1998/02/01,1,09:00:00,1\r\n" + kNew}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged and hand-edited logs. After one event every old record line is still there,
// in its order, with CR LF as its line end; the new record is the last line; the count is
// the number of record lines; and the good records read back unchanged.
struct DamageCase {
  const char* name;
  std::string before;
  std::string after;
  std::vector<std::pair<std::int64_t, LogRecord>> good;  // slot and record after the event
};

const LogRecord kRecA{"1998/02/01", 1, "09:00:00", 1};
const LogRecord kRecB{"1998/02/01", 1, "17:00:00", 2};
const LogRecord kRecC{"1998/02/02", 2, "09:00:00", 1};
const LogRecord kRecNew{"1998/02/03", 3, "18:03:40", 2};

// `line` with LF, a lone CR or LF CR in place of its CR LF.
std::string WithLineEnd(const std::string& line, const char* end) {
  return line.substr(0, line.size() - 2) + end;
}

// One record whose time text is a megabyte long, then `bad` lines that read as nothing.
DamageCase HugeTextThenBadLines(const char* name, int bad) {
  const std::string huge = "\"1998/02/01\",1,\"" + std::string(1 << 20, '9') + "\",1\r\n";
  std::string badLines;
  for (int i = 0; i < bad; ++i)
    badLines += "x\r\n";
  return {name,
          "1\r\n" + huge + badLines,
          std::to_string(bad + 2) + "\r\n" + huge + badLines + kNew,
          {{std::int64_t{bad} + 2, kRecNew}}};
}

class DamagedLogTable : public RecorderTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedLogTable, EveryOldLineStaysAndTheNewRecordComesLast) {
  const DamageCase& c = GetParam();
  WriteBytes(dir / "HK199802.dat", c.before);
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  const std::string after = ReadBytes(dir / "HK199802.dat");
  EXPECT_EQ(after, c.after);
  EXPECT_EQ(test::ListDir(dir.path()), "HK199802.dat\n");

  // The count line gives the number of record lines, and the report reads them all.
  const std::size_t countEnd = after.find("\r\n");
  const std::int64_t lines = std::count(after.begin(), after.end(), '\n') - 1;
  EXPECT_EQ(after.substr(0, countEnd), std::to_string(lines));
  const MainModule::MonthLoad month = module.LoadMonthForReport("199802");
  ASSERT_EQ(month.outcome, ReadOutcome::kOk);
  EXPECT_EQ(month.log.recordCount, lines);
  for (const auto& [slot, record] : c.good)
    EXPECT_EQ(month.log.Slot(slot), record) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLogTable,
    ::testing::Values(
        DamageCase{"three_values",
                   "3\r\n" + kA + "\"1998/02/01\",1,\"12:00:00\"\r\n" + kC,
                   "4\r\n" + kA + "\"1998/02/01\",1,\"12:00:00\"\r\n" + kC + kNew,
                   {{1, kRecA}, {3, kRecC}, {4, kRecNew}}},
        DamageCase{"five_values",
                   "3\r\n" + kA + "\"1998/02/01\",1,\"12:00:00\",2,5\r\n" + kC,
                   "4\r\n" + kA + "\"1998/02/01\",1,\"12:00:00\",2,5\r\n" + kC + kNew,
                   {{1, kRecA}, {2, {"1998/02/01", 1, "12:00:00", 2}}, {3, kRecC}}},
        DamageCase{"a_word",
                   "3\r\n" + kA + "oops\r\n" + kC,
                   "4\r\n" + kA + "oops\r\n" + kC + kNew,
                   {{1, kRecA}, {2, {"oops", 0, "", 0}}, {3, kRecC}, {4, kRecNew}}},
        DamageCase{"nul_bytes",
                   "3\r\n" + kA + std::string("\0\0", 2) + "\r\n" + kC,
                   "4\r\n" + kA + std::string("\0\0", 2) + "\r\n" + kC + kNew,
                   {{1, kRecA}, {3, kRecC}}},
        // Two values on one line, then three good lines: each keeps its own values.
        DamageCase{"short_line_before_good_ones",
                   "4\r\n\"1998/02/01\",1\r\n" + kA + kB + kC,
                   "5\r\n\"1998/02/01\",1\r\n" + kA + kB + kC + kNew,
                   {{1, {"1998/02/01", 1, "", 0}}, {2, kRecA}, {3, kRecB}, {4, kRecC}}},
        DamageCase{
            "lf_cr_line_ends",
            "3\n\r" + WithLineEnd(kA, "\n\r") + WithLineEnd(kB, "\n\r") + WithLineEnd(kC, "\n\r"),
            "4\r\n" + kA + kB + kC + kNew,
            {{1, kRecA}, {2, kRecB}, {3, kRecC}}},
        DamageCase{"lone_cr_and_lf_line_ends",
                   "3\r" + WithLineEnd(kA, "\n") + WithLineEnd(kB, "\r") + WithLineEnd(kC, ""),
                   "4\r\n" + kA + kB + kC + kNew,
                   {{1, kRecA}, {2, kRecB}, {3, kRecC}}},
        DamageCase{"first_line_lost",
                   kA + kB + kC,
                   "4\r\n" + kA + kB + kC + kNew,
                   {{1, kRecA}, {2, kRecB}, {3, kRecC}}},
        DamageCase{"count_just_out_of_range",
                   "2147483648\r\n" + kA + kB,
                   "3\r\n" + kA + kB + kNew,
                   {{1, kRecA}, {2, kRecB}}},
        DamageCase{"count_far_out_of_range",
                   "99999999999999999999\r\n" + kA + kB,
                   "3\r\n" + kA + kB + kNew,
                   {{1, kRecA}, {2, kRecB}}},
        DamageCase{"count_not_a_number", "three\r\n" + kA, "2\r\n" + kA + kNew, {{1, kRecA}}},
        DamageCase{"byte_order_mark",
                   "\xEF\xBB\xBF"
                   "2\r\n" +
                       kA + kB,
                   "3\r\n" + kA + kB + kNew,
                   {{1, kRecA}, {2, kRecB}}},
        DamageCase{"empty_line_at_the_end",
                   "2\r\n" + kA + kB + "\r\n",
                   "3\r\n" + kA + kB + kNew,
                   {{1, kRecA}, {2, kRecB}, {3, kRecNew}}},
        DamageCase{"unclosed_quote",
                   "2\r\n\"1998/02/01,1,09:00:00,1\r\n" + kB,
                   "3\r\n\"1998/02/01,1,09:00:00,1\r\n" + kB + kNew,
                   {{2, kRecB}}},
        DamageCase{"blanks_only_line",
                   "3\r\n" + kA + " \t \r\n" + kB,
                   "4\r\n" + kA + " \t \r\n" + kB + kNew,
                   {{1, kRecA}, {2, {}}, {3, kRecB}}},
        // Memory and the new file stay in proportion to the old file.
        HugeTextThenBadLines("huge_text_then_300_bad_lines", 300),
        HugeTextThenBadLines("huge_text_then_5000_bad_lines", 5000)),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, DamagedLinesLeaveTheRecordsAroundThemToTheReport) {
  // A line of three values and a word between the start A and its end B: each fills its
  // own slot (an end record, its kind being no start), and B, the last end of the
  // period, still ends it. The period C to the new END follows unchanged.
  WriteBytes(dir / "HK199802.dat",
             "5\r\n" + kA + "\"1998/02/01\",1,\"03:00:00\"\r\nword\r\n" + kB + kC);
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  const MainModule::MonthLoad month = module.LoadMonthForReport("199802");
  ASSERT_EQ(month.outcome, ReadOutcome::kOk);
  const ReportPage page = BuildPage(month.log, month.settings, 1, 1998);
  std::vector<std::string> rows;
  for (const ReportRow& row : page.cells) {
    if (row[0] != " ")
      rows.push_back(row[0] + " " + row[2] + " " + row[3] + " " + row[5] + " " + row[6]);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"02/01 09:00 02/01 17:00 08:00",
                                            "02/02 09:00 02/03 18:03 33:00"}));
}

TEST_F(RecorderTest, FirstStartAndEndOfTheDayAreByteExact) {
  clock.Set({1998, 2, 3, 8, 59, 12});
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  const std::string start = "\"1998/02/03\",3,\"08:59:12\",1\r\n";
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n" + start);
  EXPECT_EQ(std::filesystem::file_size(dir / "HK199802.dat"), 32u);

  clock.Set({1998, 2, 3, 18, 3, 40});
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "2\r\n" + start + kNew);
  EXPECT_EQ(std::filesystem::file_size(dir / "HK199802.dat"), 61u);
}

TEST_F(RecorderTest, PeriodAcrossMonthEndLandsInTwoLogs) {
  clock.Set({1998, 1, 31, 22, 0, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  clock.Set({1998, 2, 1, 1, 30, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(ReadBytes(dir / "HK199801.dat"), "1\r\n\"1998/01/31\",7,\"22:00:00\",1\r\n");
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n\"1998/02/01\",1,\"01:30:00\",2\r\n");
}

TEST_F(RecorderTest, PeriodAcrossMidnightKeepsOneLogWithTheNewDate) {
  clock.Set({1998, 2, 3, 23, 59, 59});
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  clock.Set({1998, 2, 4, 0, 0, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"),
            "2\r\n\"1998/02/03\",3,\"23:59:59\",1\r\n\"1998/02/04\",4,\"00:00:00\",2\r\n");
}

TEST_F(RecorderTest, StartAfterMissingEndFollowsTheStart) {
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  const std::string line = "\"1998/02/03\",3,\"18:03:40\",1\r\n";
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "2\r\n" + line + line);
}

TEST_F(RecorderTest, WeekdaysAndPaddingOfTheClockReading) {
  struct Case {
    LocalDateTime t;
    const char* file;
    const char* line;
  };
  const Case cases[] = {
      {{2000, 2, 29, 0, 0, 0}, "HK200002.dat", "\"2000/02/29\",3,\"00:00:00\",1\r\n"},
      {{2026, 12, 20, 7, 5, 9}, "HK202612.dat", "\"2026/12/20\",1,\"07:05:09\",1\r\n"},
      {{1999, 12, 31, 23, 59, 59}, "HK199912.dat", "\"1999/12/31\",6,\"23:59:59\",1\r\n"},
      {{2024, 3, 2, 12, 0, 0}, "HK202403.dat", "\"2024/03/02\",7,\"12:00:00\",1\r\n"},
  };
  for (const Case& c : cases) {
    clock.Set(c.t);
    ASSERT_TRUE(module.RecordUsageEvent(kStart));
    EXPECT_EQ(ReadBytes(dir / c.file), std::string("1\r\n") + c.line);
  }
}

TEST_F(RecorderTest, UnreadableLogIsNotStartedAfresh) {
  // A log that exists but cannot be read (here: a directory in its place) must not be
  // replaced by a log holding only the new record.
  std::filesystem::create_directory(dir / "HK199802.dat");
  WriteBytes(dir / "HK199802.dat" / "keep", "x");
  const Status st = module.RecordUsageEvent(kEnd);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find("HK199802.dat"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat" / "keep"), "x");
}

TEST_F(RecorderTest, ReportLoadTellsMissingFromUnreadableAndLoadsSettingsOnlyWithALog) {
  // No log: nothing is read and no settings file is made.
  EXPECT_EQ(module.LoadMonthForReport("199802").outcome, ReadOutcome::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir / "HK.ini"));
  // Keys that are not six digits name no log, even when a file of that name exists.
  WriteBytes(dir / "HK1998.dat", "1\r\n" + kA);
  for (const char* key : {"1998", "1998021", "19980a", "１９９８０２"})
    EXPECT_EQ(module.LoadMonthForReport(key).outcome, ReadOutcome::kNotFound) << key;

  std::filesystem::create_directory(dir / "HK199801.dat");
  const MainModule::MonthLoad unreadable = module.LoadMonthForReport("199801");
  EXPECT_EQ(unreadable.outcome, ReadOutcome::kUnreadable);
  EXPECT_NE(unreadable.logError.find("HK199801.dat"), std::string::npos);

  WriteBytes(dir / "HK199802.dat", "1\r\n" + kA);
  WriteBytes(dir / "HK.ini", "30,2,3,2\r\n");
  const MainModule::MonthLoad loaded = module.LoadMonthForReport("199802");
  EXPECT_EQ(loaded.outcome, ReadOutcome::kOk);
  EXPECT_TRUE(loaded.settingsStatus);
  EXPECT_EQ(loaded.log.recordCount, 1);
  EXPECT_EQ(loaded.log.Slot(1).time, "09:00:00");
  EXPECT_EQ(loaded.settings, (Settings{30, 2, 3, 2}));
}

TEST(MonthKey, IsTheYearAndMonthOfTheInstantInSixDigits) {
  EXPECT_EQ(MonthKeyOf({1998, 2, 3, 18, 3, 40}), "199802");
  EXPECT_EQ(MonthKeyOf({2026, 12, 31, 23, 59, 59}), "202612");
  EXPECT_EQ(MonthKeyOf({999, 1, 1, 0, 0, 0}), "099901");
  EXPECT_TRUE(IsMonthKey("202601"));
  EXPECT_TRUE(IsMonthKey("000000"));
  for (const char* bad : {"", "20261", "2026011", "2026a1", "2026 1", " 20261", "２０２６０１"})
    EXPECT_FALSE(IsMonthKey(bad)) << bad;
}

TEST_F(RecorderTest, MissingProgramDirectoryIsReported) {
  MainModule elsewhere(dir / "gone", clock, fs);
  EXPECT_FALSE(elsewhere.RecordUsageEvent(kStart));
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST_F(RecorderTest, LeftoverNewFilesOfKilledRewritesAndNothingElseAreRemoved) {
  // The program's own marker, and exactly the names the Windows program made before it
  // (16 hexadecimal digits), for logs, the settings and the alive note.
  const char* leftovers[] = {
      ".HK199802.dat.hakarin-0123456789abcdef",        ".HK.ini.hakarin-fedcba9876543210",
      ".HK1998.dat.hakarin-00000000000000ff",          ".HK199801.dat.0123456789abcdef",
      "..hakarin-alive.hakarin-0123456789abcdef",      ".hakarin.ini.hakarin-0123456789abcdef",
      "..hakarin-alive-kept.hakarin-0123456789abcdef",
  };
  // The user's own files, and names that only look alike. Six letters and digits are what
  // mkstemp gave, but also what a user names a copy.
  const char* kept[] = {
      "HK199802.dat",
      "HK.ini",
      ".HK202612.dat.backup",
      ".HK.ini.backup",
      ".HK199001.dat.Before",
      ".HK199802.dat.a1B2c3",
      ".HK.ini.Zz09aQ",
      ".HK202612.dat.bak",
      ".HK202612.dat.orig2",
      ".HK202612.dat.a1B2c3d",                  // seven characters
      ".HK202612.dat.a-b2c3",                   // not letters and digits
      ".HK202612.dat.hakarin-0123456789abcde",  // 15 digits
      ".HK202612.dat.hakarin-0123456789ABCDEF",
      ".HK202612.dat.hakarin-0123456789abcdef.bak",
      ".HK202612.dat.0123456789ABCDEF",
      ".HKabc.dat.a1B2c3",
      ".HK2026123.dat.a1B2c3",
      ".HK.ini.bak",
      "x.HK199802.dat.a1B2c3",
      ".forminitform.lock",
      ".hakarin-alive",
      ".hakarin-alive.hakarin-0123456789abcdef",
      ".hakarin-alive-kept",
      "hakarin.ini",
      ".hakarin.ini.bak",
  };
  for (const char* name : leftovers)
    WriteBytes(dir / name, "half");
  std::string keptList;
  std::vector<std::string> sorted(std::begin(kept), std::end(kept));
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) {
    WriteBytes(dir / name, "keep");
    keptList += name + "\n";
  }
  EXPECT_EQ(module.RemoveLeftoverTempFiles(), static_cast<int>(std::size(leftovers)));
  EXPECT_EQ(test::ListDir(dir.path()), keptList);
  MainModule missing(dir / "gone", clock, fs);
  EXPECT_EQ(missing.RemoveLeftoverTempFiles(), 0);
}

TEST(TempFileNames, CarryTheMarkerAndSixteenDigits) {
  EXPECT_EQ(TempFileSuffix(0x0123456789abcdefu), ".hakarin-0123456789abcdef");
  EXPECT_EQ(TempFileSuffix(0), ".hakarin-0000000000000000");
  EXPECT_TRUE(IsTempFileNameFor(".HK.ini" + TempFileSuffix(~std::uint64_t{0}), "HK.ini"));
  EXPECT_FALSE(IsTempFileNameFor(".HK.ini" + TempFileSuffix(1), "HK199802.dat"));
}

}  // namespace
}  // namespace hakarin
