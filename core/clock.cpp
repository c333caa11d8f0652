/*
 * Does calendar arithmetic and text conversion on plain date and time fields, reading no clock and
 * keeping no state. DaysFromCivil turns a date into a count of days, and differences, sums and
 * weekdays are worked out from that count. A day is taken as 86400 seconds, so time zones and
 * daylight saving play no part. ParseDateTime reverses FormatDate and FormatTime and leaves the
 * check of the date to IsValidDate.
 */
#include "core/clock.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace hakarin {

std::int64_t DaysFromCivil(int year, int month, int day) {
  // Months and days beyond their ranges run on into the next ones (day 0 is the last
  // of the month before), as the calendar's arithmetic of months and days does.
  using namespace std::chrono;
  // Adding months carries into the year: month 13 of 2026 becomes January 2027, and month 0
  // becomes December 2025.
  const year_month ym = std::chrono::year{year} / January + months{month - 1};
  return (sys_days{ym / 1} + days{day - 1}).time_since_epoch().count();
}

int DaysInMonth(int year, int month) {
  // Must come before the chrono call, whose last day is unspecified for a month that does not
  // exist.
  if (month < 1 || month > 12)
    return 0;
  using namespace std::chrono;
  const year_month_day_last last{std::chrono::year{year},
                                 month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  const auto seconds = [](const LocalDateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  };
  return seconds(to) - seconds(from);
}

LocalDateTime AddSeconds(const LocalDateTime& t, std::int64_t seconds) {
  using namespace std::chrono;
  const std::int64_t total = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
                             t.minute * 60 + t.second + seconds;
  // Days and the second of the day, rounded down for instants before 1970 as well.
  const std::int64_t day = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  // Rounding down keeps this within 0..86399. For a total of -1 the day is -((1 + 86399) / 86400)
  // = -1 and the rest -1 + 86400 = 86399, which is 1969/12/31 23:59:59; plain division would give
  // day 0 and a negative time.
  const auto of_day = static_cast<int>(total - day * 86400);
  const year_month_day date{sys_days{days{day}}};
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          of_day / 3600,
          of_day / 60 % 60,
          of_day % 60};
}

bool IsValidDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1)
    return false;
  return day <= DaysInMonth(year, month);
}

int WeekdayOf(int year, int month, int day) {
  // A date beyond its month gets the weekday of the day it runs on to: 2026/02/29 counts as
  // 2026/03/01, a Sunday, and gives 1.
  const std::chrono::weekday w{
      std::chrono::sys_days{std::chrono::days{DaysFromCivil(year, month, day)}}};
  return static_cast<int>(w.c_encoding()) + 1;  // c_encoding: 0 = Sunday
}

std::string FormatDate(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year, t.month, t.day);
  return buf;
}

std::string FormatTime(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string MonthKeyOf(const LocalDateTime& t) {
  const std::string date = FormatDate(t);
  // The positions fit a four-digit year: "2026/01/31" gives "2026" and "01".
  return date.substr(0, 4) + date.substr(5, 2);
}

bool IsMonthKey(std::string_view key) {
  if (key.size() != 6)
    return false;
  // Only the shape is checked, so "202613" passes as well.
  for (const char c : key) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

}  // namespace hakarin

namespace hakarin {
namespace {

// The number written by `digits` decimal digits at `pos` of `text`; -1 when any is none
// (no sign, no blank).
int Digits(std::string_view text, std::size_t pos, std::size_t digits) {
  const char* first = text.data() + pos;
  const char* last = first + digits;
  unsigned value = 0;
  // An unsigned target makes from_chars refuse a minus sign, and it takes no plus sign or leading
  // blank. It stops without error at a later non-digit, as in "2x", so the end must be compared
  // too. The caller makes sure that the digits lie inside the text.
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc{} && end == last ? static_cast<int>(value) : -1;
}

}  // namespace

std::optional<LocalDateTime> ParseDateTime(std::string_view date, std::string_view time) {
  // Both lengths are tested before any index is used, which also keeps the reads by Digits in
  // range.
  if (date.size() != 10 || date[4] != '/' || date[7] != '/' || time.size() != 8 || time[2] != ':' ||
      time[5] != ':') {
    return std::nullopt;
  }
  const LocalDateTime t{Digits(date, 0, 4), Digits(date, 5, 2), Digits(date, 8, 2),
                        Digits(time, 0, 2), Digits(time, 3, 2), Digits(time, 6, 2)};
  // A field that is no number arrives as -1. IsValidDate refuses that for month and day but
  // accepts any year, so the year needs its own test.
  if (t.year < 0 || !IsValidDate(t.year, t.month, t.day) || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

}  // namespace hakarin
