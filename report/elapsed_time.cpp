/*
 * Turns the date and time texts of a report row into minutes, and minutes into cell text. The two
 * kinds of text are read differently: times are cut by position and read leniently, while dates
 * must match their form exactly, and one that fails makes the day span 0. ElapsedMinutes joins
 * both paths, rounding each minute within its hour before it adds the hours and the day span.
 * ElapsedText then formats the result, which may be negative.
 */
#include "report/elapsed_time.h"

#include <charconv>
#include <limits>
#include <optional>

#include "core/clock.h"
#include "core/sequential_reader.h"

namespace hakarin {
namespace {

// Division rounded down, where `/` rounds toward zero: -30 by 60 gives -1, not 0. One is taken off
// only when a remainder is left and the signs differ. b must not be 0; RoundMinutes returns before
// it gets here with such a unit.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The number at the start of a text; text without a digit gives 0.
std::int32_t LeadingNumber(std::string_view text) {
  std::int64_t v = 0;
  ParseLeadingInteger(text, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(), v);
  return static_cast<std::int32_t>(v);
}

// Hour and minute of a time text "hh:mm" or "hh:mm:ss".
struct HourMinute {
  std::int32_t hour;
  std::int32_t minute;
};

HourMinute ReadTime(std::string_view time) {
  // Cut by position, not at the colon, so the hour needs its leading zero: "08:50" gives 8 and 50,
  // but "8:50" is cut to "8:" and "0" and loses its minutes.
  return {LeadingNumber(TextCut(time, 1, 2)), LeadingNumber(TextCut(time, 4, 2))};
}

// A date text split into its numbers; year is absent for "mm/dd".
struct DateParts {
  std::optional<int> year;
  int month = 0;
  int day = 0;
};

// A field of 1 to maxDigits decimal digits.
std::optional<int> DigitsField(std::string_view field, std::size_t maxDigits) {
  if (field.empty() || field.size() > maxDigits)
    return std::nullopt;
  // Unsigned, so that a sign is no digit either.
  unsigned v = 0;
  const char* last = field.data() + field.size();
  const auto [end, error] = std::from_chars(field.data(), last, v);
  // from_chars stops at the first character that is no digit without reporting an error, so "1a"
  // is refused only by the test of the end.
  if (error != std::errc{} || end != last)
    return std::nullopt;
  return static_cast<int>(v);
}

// One slash gives month and day, two give year, month and day; a third stays in the day field,
// where DigitsField refuses it. Only the form is checked: "13/40" passes, and DaySpan has to test
// whether the day exists.
std::optional<DateParts> ParseDate(std::string_view text) {
  const std::size_t a = text.find('/');
  if (a == std::string_view::npos)
    return std::nullopt;
  const std::size_t b = text.find('/', a + 1);
  std::string_view yearField;
  std::string_view monthField;
  std::string_view dayField;
  if (b == std::string_view::npos) {
    monthField = text.substr(0, a);
    dayField = text.substr(a + 1);
  } else {
    yearField = text.substr(0, a);
    monthField = text.substr(a + 1, b - a - 1);
    dayField = text.substr(b + 1);
  }
  DateParts parts;
  const auto month = DigitsField(monthField, 2);
  const auto day = DigitsField(dayField, 2);
  if (!month || !day)
    return std::nullopt;
  parts.month = *month;
  parts.day = *day;
  if (b != std::string_view::npos) {
    parts.year = DigitsField(yearField, 4);
    // An unreadable year fails the whole date. Left absent, it would pass for an "mm/dd" date and
    // be counted in the current year.
    if (!parts.year)
      return std::nullopt;
  }
  return parts;
}

bool IsLeapYear(int year) {
  return IsValidDate(year, 2, 29);
}

int LatestLeapYearUpTo(int year) {
  while (!IsLeapYear(year))
    --year;
  return year;
}

// Appends the last two characters of "00" followed by the decimal text of v.
void AppendLastTwo(std::string& out, std::int64_t v) {
  // The last two characters of "00-5" are "-5", so a single negative digit keeps its sign. From
  // -10 down the sign is cut off, as "00-14" leaves "14".
  if (v < 0 && v > -10) {
    out += '-';
    out += static_cast<char>('0' + -v);
    return;
  }
  const std::int64_t lastTwoDigits = (v < 0 ? -(v % 100) : v % 100);
  out += static_cast<char>('0' + lastTwoDigits / 10);
  out += static_cast<char>('0' + lastTwoDigits % 10);
}

}  // namespace

std::string_view TextCut(std::string_view text, std::size_t first, std::size_t count) {
  // substr throws when the position lies beyond the end, and `first - 1` would wrap round for 0,
  // so both are answered with an empty text here.
  if (first < 1 || first > text.size())
    return {};
  return text.substr(first - 1, count);
}

std::int32_t RoundMinutes(std::int32_t minute, std::int32_t unitMinutes, std::int32_t mode) {
  // A unit of 0 has no grid to round to (only a hand-edited settings file holds it).
  if (unitMinutes == 0)
    return minute;
  // 64 bits, so that the products below cannot overflow.
  const std::int64_t u = unitMinutes;
  const std::int64_t q = FloorDiv(minute, u);
  const std::int64_t r = minute - q * u;
  std::int64_t rounded = minute;
  switch (mode) {
    case kTruncate:
      rounded = q * u;
      break;
    case kRoundUp:
      // Minute 50 in units of 15 has q = 3 and r = 5, which gives 60. A minute on the grid has r =
      // 0 and stays. With a negative unit r is never positive, and q * u already lies at or above
      // the minute.
      rounded = r <= 0 ? q * u : (q + 1) * u;
      break;
    case kRoundNearest:
      // r > u / 2 without the fraction: exactly half goes down.
      rounded = 2 * r > u ? (q + 1) * u : q * u;
      break;
    default:
      break;
  }
  return static_cast<std::int32_t>(rounded);
}

std::int64_t DaySpan(std::string_view startDate, std::string_view endDate, int currentYear) {
  if (startDate == kNoDate || endDate == kNoDate)
    return 0;
  const auto start = ParseDate(startDate);
  const auto end = ParseDate(endDate);
  if (!start || !end)
    return 0;
  // One yearless date that the current year lacks moves both to the leap year. From 02/29 to 03/01
  // in 2026 both count in 2024, which gives 1 day; moving the start alone would add two years to
  // the span.
  const bool yearlessValid = (start->year || IsValidDate(currentYear, start->month, start->day)) &&
                             (end->year || IsValidDate(currentYear, end->month, end->day));
  const int yearless = yearlessValid ? currentYear : LatestLeapYearUpTo(currentYear);
  const int sy = start->year.value_or(yearless);
  const int ey = end->year.value_or(yearless);
  // Still needed after the choice of year: a year written in the text has not been checked yet,
  // and a date such as 13/40 exists in no year.
  if (!IsValidDate(sy, start->month, start->day) || !IsValidDate(ey, end->month, end->day)) {
    return 0;
  }
  return DaysFromCivil(ey, end->month, end->day) - DaysFromCivil(sy, start->month, start->day);
}

std::int64_t ElapsedMinutes(std::string_view startDate, std::string_view startTime,
                            std::string_view endDate, std::string_view endTime,
                            const Settings& settings, int currentYear) {
  const HourMinute s = ReadTime(startTime);
  const HourMinute e = ReadTime(endTime);
  const std::int64_t sm = RoundMinutes(s.minute, settings.unitMinutes, settings.startRounding);
  const std::int64_t em = RoundMinutes(e.minute, settings.unitMinutes, settings.endRounding);
  const std::int64_t days = DaySpan(startDate, endDate, currentYear);
  // A rounded minute of 60 needs no carry, as everything is summed in minutes. From 01/05 23:50,
  // truncated to 23:45, to 01/06 00:10, rounded up to 00:15, this is 1440 + 15 - 1425 = 30.
  return days * 24 * 60 + (std::int64_t{e.hour} * 60 + em) - (std::int64_t{s.hour} * 60 + sm);
}

std::int64_t RoundedStartMinutes(std::string_view startTime, const Settings& settings) {
  const HourMinute s = ReadTime(startTime);
  // Can reach 1440 or more, without wrapping into the next day: 23:50 rounded up to 15 is 23 * 60
  // + 60.
  return std::int64_t{s.hour} * 60 +
         RoundMinutes(s.minute, settings.unitMinutes, settings.startRounding);
}

std::string ElapsedText(std::int64_t minutes) {
  // Rounding the hours down leaves 0 to 59 minutes, so only the hours can be negative: -90 gives
  // -2 and 30.
  const std::int64_t hours = FloorDiv(minutes, 60);
  std::string text;
  AppendLastTwo(text, hours);
  text += ':';
  AppendLastTwo(text, minutes - hours * 60);
  return text;
}

std::string ElapsedTime(std::string_view startDate, std::string_view startTime,
                        std::string_view endDate, std::string_view endTime,
                        const Settings& settings, int currentYear) {
  return ElapsedText(ElapsedMinutes(startDate, startTime, endDate, endTime, settings, currentYear));
}

}  // namespace hakarin
