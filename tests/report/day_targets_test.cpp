// The dates of a month against a daily target: a table of months, each with its use, its
// rule and today, and what the month and some of its dates come to.
#include "report/day_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "report/csv.h"
#include "report/month.h"

namespace hakarin {
namespace {

const Settings kSettings{15, kTruncate, kTruncate, kEveryRecord};

struct Use {
  int day;
  const char* start;  // "hh:mm"
  const char* end;
};

// One PC's log of the month: a START and an END for each use.
LoadedLog LogOf(int year, int month, const std::vector<Use>& uses) {
  LoadedLog log;
  char date[16];
  for (const Use& u : uses) {
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", year, month, u.day);
    const auto weekday = static_cast<std::int16_t>(WeekdayOf(year, month, u.day));
    log.Append({date, weekday, std::string(u.start) + ":00", kStart});
    log.Append({date, weekday, std::string(u.end) + ":00", kEnd});
  }
  log.recordCount = static_cast<std::int32_t>(log.FilledSlots());
  log.slotCount = log.FilledSlots() + 1;
  return log;
}

// What a date is expected to come to; nothing where it has no target or no difference.
struct DayExpected {
  DayExpected(std::optional<std::int64_t> t, std::optional<std::int64_t> d, bool off = false,
              bool today = false, std::optional<std::string> name = std::nullopt)
      : target(t), difference(d), dayOff(off), soFar(today), holiday(std::move(name)) {}
  std::optional<std::int64_t> target;
  std::optional<std::int64_t> difference;
  bool dayOff;
  bool soFar;
  std::optional<std::string> holiday;
};

struct MonthCase {
  const char* name;
  int year;
  int month;
  // Each PC's use; more than one: time used on two at once counts once.
  std::vector<std::vector<Use>> pcs;
  int targetMinutes;
  WorkDays workDays;
  std::map<int, std::string> holidays;  // day of the month -> name
  int today[3];                         // year, month, day
  std::int64_t total;
  std::int64_t target;
  std::int64_t over;
  std::int64_t under;
  std::map<int, DayExpected> days;  // day of the month -> what it comes to
};

void PrintTo(const MonthCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr WorkDays kMonToSat = 0b1111110;

const MonthCase kMonths[] = {
    // March 2026: the 1st a Sunday, 22 weekdays. On target, over, under, and the 19 working
    // days without use under by their whole target.
    {"plain_month",
     2026,
     3,
     {{{2, "09:00", "17:00"}, {3, "09:00", "18:15"}, {4, "09:00", "16:30"}}},
     480,
     kMondayToFriday,
     {},
     {2030, 1, 1},
     480 + 555 + 450,
     22 * 480,
     75,
     30 + 19 * 480,
     {{1, {0, std::nullopt, true}},
      {2, {480, 0}},
      {3, {480, 75}},
      {4, {480, -30}},
      {5, {480, -480}},
      {7, {0, std::nullopt, true}},
      {31, {480, -480}}}},
    // Saturdays are working days too; Sunday's use is all over.
    {"days_off_and_six_work_days",
     2026,
     3,
     {{{1, "10:00", "11:00"}, {7, "09:00", "13:00"}}},
     480,
     kMonToSat,
     {},
     {2030, 1, 1},
     300,
     26 * 480,
     60,
     26 * 480 - 240,
     {{1, {0, 60, true}}, {7, {480, -240}}, {8, {0, std::nullopt, true}}}},
    // A holiday on a Friday owes nothing and shows nothing.
    {"holiday_on_a_working_day",
     2026,
     3,
     {{{19, "09:00", "17:00"}}},
     480,
     kMondayToFriday,
     {{20, "春分の日"}},
     {2030, 1, 1},
     480,
     21 * 480,
     0,
     20 * 480,
     {{19, {480, 0}}, {20, {0, std::nullopt, true, false, "春分の日"}}}},
    // Use on a holiday is all over; a day off of the user's own has no name.
    {"use_on_a_holiday",
     2026,
     3,
     {{{20, "09:00", "12:00"}, {30, "09:00", "09:30"}}},
     480,
     kMondayToFriday,
     {{20, "春分の日"}, {30, ""}, {31, ""}},
     {2030, 1, 1},
     210,
     19 * 480,
     210,
     19 * 480,
     {{20, {0, 180, true, false, "春分の日"}},
      {30, {0, 30, true, false, ""}},
      {31, {0, std::nullopt, true, false, ""}}}},
    // February 2027: 28 days, the 1st a Monday, 20 weekdays; no use at all.
    {"short_month",
     2027,
     2,
     {{}},
     450,
     kMondayToFriday,
     {},
     {2030, 1, 1},
     0,
     20 * 450,
     0,
     20 * 450,
     {{26, {450, -450}}, {28, {0, std::nullopt, true}}}},
    // Today the 4th: its target counts so far; the dates after it owe nothing yet.
    {"current_month",
     2026,
     3,
     {{{2, "09:00", "17:30"}, {4, "09:00", "12:00"}}},
     480,
     kMondayToFriday,
     {},
     {2026, 3, 4},
     510 + 180,
     3 * 480,
     30,
     480 + 300,
     {{2, {480, 30}},
      {3, {480, -480}},
      {4, {480, -300, false, true}},
      {5, {std::nullopt, std::nullopt}},
      {7, {std::nullopt, std::nullopt, true}}}},
    // A month after today owes nothing at all.
    {"month_after_today",
     2026,
     3,
     {{}},
     480,
     kMondayToFriday,
     {},
     {2026, 2, 27},
     0,
     0,
     0,
     0,
     {{2, {std::nullopt, std::nullopt}}}},
    // Two PCs at once on a holiday: 09:00-12:00 and 11:00-13:00 count 4 hours, all over;
    // on a working day the overlap counts once against the target too.
    {"several_pcs_overlap_on_a_holiday",
     2026,
     3,
     {{{20, "09:00", "12:00"}, {23, "09:00", "15:00"}},
      {{20, "11:00", "13:00"}, {23, "14:00", "18:00"}}},
     480,
     kMondayToFriday,
     {{20, "春分の日"}},
     {2030, 1, 1},
     240 + 540,
     21 * 480,
     240 + 60,
     20 * 480,
     {{20, {0, 240, true, false, "春分の日"}}, {23, {480, 60}}}},
};

class MonthAgainstTarget : public ::testing::TestWithParam<MonthCase> {};

TEST_P(MonthAgainstTarget, GivesEachDateAndTheMonth) {
  const MonthCase& c = GetParam();
  DayTotals totals(c.year, c.month);
  if (c.pcs.size() > 1)
    totals.CountOverlapsOnce(kSettings);
  for (const std::vector<Use>& uses : c.pcs) {
    WalkPages(LogOf(c.year, c.month, uses), kSettings, c.year, 1, true,
              [&](const NumberedPage& page) { totals.Add(page.page); });
  }
  Holidays holidays;
  for (const auto& [day, name] : c.holidays)
    holidays.Add(c.year, c.month, day, name);
  const TargetRule rule{c.targetMinutes, c.workDays, &holidays, c.today[0], c.today[1], c.today[2]};
  const MonthTargets month = ApplyTargets(totals, c.year, c.month, rule);

  EXPECT_EQ(month.totalMinutes, c.total);
  EXPECT_EQ(month.targetMinutes, c.target);
  EXPECT_EQ(month.overMinutes, c.over);
  EXPECT_EQ(month.underMinutes, c.under);
  EXPECT_EQ(month.balanceMinutes, c.total - c.target);
  ASSERT_EQ(month.days.size(), totals.days().size());
  for (const auto& [day, want] : c.days) {
    const DayTarget& got = month.days[static_cast<std::size_t>(day - 1)];
    EXPECT_EQ(got.targetMinutes, want.target) << "day " << day;
    EXPECT_EQ(got.differenceMinutes, want.difference) << "day " << day;
    EXPECT_EQ(got.dayOff, want.dayOff) << "day " << day;
    EXPECT_EQ(got.soFar, want.soFar) << "day " << day;
    EXPECT_EQ(got.holiday, want.holiday) << "day " << day;
  }
  // Only today is so far.
  const auto soFar = std::count_if(month.days.begin(), month.days.end(),
                                   [](const DayTarget& d) { return d.soFar; });
  EXPECT_EQ(soFar, c.today[0] == c.year && c.today[1] == c.month ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Months, MonthAgainstTarget, ::testing::ValuesIn(kMonths),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a target the month's CSV is the one it always was; with one, the dates' lines
// gain target,difference, and the rows' lines stay.
TEST(MonthCsvAgainstTarget, ChangesOnlyTheDatesLinesAndOnlyWithATarget) {
  const LoadedLog log = LogOf(2026, 3, {{2, "09:00", "17:30"}, {1, "10:00", "10:45"}});
  const std::string plain = MonthCsvFile(log, kSettings, 2026, "202603");
  Holidays none;
  const TargetRule off{0, kMondayToFriday, &none, 2030, 1, 1};
  EXPECT_EQ(MonthCsvFile(log, kSettings, 2026, "202603", &off), plain);

  const TargetRule on{480, kMondayToFriday, &none, 2026, 3, 3};
  const std::string withTarget = MonthCsvFile(log, kSettings, 2026, "202603", &on);
  const std::size_t rowsEnd = plain.find("\r\n\r\n");
  ASSERT_NE(rowsEnd, std::string::npos);
  EXPECT_EQ(withTarget.substr(0, rowsEnd), plain.substr(0, rowsEnd));
  const std::string dates = withTarget.substr(rowsEnd + 4);
  EXPECT_TRUE(dates.starts_with("date,weekday,minutes,total,target,difference\r\n")) << dates;
  EXPECT_NE(dates.find("\r\n2026-03-01,日,45,00:45,00:00,+00:45\r\n"), std::string::npos) << dates;
  EXPECT_NE(dates.find("\r\n2026-03-02,月,510,08:30,08:00,+00:30\r\n"), std::string::npos) << dates;
  EXPECT_NE(dates.find("\r\n2026-03-03,火,0,00:00,08:00,-08:00\r\n"), std::string::npos) << dates;
  EXPECT_NE(dates.find("\r\n2026-03-04,水,0,00:00,,\r\n"), std::string::npos) << dates;
  EXPECT_NE(dates.find("\r\n2026-03-07,土,0,00:00,,\r\n"), std::string::npos) << dates;
}

}  // namespace
}  // namespace hakarin
