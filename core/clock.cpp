#include "core/clock.h"

#include <cstdio>

namespace hakarin {

std::int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  const auto seconds = [](const LocalDateTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  };
  return seconds(to) - seconds(from);
}

bool IsValidDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1)
    return false;
  return day <= DaysInMonth(year, month);
}

int WeekdayOf(int year, int month, int day) {
  // 1970-01-01 was a Thursday (5).
  const std::int64_t days = DaysFromCivil(year, month, day);
  const std::int64_t r = ((days % 7) + 7 + 4) % 7;  // 0 = Sunday
  return static_cast<int>(r) + 1;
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
  return date.substr(0, 4) + date.substr(5, 2);
}

bool IsMonthKey(std::string_view key) {
  if (key.size() != 6)
    return false;
  for (const char c : key) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

}  // namespace hakarin

namespace hakarin {
namespace {

// The number written by `digits` decimal digits at `pos` of `text`; -1 when any is none.
int Digits(std::string_view text, std::size_t pos, std::size_t digits) {
  int value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<LocalDateTime> ParseDateTime(std::string_view date, std::string_view time) {
  if (date.size() != 10 || date[4] != '/' || date[7] != '/' || time.size() != 8 || time[2] != ':' ||
      time[5] != ':') {
    return std::nullopt;
  }
  const LocalDateTime t{Digits(date, 0, 4), Digits(date, 5, 2), Digits(date, 8, 2),
                        Digits(time, 0, 2), Digits(time, 3, 2), Digits(time, 6, 2)};
  if (t.year < 0 || !IsValidDate(t.year, t.month, t.day) || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

}  // namespace hakarin
