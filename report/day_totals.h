// The total of each date of a month: the rows of the report's walk, as the display mode
// makes them, each counted on the date its start cell shows, with the row's own rounded
// minutes. So the dates add up to the month's total exactly.
//
// Over the rows of several PCs, time used on two of them at once can be counted once
// instead (CountOverlapsOnce).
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
  // The date in full, "yyyy-mm-dd": of the month for its dates; for another start cell,
  // that of the first row counted on it; empty where that row's date names no day.
  std::string isoDate;
  int weekday = 0;  // 1 = Sunday ... 7 = Saturday for a date of the month; 0 otherwise
  std::int64_t minutes = 0;
};

class DayTotals {
 public:
  // The month `month` (1..12) of `year`.
  DayTotals(int year, int month);

  // From now on the rows are counted as the union of their periods: each row's period
  // runs from its start after rounding (`settings`) for its own elapsed minutes, the
  // periods that overlap or touch join into one stretch, and a stretch counts on the date
  // of the start cell of its earliest row. A row whose end lies before its start adds
  // nothing. Rows whose start cell names no date of the month are added up as ever.
  void CountOverlapsOnce(const Settings& settings);

  // Counts the rows of `page` that have an elapsed time; a negative one counts 0.
  void Add(const ReportPage& page);

  // Every date of the month in order; then, in the order met, each start cell that names
  // no date of the month (a damaged log), with what its rows add up to.
  const std::vector<DayTotal>& days() const;
  int daysInMonth() const { return daysInMonth_; }
  std::int64_t totalMinutes() const;

  // The day (1..daysInMonth) of the month that a date cell "mm/dd" names, or nothing.
  std::optional<int> DayOf(std::string_view cell) const;

 private:
  int month_;
  int daysInMonth_;
  std::vector<DayTotal> days_;
  // Where in days_ each start cell that names no date of the month is counted.
  std::map<std::string, std::size_t, std::less<>> otherIndex_;
  std::int64_t totalMinutes_ = 0;

  // CountOverlapsOnce: the stretches so far, by their first minute (minutes from the start
  // of the month): where each ends and the day it counts on.
  struct Stretch {
    std::int64_t end;
    int day;
  };
  std::optional<Settings> unionSettings_;
  std::map<std::int64_t, Stretch> stretches_;
  std::int64_t otherMinutes_ = 0;  // of the rows whose start names no date of the month
  // The totals of the dates follow from the stretches when they are next asked for.
  mutable bool settled_ = true;
  mutable std::vector<DayTotal> settledDays_;
  mutable std::int64_t settledTotal_ = 0;
  void AddStretch(std::int64_t from, std::int64_t to, int day);
  void Settle() const;
};

}  // namespace hakarin
