/*
 * Measures the total of each date against the daily target and sums up the month. The rule carries
 * today's date, so the result depends on the arguments alone. ApplyTargets fills one entry per
 * date, in the order of the totals, which lets callers pair the two by index.
 */
#include "report/day_targets.h"

#include "report/month.h"

namespace hakarin {

TargetRule TargetRuleOf(const ProgramSettings& settings, const Holidays* holidays, int todayYear,
                        int todayMonth, int todayDay) {
  return TargetRule{
      settings.targetMinutes, settings.workDays, holidays, todayYear, todayMonth, todayDay};
}

MonthTargets ApplyTargets(const DayTotals& totals, int year, int month, const TargetRule& rule) {
  MonthTargets out;
  out.totalMinutes = totals.totalMinutes();
  // Counting months from year 0 makes them comparable across years: 2023-12 is 24288 and 2024-01
  // is 24289.
  const long long thisMonth = year * 12LL + month;
  const long long todaysMonth = rule.todayYear * 12LL + rule.todayMonth;
  out.soFar = thisMonth == todaysMonth;
  const std::vector<DayTotal>& days = totals.days();
  out.days.resize(days.size());
  for (std::size_t i = 0; i < days.size(); ++i) {
    DayTarget& t = out.days[i];
    const std::int64_t total = days[i].minutes;
    if (static_cast<int>(i) >= totals.daysInMonth())
      continue;  // a start cell of a damaged log
    const int day = static_cast<int>(i) + 1;
    if (rule.holidays != nullptr) {
      if (const std::string* name = rule.holidays->Find(year, month, day))
        t.holiday = *name;
    }
    // 1 = Sunday ... 7 = Saturday, as ISO: 1 = Monday ... 7 = Sunday.
    const int iso = days[i].weekday == 1 ? 7 : days[i].weekday - 1;
    // A holiday with an empty name still counts, because presence is tested and not the text.
    t.dayOff = t.holiday.has_value() || !IsWorkDay(rule.workDays, iso);
    const bool afterToday = thisMonth > todaysMonth || (out.soFar && day > rule.todayDay);
    t.soFar = out.soFar && day == rule.todayDay;
    if (afterToday)
      continue;
    const std::int64_t target = t.dayOff ? 0 : rule.targetMinutes;
    t.targetMinutes = target;
    out.targetMinutes += target;
    // The target of 0 stays set; only the difference is left blank. A working day without use goes
    // on and is short by its whole target.
    if (t.dayOff && total == 0)
      continue;
    const std::int64_t difference = total - target;
    t.differenceMinutes = difference;
    if (difference > 0)
      out.overMinutes += difference;
    else
      out.underMinutes -= difference;
  }
  // The total also holds time the loop skipped (damaged start cells, dates after today), so the
  // balance can exceed over minus under.
  out.balanceMinutes = out.totalMinutes - out.targetMinutes;
  return out;
}

MonthTargets ApplyTargets(const DayTotals& totals, std::string_view month, const TargetRule& rule) {
  int number = 0;
  // The characters must be digits, as none is checked: "202403" becomes 202403, split into 2024
  // and 3.
  for (const char c : month.substr(0, 6))
    number = number * 10 + (c - '0');
  return ApplyTargets(totals, number / 100, number % 100, rule);
}

std::string DifferenceText(std::int64_t minutes) {
  return minutes < 0 ? TotalText(minutes) : "+" + TotalText(minutes);
}

}  // namespace hakarin
