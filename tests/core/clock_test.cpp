/*
 * Checks the calendar arithmetic, the date checks and the text parsing against fixed tables, so no
 * result depends on the current time. Day counts, weekdays and month lengths come first, then
 * second-wise steps between local times, then parsing. Several checks run a pair of functions
 * against each other, so a change to one side of a pair shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/clock.h"

namespace hakarin {
namespace {

TEST(CalendarTest, DaysWeekdaysAndMonthLengths) {
  const struct {
    int year, month, day;
    std::int64_t days;  // since 1970-01-01
    int weekday;        // 1 = Sunday
  } cases[] = {
      {1970, 1, 1, 0, 5},       {1969, 12, 31, -1, 4},
      {2000, 2, 29, 11016, 3},  {2000, 3, 1, 11017, 4},
      {2026, 1, 1, 20454, 5},   {2026, 12, 31, 20818, 5},
      {1600, 1, 1, -135140, 7}, {2400, 12, 31, 157419, 1},
      {2026, 1, 32, 20485, 1},  // past the month's end: the next month
      {2026, 3, 0, 20512, 7},   // day 0: the last of the month before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month) + "/" +
                 std::to_string(c.day));
    // Day numbers may fall outside the month: 2026/1/32 is 20454 + 31 = 20485, the same as
    // 2026/2/1. Dates before 1970 count down from 0.
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
    // Thursday 1970/1/1 is 5, so day -1 must give 4; a remainder that goes negative before 1970
    // would break this.
    EXPECT_EQ(WeekdayOf(c.year, c.month, c.day), c.weekday);
  }

  // 1900 and 2000 pin the century rule: only the one divisible by 400 has 29 days. Months 0 and 13
  // have 0 days.
  const struct {
    int year, month, days;
  } months[] = {{2026, 1, 31}, {2026, 2, 28},  {2024, 2, 29}, {1900, 2, 28}, {2000, 2, 29},
                {2026, 4, 30}, {2026, 12, 31}, {2026, 0, 0},  {2026, 13, 0}};
  for (const auto& m : months) {
    SCOPED_TRACE(std::to_string(m.year) + "/" + std::to_string(m.month));
    EXPECT_EQ(DaysInMonth(m.year, m.month), m.days);
    EXPECT_EQ(IsValidDate(m.year, m.month, m.days), m.days > 0);
    // For months 0 and 13 this tries day 1, so the month itself must be refused.
    EXPECT_FALSE(IsValidDate(m.year, m.month, m.days + 1));
    EXPECT_FALSE(IsValidDate(m.year, m.month, 0));
  }
}

TEST(CalendarTest, AddSecondsCrossesDaysMonthsAndYears) {
  const struct {
    LocalDateTime from;
    std::int64_t seconds;
    LocalDateTime to;
  } cases[] = {
      {{2026, 3, 1, 0, 0, 5}, -10, {2026, 2, 28, 23, 59, 55}},
      {{2024, 3, 1, 0, 0, 0}, -1, {2024, 2, 29, 23, 59, 59}},
      {{2026, 1, 1, 0, 1, 0}, -120, {2025, 12, 31, 23, 59, 0}},
      {{2026, 12, 31, 23, 59, 59}, 1, {2027, 1, 1, 0, 0, 0}},
      {{1970, 1, 1, 0, 0, 0}, -86401, {1969, 12, 30, 23, 59, 59}},
      {{2026, 6, 15, 12, 0, 0}, 0, {2026, 6, 15, 12, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.from) + " " + FormatTime(c.from) + " " + std::to_string(c.seconds));
    EXPECT_EQ(AddSeconds(c.from, c.seconds), c.to);
    // The difference is signed, to minus from, and undoes AddSeconds.
    EXPECT_EQ(SecondsBetween(c.from, c.to), c.seconds);
  }
}

TEST(ParseDateTimeTest, OnlyTwoDigitFieldsOfAValidInstant) {
  const auto parsed = ParseDateTime("2024/02/29", "23:59:58");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(FormatDate(*parsed) + " " + FormatTime(*parsed), "2024/02/29 23:59:58");
  // One day across the leap day, plus 59 * 60 + 58 = 3598 seconds.
  EXPECT_EQ(SecondsBetween(*ParseDateTime("2024/02/28", "23:00:00"), *parsed), 86400 + 3598);

  // Each row spoils one half only, so the other half cannot cause the refusal.
  const struct {
    const char* date;
    const char* time;
  } refused[] = {
      {"2026/02/29", "10:00:00"},  // not a leap year
      {"2026/13/01", "10:00:00"},  {"2026/00/01", "10:00:00"}, {"2026/01/00", "10:00:00"},
      {"2026/01/01", "24:00:00"},  {"2026/01/01", "10:60:00"}, {"2026/01/01", "10:00:60"},
      {"2026/+1/01", "10:00:00"},  // a sign or a blank is no digit
      {"2026/-1/01", "10:00:00"},  {"2026/ 1/01", "10:00:00"}, {"-026/01/01", "10:00:00"},
      {"-000/01/01", "10:00:00"},  {"2026/01/01", "+1:00:00"}, {"2026/01/01", "10:0x:00"},
      {"2026-01-01", "10:00:00"},  {"2026/1/01", "10:00:00"},  {"2026/01/01", "10:00:0"},
      {"2026/01/011", "10:00:00"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.date) + " " + r.time);
    EXPECT_FALSE(ParseDateTime(r.date, r.time));
  }
}

}  // namespace
}  // namespace hakarin
