#include "report/day_totals.h"

#include <cstdio>

#include "core/clock.h"

namespace hakarin {

DayTotals::DayTotals(int year, int month) : month_(month), daysInMonth_(DaysInMonth(year, month)) {
  for (int day = 1; day <= daysInMonth_; ++day) {
    char cell[8];
    std::snprintf(cell, sizeof cell, "%02d/%02d", month % 100, day % 100);
    days_.push_back({cell, WeekdayOf(year, month, day), 0});
  }
}

std::optional<int> DayTotals::DayOf(std::string_view cell) const {
  const auto digit = [&](std::size_t i) { return cell[i] >= '0' && cell[i] <= '9'; };
  if (cell.size() != 5 || cell[2] != '/' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return std::nullopt;
  const int month = (cell[0] - '0') * 10 + (cell[1] - '0');
  const int day = (cell[3] - '0') * 10 + (cell[4] - '0');
  if (month != month_ || day < 1 || day > daysInMonth_)
    return std::nullopt;
  return day;
}

void DayTotals::Add(const ReportPage& page) {
  for (std::size_t r = 0; r < kPageRows; ++r) {
    const std::optional<std::int64_t>& minutes = page.elapsedMinutes[r];
    if (!minutes)
      continue;
    totalMinutes_ += *minutes;
    const std::string& cell = page.cells[r][kColStartDate];
    if (const std::optional<int> day = DayOf(cell)) {
      days_[static_cast<std::size_t>(*day - 1)].minutes += *minutes;
      continue;
    }
    const auto [it, added] = otherIndex_.try_emplace(cell, days_.size());
    if (added)
      days_.push_back({cell, 0, 0});
    days_[it->second].minutes += *minutes;
  }
}

}  // namespace hakarin
