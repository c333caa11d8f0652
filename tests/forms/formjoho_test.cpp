// The report window's handlers: the load, the page buttons and their enabled states, both
// display modes, the month without a log and typed month keys that name no file, the log
// that cannot be read, the settings and the log read afresh for every page, and unloading.
#include "forms/formjoho.h"

#include <gtest/gtest.h>

#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using forms::FormJoho;
using test::At;
using test::FakeWindow;
using test::JanuaryPairs;
using test::JanuaryRow;
using test::kBlankRow;
using test::Page;
using test::Rows;

class ReportTest : public test::FormTest {
 protected:
  FakeWindow& OpenReport() { return Open(FormJoho::kName); }
  FormJoho& Report() { return Form<FormJoho>(); }
  // comdtop and comdnext enabled, as "top,next".
  std::string Enabled() {
    FakeWindow& w = *opened.window;
    return std::string(w.IsEnabled("comdtop") ? "1" : "0") + "," +
           (w.IsEnabled("comdnext") ? "1" : "0");
  }
};

TEST_F(ReportTest, LoadCentresAndShowsTheWindowTopmostWithoutActivatingIt) {
  WriteLog("202601", JanuaryPairs(1));
  FakeWindow& w = OpenReport();
  EXPECT_EQ(w.centred, 1);
  EXPECT_TRUE(w.shownTopmost);
}

struct TodayCase {
  const char* name;
  LocalDateTime now;
  const char* year;
  const char* month;
  int lastListedYear;  // the year list runs from 1998 to this one
};

class LoadTodayTest : public ReportTest, public ::testing::WithParamInterface<TodayCase> {};

TEST_P(LoadTodayTest, ListsAndTodaysYearAndMonthAsText) {
  const TodayCase& c = GetParam();
  clock.Set(c.now);
  const std::string key = std::string(c.year) + c.month;
  WriteLog(key, {At(c.now.year, c.now.month, 1, "09:00", kStart),
                 At(c.now.year, c.now.month, 1, "18:30", kEnd)});
  FakeWindow& w = OpenReport();
  EXPECT_EQ(w.Items("combtuki"), (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07",
                                                           "08", "09", "10", "11", "12"}));
  // 1998 to 2003 always, then every later year up to today's.
  std::vector<std::string> years;
  for (int y = 1998; y <= c.lastListedYear; ++y)
    years.push_back(std::to_string(y));
  EXPECT_EQ(w.Items("combnen"), years);
  // The text is set also when the year is not in the list.
  EXPECT_EQ(w.Text("combnen"), c.year);
  EXPECT_EQ(w.Text("combtuki"), c.month);
  // The first page of that month, built at load.
  EXPECT_EQ(w.Text("lablsdate_0"), std::string(c.month) + "/01");
  EXPECT_EQ(w.Text("lablktime_0"), "09:30");
  EXPECT_EQ(Report().SaveWorkIdx, 3);
  EXPECT_TRUE(boxes.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Today, LoadTodayTest,
    ::testing::Values(
        TodayCase{"year_after_the_first_items", {2026, 1, 20, 12, 0, 0}, "2026", "01", 2026},
        TodayCase{"year_among_the_first_items", {2001, 3, 9, 8, 0, 0}, "2001", "03", 2003},
        TodayCase{"december", {1998, 12, 31, 23, 59, 0}, "1998", "12", 2003},
        TodayCase{"year_after_2003", {2004, 6, 1, 8, 0, 0}, "2004", "06", 2004}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, ElevenPairsPageByPage) {
  WriteLog("202601", JanuaryPairs(11));
  FakeWindow& w = OpenReport();
  std::vector<std::string> first;
  for (int i = 0; i < 10; ++i)
    first.push_back(JanuaryRow(5 + i, "08:00", "17:00", "09:00"));
  EXPECT_EQ(Rows(w), first);
  EXPECT_EQ(Enabled(), "0,1");
  EXPECT_EQ(Report().SaveWorkIdx, 21);

  w.Click("comdnext");
  EXPECT_EQ(Rows(w), Page({JanuaryRow(15, "08:00", "17:00", "09:00")}));
  EXPECT_EQ(Enabled(), "1,0");
  EXPECT_EQ(Report().SaveWorkIdx, 23);

  // First page and redisplay both start over at record 1, from page two and from page one.
  for (const char* button : {"comdtop", "comdHyoji"}) {
    SCOPED_TRACE(button);
    w.Click(button);
    EXPECT_EQ(Rows(w), first);
    EXPECT_EQ(Enabled(), "0,1");
    EXPECT_EQ(Report().SaveWorkIdx, 21);
  }
  EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(ReportTest, TenPairsAndAStartLeaveTheStartAloneOnPageTwo) {
  auto records = JanuaryPairs(10);
  records.push_back(At(2026, 1, 20, "08:30", kStart));
  WriteLog("202601", records);
  FakeWindow& w = OpenReport();
  EXPECT_EQ(Rows(w)[9], JanuaryRow(14, "08:00", "17:00", "09:00"));
  EXPECT_EQ(Enabled(), "0,1");
  EXPECT_EQ(Report().SaveWorkIdx, 21);

  w.Click("comdnext");
  EXPECT_EQ(Rows(w), Page({"01/20|火|08:30| | | | "}));
  EXPECT_EQ(Enabled(), "1,0");
  EXPECT_EQ(Report().SaveWorkIdx, 22);
}

struct ModeCase {
  const char* name;
  const char* settings;
  std::vector<std::string> rows;
};

class DisplayModeTest : public ReportTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModeTest, TheModeOfTheSettingsFileSteersTheWalk) {
  const ModeCase& c = GetParam();
  WriteSettings(c.settings);
  WriteLog("202601", {At(2026, 1, 5, "08:00", kStart), At(2026, 1, 5, "12:00", kEnd),
                      At(2026, 1, 5, "13:00", kStart), At(2026, 1, 5, "18:00", kEnd),
                      At(2026, 1, 6, "09:10", kStart), At(2026, 1, 6, "17:50", kEnd)});
  FakeWindow& w = OpenReport();
  EXPECT_EQ(Rows(w), Page(c.rows));
  EXPECT_EQ(Enabled(), "0,0");
  EXPECT_EQ(Report().SaveWorkIdx, 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayModeTest,
                         ::testing::Values(ModeCase{"every_record",
                                                    "15,1,1,1",
                                                    {JanuaryRow(5, "08:00", "12:00", "04:00"),
                                                     JanuaryRow(5, "13:00", "18:00", "05:00"),
                                                     JanuaryRow(6, "09:10", "17:50", "08:45")}},
                                           ModeCase{"first_and_last_of_each_date",
                                                    "15,1,1,2",
                                                    {JanuaryRow(5, "08:00", "18:00", "10:00"),
                                                     JanuaryRow(6, "09:10", "17:50", "08:45")}},
                                           // Rounding to the nearer quarter on both sides: 09:10 ->
                                           // 09:15, 17:50 -> 17:45.
                                           ModeCase{"first_and_last_rounded_to_the_nearer",
                                                    "15,3,3,2",
                                                    {JanuaryRow(5, "08:00", "18:00", "10:00"),
                                                     JanuaryRow(6, "09:10", "17:50", "08:30")}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, MonthWithoutALogAsksTheNoDataBoxAndChangesNothingElse) {
  FakeWindow& w = OpenReport();  // no log for January 2026
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt, "該当データがありません。");
  // OK alone, the question icon, the third button the default.
  EXPECT_EQ(test::KindOf(boxes.asked[0]),
            (test::BoxKind{forms::BoxButtons::kOk, forms::BoxIcon::kQuestion,
                           forms::DefaultButton::kThird}));
  EXPECT_EQ(Rows(w), Page({}));
  // As created: both buttons enabled, SaveWorkIdx 1. No settings were loaded or created.
  EXPECT_EQ(Enabled(), "1,1");
  EXPECT_EQ(Report().SaveWorkIdx, 1);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(ReportTest, LogThatCannotBeReadAsksItsOwnBoxNamingTheFile) {
  WriteLog("202601", JanuaryPairs(2));
  WriteSettings("15,1,1,1");
  FakeWindow& w = OpenReport();
  ASSERT_EQ(Rows(w)[0], JanuaryRow(5, "08:00", "17:00", "09:00"));
  ASSERT_TRUE(boxes.asked.empty());

  // A directory in the place of the February log: it exists, but no log can be read
  // from it (permission bits would not stop root).
  std::filesystem::create_directory(LogPath("202602"));
  w.Type("combnen", "2026");
  w.Type("combtuki", "02");
  w.Click("comdHyoji");
  ASSERT_EQ(boxes.asked.size(), 1u);
  const std::string& prompt = boxes.asked[0].prompt;
  EXPECT_EQ(prompt.rfind("HK202602.dat を読み込めません", 0), 0u) << prompt;
  EXPECT_NE(prompt.find(LogPath("202602").string()), std::string::npos) << prompt;
  EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
  // As for a month without a log: the rows are blank, the buttons stay as they were and
  // SaveWorkIdx as the redisplay set it.
  EXPECT_EQ(Rows(w), Page({}));
  EXPECT_EQ(Enabled(), "0,0");
  EXPECT_EQ(Report().SaveWorkIdx, 1);
}

TEST_F(ReportTest, NextPageInAnotherMonthKeepsTheStateOfThePageBefore) {
  WriteLog("202601", JanuaryPairs(11));
  WriteLog("202512", JanuaryPairs(2));  // 4 records, fewer than SaveWorkIdx will be
  FakeWindow& w = OpenReport();
  w.Click("comdnext");
  ASSERT_EQ(Report().SaveWorkIdx, 23);
  ASSERT_EQ(Enabled(), "1,0");

  // A month without a log: the box, blank rows, nothing else changes.
  w.Type("combnen", "2026");
  w.Type("combtuki", "02");
  w.SetEnabled("comdnext", true);
  w.Click("comdnext");
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(Rows(w), Page({}));
  EXPECT_EQ(Report().SaveWorkIdx, 23);
  EXPECT_EQ(Enabled(), "1,1");

  // A month with a log shorter than SaveWorkIdx: blank rows, first page usable only.
  w.Type("combnen", "2025");
  w.Type("combtuki", "12");
  w.Click("comdnext");
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(Rows(w), Page({}));
  EXPECT_EQ(Report().SaveWorkIdx, 23);
  EXPECT_EQ(Enabled(), "1,0");
}

struct KeyCase {
  const char* name;
  const char* year;
  const char* month;
  const char* lureFile;  // a file that the first characters of the key would name
};

class TypedKeyTest : public ReportTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TypedKeyTest, AKeyThatIsNotSixDigitsNamesNoFile) {
  const KeyCase& c = GetParam();
  WriteLog("202601", JanuaryPairs(1));
  FakeWindow& w = OpenReport();
  ASSERT_EQ(Rows(w)[0], JanuaryRow(5, "08:00", "17:00", "09:00"));
  test::WriteBytes(dir / c.lureFile, test::LogBytes(2, JanuaryPairs(1)));

  w.Type("combnen", c.year);
  w.Type("combtuki", c.month);
  w.Click("comdHyoji");
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt, "該当データがありません。");
  EXPECT_EQ(Rows(w), Page({}));
  EXPECT_EQ(Report().SaveWorkIdx, 1);  // set by redisplay; the page did not move it
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeyTest,
    ::testing::Values(KeyCase{"one_digit_month", "2026", "1", "HK20261.dat"},
                      KeyCase{"one_digit_month_five", "2026", "5", "HK20265.dat"},
                      KeyCase{"trailing_letter", "2026", "01x", "HK202601.dat"},
                      KeyCase{"seven_digits", "2026", "011", "HK202601.dat"},
                      KeyCase{"two_digit_year", "26", "01", "HK2601.dat"},
                      KeyCase{"blank_before", " 2026", "01", "HK 2026.dat"},
                      KeyCase{"full_width_digits", "２０２６", "01", "HK202601.dat"},
                      KeyCase{"path_separator", "../20", "01", "HK202601.dat"},
                      KeyCase{"empty", "", "", "HK.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, TypedSixDigitKeyShowsThatMonth) {
  WriteLog("202601", JanuaryPairs(1));
  WriteLog("199905", {At(1999, 5, 3, "10:00", kStart), At(1999, 5, 3, "11:20", kEnd)});
  FakeWindow& w = OpenReport();
  w.Type("combnen", "1999");
  w.Pick("combtuki", 4);  // "05" from the list
  w.Click("comdHyoji");
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(Rows(w), Page({"05/03|月|10:00|05/03|月|11:20|01:15"}));
}

struct EmptyCase {
  const char* name;
  const char* bytes;
};

class EmptyLogTest : public ReportTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyLogTest, BlankPageBothButtonsDisabled) {
  test::WriteBytes(LogPath("202601"), GetParam().bytes);
  FakeWindow& w = OpenReport();
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(Rows(w), Page({}));
  EXPECT_EQ(Enabled(), "0,0");
  EXPECT_EQ(Report().SaveWorkIdx, 1);
}

INSTANTIATE_TEST_SUITE_P(Logs, EmptyLogTest,
                         ::testing::Values(EmptyCase{"count_zero", "0\r\n"},
                                           EmptyCase{"empty_file", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, CountBeyondTheRecordsWalksTheEmptySlotsWithoutFailing) {
  test::WriteBytes(LogPath("202601"), "5\r\n");
  FakeWindow& w = OpenReport();
  // The five empty slots are end records with empty texts: row 0 gets empty (not blank)
  // end date and time cells, and no elapsed time.
  EXPECT_EQ(Rows(w), Page({" | | || || "}));
  EXPECT_EQ(Enabled(), "0,0");
  EXPECT_EQ(Report().SaveWorkIdx, 6);
}

TEST_F(ReportTest, EveryPageReadsTheSettingsFileAfresh) {
  WriteLog("202601", JanuaryPairs(11, "08:07", "17:53"));
  FakeWindow& w = OpenReport();
  // No settings file: the page created it with the defaults and used them.
  EXPECT_EQ(test::ReadBytes(SettingsPath()), "15,1,1,1\r\n");
  EXPECT_EQ(w.Text("lablktime_0"), "09:45");

  WriteSettings("15,3,3,1");
  w.Click("comdnext");
  EXPECT_EQ(w.Text("lablktime_0"), "10:00");

  WriteSettings("15,2,1,2");  // 08:07 -> 08:15, 17:53 -> 17:45
  w.Click("comdtop");
  EXPECT_EQ(w.Text("lablktime_0"), "09:30");
}

TEST_F(ReportTest, EveryPageReadsTheLogAfresh) {
  WriteLog("202601", JanuaryPairs(1));
  FakeWindow& w = OpenReport();
  WriteLog("202601", JanuaryPairs(2));
  w.Click("comdHyoji");
  EXPECT_EQ(Rows(w)[1], JanuaryRow(6, "08:00", "17:00", "09:00"));
}

TEST_F(ReportTest, CloseButtonUnloadsTheWindow) {
  WriteLog("202601", JanuaryPairs(1));
  FakeWindow& w = OpenReport();
  EXPECT_FALSE(w.unloaded);
  w.Click("comdtojiru");
  EXPECT_TRUE(w.unloaded);
}

}  // namespace
}  // namespace hakarin
