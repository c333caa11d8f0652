// The dates of a month against a daily target: each working day owes `targetMinutes`, a
// day off (a weekday that is no working day, or a date of holidays.csv) owes nothing; a date
// after today owes nothing yet, and today owes its target already while its total is still
// growing ("so far"). A date's difference is its total minus its target; the month's over
// is the sum of the positive differences (all time on a day off is over), its under the sum
// of the negative ones (on working days; given as a positive number of minutes).
//
// Pure code: it reads only its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/holidays.h"
#include "core/program_settings.h"
#include "report/day_totals.h"

namespace hakarin {

struct TargetRule {
  int targetMinutes = 0;  // 0: no target; nothing here applies
  WorkDays workDays = kMondayToFriday;
  const Holidays* holidays = nullptr;  // none: no holidays
  // Today: its date owes its target so far; the dates after it owe nothing yet.
  int todayYear = 0;
  int todayMonth = 0;
  int todayDay = 0;

  bool on() const { return targetMinutes > 0; }
};

// The rule from the program's settings, the days off and today.
TargetRule TargetRuleOf(const ProgramSettings& settings, const Holidays* holidays, int todayYear,
                        int todayMonth, int todayDay);

struct DayTarget {
  // The name holidays.csv gives the date (perhaps empty); nothing when it is not there.
  std::optional<std::string> holiday;
  bool dayOff = false;  // no working day: its weekday, or a holiday
  bool soFar = false;   // today: its total may still grow
  // Nothing for a date after today and for a start cell that names no date of the month.
  std::optional<std::int64_t> targetMinutes;
  // Nothing (a blank) on a day off without use, after today, and for a start cell that
  // names no date of the month.
  std::optional<std::int64_t> differenceMinutes;
};

struct MonthTargets {
  std::vector<DayTarget> days;  // one per DayTotals::days(), in their order
  std::int64_t totalMinutes = 0;
  std::int64_t targetMinutes = 0;
  std::int64_t overMinutes = 0;
  std::int64_t underMinutes = 0;    // positive: the minutes short
  std::int64_t balanceMinutes = 0;  // total - target
  bool soFar = false;               // the month holds today
};

// The month `month` (1..12) of `year`, whose dates `totals` holds, under `rule`.
MonthTargets ApplyTargets(const DayTotals& totals, int year, int month, const TargetRule& rule);
// The same for the month YYYYMM (six digits).
MonthTargets ApplyTargets(const DayTotals& totals, std::string_view month, const TargetRule& rule);

// A difference with its sign: "+01:15", "-00:30", "+00:00".
std::string DifferenceText(std::int64_t minutes);

}  // namespace hakarin
