#include "report/elapsed_time.h"

#include <gtest/gtest.h>

#include <string>

namespace hakarin {
namespace {

constexpr int kYear = 2026;  // a common year

Settings Rounding(std::int16_t unit, std::int16_t startMode, std::int16_t endMode) {
  return Settings{unit, startMode, endMode, kEveryRecord};
}

struct WorkedExample {
  std::int16_t unit;
  std::int16_t startMode;
  std::int16_t endMode;
  const char* startDate;
  const char* startTime;
  const char* endDate;
  const char* endTime;
  const char* expected;
};

TEST(ElapsedTimeTest, WorkedExamples) {
  const WorkedExample cases[] = {
      {15, 1, 1, "01/25", "08:07", "01/25", "17:52", "09:45"},
      {15, 2, 2, "01/25", "08:07", "01/25", "17:52", "09:45"},
      {15, 3, 3, "01/25", "08:07", "01/25", "17:53", "10:00"},
      {10, 3, 3, "01/25", "08:05", "01/25", "17:25", "09:20"},
      {15, 2, 2, "01/25", "08:30", "01/25", "17:30", "09:00"},
      {45, 2, 1, "01/25", "08:50", "01/25", "17:10", "07:30"},
      {60, 3, 3, "01/25", "08:45", "01/25", "17:20", "08:00"},
      {15, 0, 4, "01/25", "08:07", "01/25", "17:52", "09:45"},
      {15, 1, 1, "01/25", "22:10", "01/26", "01:20", "03:15"},
      {1, 1, 1, "01/25", "10:00", "01/25", "09:30", "-1:30"},
      {1, 1, 1, "01/25", "23:00", "01/25", "09:30", "14:30"},
      {1, 1, 1, "01/01", "08:00", "01/06", "09:00", "21:00"},
      {15, 1, 1, "0000/00/00", "22:10", "01/26", "01:20", "21:15"},
      {15, 1, 1, "01/25", "08:00", "01/25", "08:00", "00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.startDate) + " " + c.startTime + " -> " + c.endDate + " " +
                 c.endTime + " unit " + std::to_string(c.unit));
    EXPECT_EQ(ElapsedTime(c.startDate, c.startTime, c.endDate, c.endTime,
                          Rounding(c.unit, c.startMode, c.endMode), kYear),
              c.expected);
  }
}

struct RoundCase {
  std::int32_t minute;
  std::int32_t unit;
  std::int32_t mode;
  std::int32_t expected;
};

TEST(RoundMinutesTest, ModesAndUnits) {
  const RoundCase cases[] = {
      // A unit of 1: no mode changes any minute.
      {7, 1, 1, 7},
      {7, 1, 2, 7},
      {7, 1, 3, 7},
      {59, 1, 2, 59},
      // A unit of 60: truncate drops the minutes, round-up moves 1..59 to the next hour,
      // nearest moves 31..59 up and keeps 0..30.
      {59, 60, 1, 0},
      {0, 60, 2, 0},
      {1, 60, 2, 60},
      {59, 60, 2, 60},
      {30, 60, 3, 0},
      {31, 60, 3, 60},
      {0, 60, 3, 0},
      // Nearest with an even unit: exactly half goes down, one more goes up.
      {5, 10, 3, 0},
      {6, 10, 3, 10},
      {37, 15, 3, 30},
      {38, 15, 3, 45},
      // Round-up of a minute already on the unit stays.
      {30, 15, 2, 30},
      {31, 15, 2, 45},
      // Rounding up past the hour counts on after it.
      {50, 15, 2, 60},
      {50, 45, 2, 90},
      // Any other mode leaves the minute.
      {7, 15, 0, 7},
      {7, 15, 4, 7},
      {7, 15, -1, 7},
      // A unit of 0 (hand-edited settings) leaves the minute instead of dividing by zero.
      {7, 0, 1, 7},
      {7, 0, 2, 7},
      {7, 0, 3, 7},
      // Floor division: negative minutes and units go through the same steps.
      {-5, 15, 1, -15},
      {-5, 15, 2, 0},
      {7, -15, 1, 15},
      {7, -15, 2, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundMinutes(c.minute, c.unit, c.mode), c.expected)
        << "minute " << c.minute << " unit " << c.unit << " mode " << c.mode;
  }
}

TEST(ElapsedTimeTest, OneSideOutsideTheModesIsLeftUnrounded) {
  // Start mode 9 keeps 08:07; end mode 1 truncates 17:52 to 17:45.
  EXPECT_EQ(ElapsedTime("01/25", "08:07", "01/25", "17:52", Rounding(15, 9, 1), kYear), "09:38");
  // Start truncated to 08:00, end mode 9 keeps 17:52.
  EXPECT_EQ(ElapsedTime("01/25", "08:07", "01/25", "17:52", Rounding(15, 1, 9), kYear), "09:52");
}

TEST(ElapsedTimeTest, UnitZeroCountsTheMinutesAsTheyStand) {
  EXPECT_EQ(ElapsedTime("01/25", "08:07", "01/25", "17:52", Rounding(0, 1, 2), kYear), "09:45");
  EXPECT_EQ(ElapsedMinutes("01/25", "08:07", "01/25", "17:52", Rounding(0, 3, 3), kYear),
            9 * 60 + 45);
}

TEST(ElapsedTimeTest, MissingDateCountsOnlyTheTimes) {
  const Settings s = Rounding(1, 1, 1);
  // An end after midnight with either date missing gives a negative total.
  EXPECT_EQ(ElapsedMinutes("01/25", "22:10", "0000/00/00", "01:20", s, kYear), -(20 * 60 + 50));
  EXPECT_EQ(ElapsedTime("01/25", "22:10", "0000/00/00", "01:20", s, kYear), "21:10");
  EXPECT_EQ(ElapsedTime("0000/00/00", "08:00", "0000/00/00", "17:30", s, kYear), "09:30");
}

TEST(ElapsedTimeTest, SecondsAndFullDatesAreAccepted) {
  const Settings s = Rounding(15, 1, 1);
  EXPECT_EQ(ElapsedTime("01/25", "08:07:59", "01/25", "17:52:01", s, kYear), "09:45");
  EXPECT_EQ(ElapsedTime("2026/01/25", "22:10:00", "2026/01/26", "01:20:00", s, kYear), "03:15");
  // Full dates carry their own year: across a year end.
  EXPECT_EQ(ElapsedMinutes("1999/12/31", "23:00", "2000/01/01", "01:00", s, kYear), 120);
}

TEST(ElapsedTextTest, TextStepKeepsTheLastTwoCharacters) {
  const struct {
    std::int64_t minutes;
    const char* expected;
  } cases[] = {
      {0, "00:00"},
      {9 * 60 + 5, "09:05"},
      {99 * 60 + 59, "99:59"},
      {100 * 60, "00:00"},
      {121 * 60, "21:00"},
      {-30, "-1:30"},
      {-60, "-1:00"},
      {-9 * 60, "-9:00"},
      {-9 * 60 - 1, "10:59"},    // hours -10, minutes 59: the sign is lost
      {-13 * 60 - 30, "14:30"},  // hours -14, minutes 30
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElapsedText(c.minutes), c.expected) << c.minutes << " minutes";
  }
}

TEST(ElapsedTimeTest, MalformedTimesReadAsZeroWithoutFailing) {
  const Settings s = Rounding(15, 1, 1);
  const struct {
    const char* startTime;
    const char* endTime;
    std::int64_t expected;
  } cases[] = {
      {"", "", 0},
      {"", "10:30", 10 * 60 + 30},
      {"8", "10", 2 * 60},              // hour only, minute missing
      {"ab:cd", "09:xx", 9 * 60},       // no digits
      {" 8:07", "17:52", 9 * 60 + 45},  // a leading blank is skipped: " 8" is 8, "07" is 7
      {"08:7", "17:52", 9 * 60 + 45},   // one-digit minute
      {"-1:00", "00:00", 60},           // a sign is read
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ElapsedMinutes("01/25", c.startTime, "01/25", c.endTime, s, kYear), c.expected)
        << "'" << c.startTime << "' -> '" << c.endTime << "'";
  }
}

TEST(DaySpanTest, CalendarDaysBetweenDates) {
  const struct {
    const char* start;
    const char* end;
    int year;
    std::int64_t expected;
  } cases[] = {
      {"01/25", "01/26", 2026, 1},
      {"01/26", "01/25", 2026, -1},
      {"01/01", "12/31", 2026, 364},
      {"01/01", "12/31", 2024, 365},
      // Month and day count in the current year while it has the day.
      {"02/28", "03/01", 2026, 1},
      {"02/28", "03/01", 2024, 2},
      // 02/29 in a common current year: the row's month-and-day dates count in the latest
      // leap year before it, where the span is the one of the log's own year.
      {"02/28", "02/29", 2026, 1},
      {"02/29", "03/01", 2025, 1},
      {"02/29", "02/29", 2023, 0},
      {"02/28", "03/01", 2025, 1},  // no 02/29 in the row: the current year holds
      // Full dates use their own year; a mixed pair puts the short one in the current year.
      {"2024/02/28", "2024/03/01", 2026, 2},
      {"2025/12/31", "01/01", 2026, 1},
      // Either date missing: 0.
      {"0000/00/00", "01/26", 2026, 0},
      {"01/25", "0000/00/00", 2026, 0},
      // Texts that name no day give 0 instead of failing.
      {"", "01/26", 2026, 0},
      {"01/25", "", 2026, 0},
      {"ab/cd", "01/26", 2026, 0},
      {"13/01", "01/26", 2026, 0},
      {"02/30", "03/01", 2024, 0},
      {"2026/02/29", "2026/03/01", 2026, 0},
      {"01/25/", "01/26", 2026, 0},
      {"1/5", "1/7", 2026, 2},
      // A sign or a blank is no digit.
      {"+1/25", "01/26", 2026, 0},
      {"01/ 5", "01/26", 2026, 0},
      {"-000/01/25", "0000/01/26", 2026, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaySpan(c.start, c.end, c.year), c.expected)
        << "'" << c.start << "' -> '" << c.end << "' in " << c.year;
  }
}

TEST(ElapsedTimeTest, LeapDayRowInACommonYearSpansOneDay) {
  // A February log of 2024 shown in 2025: 02/28 22:00 to 02/29 06:00 is eight hours.
  EXPECT_EQ(ElapsedTime("02/28", "22:00", "02/29", "06:00", Rounding(15, 1, 1), 2025), "08:00");
}

TEST(TextCutTest, GivesTheCharactersThatExist) {
  EXPECT_EQ(TextCut("2026/01/25", 6, 5), "01/25");
  EXPECT_EQ(TextCut("2026/01", 6, 5), "01");
  EXPECT_EQ(TextCut("2026/", 6, 5), "");
  EXPECT_EQ(TextCut("", 1, 5), "");
  EXPECT_EQ(TextCut("08:07:00", 1, 5), "08:07");
  EXPECT_EQ(TextCut("8", 4, 2), "");
}

}  // namespace
}  // namespace hakarin
