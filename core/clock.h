// Local calendar time and the clock the program reads it from.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hakarin {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;

  // In the order of the fields: earlier instants compare less.
  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // One reading of the local clock.
  virtual LocalDateTime Now() const = 0;
};

// A clock that runs on at its own steady pace through the computer's sleep, whatever is done
// to the wall clock (set by hand or by the network, a change of daylight saving time): the
// recorder compares the two to notice a wall clock that was set forward or back.
class RunningClock {
 public:
  virtual ~RunningClock() = default;
  // Milliseconds since an origin of the clock's own; nothing when it cannot be read.
  virtual std::optional<std::int64_t> Milliseconds() const = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date (negative before it).
std::int64_t DaysFromCivil(int year, int month, int day);
// Whether year/month/day names a day of the calendar.
bool IsValidDate(int year, int month, int day);
// The number of days of a month of the calendar; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);
// The seconds from `from` to `to` on the calendar (negative when `to` is earlier).
std::int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);
// The instant `seconds` after `t` on the calendar (before it when negative).
LocalDateTime AddSeconds(const LocalDateTime& t, std::int64_t seconds);
// 1 = Sunday ... 7 = Saturday.
int WeekdayOf(int year, int month, int day);
// "yyyy/mm/dd" and "hh:mm:ss", each field zero-padded.
std::string FormatDate(const LocalDateTime& t);
std::string FormatTime(const LocalDateTime& t);
// The month key of an instant: its four-digit year and two-digit month, "yyyymm".
std::string MonthKeyOf(const LocalDateTime& t);
// Whether `key` is a month key: exactly six ASCII digits.
bool IsMonthKey(std::string_view key);
// The instant of a date text "yyyy/mm/dd" and a time text "hh:mm:ss" as FormatDate and
// FormatTime write them: exactly those digits and separators, a day of the calendar and a
// time from 00:00:00 to 23:59:59. Nothing for any other text.
std::optional<LocalDateTime> ParseDateTime(std::string_view date, std::string_view time);

}  // namespace hakarin
