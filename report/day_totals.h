// The total of each date of a month: the rows of the report's walk, as the display mode
// makes them, each counted on the date its start cell shows, with the row's own rounded
// minutes. So the dates add up to the month's total exactly.
//
// Pure code: it reads only the pages it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/page.h"

namespace hakarin {

struct DayTotal {
  std::string date;  // the start cell: "mm/dd" for a date of the month
  int weekday = 0;   // 1 = Sunday ... 7 = Saturday for a date of the month; 0 otherwise
  std::int64_t minutes = 0;
};

class DayTotals {
 public:
  // The month `month` (1..12) of `year`.
  DayTotals(int year, int month);

  // Counts the rows of `page` that have an elapsed time.
  void Add(const ReportPage& page);

  // Every date of the month in order; then, in the order met, each start cell that names
  // no date of the month (a damaged log), with what its rows add up to.
  const std::vector<DayTotal>& days() const { return days_; }
  int daysInMonth() const { return daysInMonth_; }
  std::int64_t totalMinutes() const { return totalMinutes_; }

  // The day (1..daysInMonth) of the month that a date cell "mm/dd" names, or nothing.
  std::optional<int> DayOf(std::string_view cell) const;

 private:
  int month_;
  int daysInMonth_;
  std::vector<DayTotal> days_;
  // Where in days_ each start cell that names no date of the month is counted.
  std::map<std::string, std::size_t, std::less<>> otherIndex_;
  std::int64_t totalMinutes_ = 0;
};

}  // namespace hakarin
