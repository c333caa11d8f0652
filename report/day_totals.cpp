/*
 * Adds up the minutes of report rows per date, in one of two ways. Normally Add puts each row
 * straight into its date's entry. After CountOverlapsOnce it merges the rows' periods into
 * stretches instead, and the date totals are worked out from those on request. That call belongs
 * before the first Add, since rows of the month counted earlier are in no stretch and drop out of
 * the totals.
 */
#include "report/day_totals.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/clock.h"
#include "report/elapsed_time.h"

namespace hakarin {

DayTotals::DayTotals(int year, int month) : month_(month), daysInMonth_(DaysInMonth(year, month)) {
  // Day d sits at index d - 1, which Add and Settle rely on; start cells that name no date are
  // appended behind these entries.
  for (int day = 1; day <= daysInMonth_; ++day) {
    char cell[8];
    std::snprintf(cell, sizeof cell, "%02d/%02d", month % 100, day % 100);
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
    days_.push_back({cell, iso, WeekdayOf(year, month, day), 0});
  }
}

std::optional<int> DayTotals::DayOf(std::string_view cell) const {
  const auto digit = [&](std::size_t i) { return cell[i] >= '0' && cell[i] <= '9'; };
  // The length is tested first, so the indexing after it stays within the cell.
  if (cell.size() != 5 || cell[2] != '/' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return std::nullopt;
  const int month = (cell[0] - '0') * 10 + (cell[1] - '0');
  const int day = (cell[3] - '0') * 10 + (cell[4] - '0');
  if (month != month_ || day < 1 || day > daysInMonth_)
    return std::nullopt;
  return day;
}

void DayTotals::CountOverlapsOnce(const Settings& settings) {
  unionSettings_ = settings;
  settled_ = false;
}

void DayTotals::AddStretch(std::int64_t from, std::int64_t to, int day) {
  settled_ = false;
  if (to <= from)
    return;
  // Join every stretch that overlaps or touches [from, to): the one that begins before
  // `from`, and those that begin within it.
  auto it = stretches_.upper_bound(from);
  // Stored stretches neither overlap nor touch, so at most one that begins at or before `from` can
  // reach it.
  if (it != stretches_.begin()) {
    auto before = std::prev(it);
    if (before->second.end >= from) {
      // The earlier start decides the day. Equal starts can come from two dates, as 24:00 on day 1
      // and 00:00 on day 2 are both minute 1440; the lower day wins.
      day = before->first == from ? std::min(day, before->second.day) : before->second.day;
      from = before->first;
      to = std::max(to, before->second.end);
      it = stretches_.erase(before);
    }
  }
  // One period can bridge several stretches: [590, 670) joins [540, 600) and [660, 720) into [540,
  // 720), 180 minutes.
  while (it != stretches_.end() && it->first <= to) {
    to = std::max(to, it->second.end);
    if (it->first == from)
      day = std::min(day, it->second.day);
    it = stretches_.erase(it);
  }
  stretches_.emplace(from, Stretch{to, day});
}

void DayTotals::Settle() const {
  if (settled_)
    return;
  settledDays_ = days_;
  settledTotal_ = otherMinutes_;
  for (std::size_t i = 0; i < static_cast<std::size_t>(daysInMonth_); ++i)
    settledDays_[i].minutes = 0;
  for (const auto& [from, stretch] : stretches_) {
    // A stretch counts whole on its day, even past midnight: 23:00 to 01:00 gives 120 minutes to
    // the first date.
    settledDays_[static_cast<std::size_t>(stretch.day - 1)].minutes += stretch.end - from;
    settledTotal_ += stretch.end - from;
  }
  settled_ = true;
}

const std::vector<DayTotal>& DayTotals::days() const {
  if (!unionSettings_)
    return days_;
  Settle();
  return settledDays_;
}

std::int64_t DayTotals::totalMinutes() const {
  if (!unionSettings_)
    return totalMinutes_;
  Settle();
  return settledTotal_;
}

void DayTotals::Add(const ReportPage& page) {
  for (std::size_t r = 0; r < kPageRows; ++r) {
    if (!page.elapsedMinutes[r])
      continue;
    // A row that ends before it starts (a damaged log, or one of a clock set back) shows its
    // negative time but lowers no total.
    const std::optional<std::int64_t> minutes = std::max<std::int64_t>(*page.elapsedMinutes[r], 0);
    const std::string& cell = page.cells[r][kColStartDate];
    if (unionSettings_) {
      if (const std::optional<int> day = DayOf(cell)) {
        // Minutes run from the start of the month, so periods on different dates can meet: day 3
        // at 09:00 is 2 * 1440 + 540 = 3420.
        const std::int64_t from =
            std::int64_t{*day - 1} * 24 * 60 +
            RoundedStartMinutes(page.cells[r][kColStartTime], *unionSettings_);
        AddStretch(from, from + *minutes, *day);
        continue;
      }
      // Such a row has no place among the stretches; it is counted below as usual, and this sum
      // carries it into the settled total.
      otherMinutes_ += *minutes;
    }
    totalMinutes_ += *minutes;
    if (const std::optional<int> day = DayOf(cell)) {
      days_[static_cast<std::size_t>(*day - 1)].minutes += *minutes;
      continue;
    }
    // The size is the index the new entry is about to get; a cell met before keeps its stored
    // index.
    const auto [it, added] = otherIndex_.try_emplace(cell, days_.size());
    if (added)
      days_.push_back({cell, page.startDates[r], 0, 0});
    days_[it->second].minutes += *minutes;
  }
}

}  // namespace hakarin
