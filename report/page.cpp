#include "report/page.h"

#include <algorithm>
#include <limits>

#include "core/clock.h"
#include "report/elapsed_time.h"

namespace hakarin {
namespace {

// What the elapsed-time step passes for a blank time cell; no filled cell equals it.
constexpr std::string_view kNoTime = "00:00:00";
// The previous date a page starts with: equal to no stored date.
constexpr std::string_view kNoPreviousDate = "00/00/00";

std::string_view OrIfBlank(std::string_view cell, std::string_view instead) {
  return cell == kBlankCell ? instead : cell;
}

// The texts of a row while the walk fills it: views of cuts of the log's texts or of the
// weekday names, or kBlankCell. Only the finished page is copied into strings.
using RowTexts = std::array<std::string_view, kPageColumns>;

constexpr std::array<RowTexts, kPageRows> kBlankRows = [] {
  std::array<RowTexts, kPageRows> rows{};
  for (RowTexts& row : rows)
    row.fill(kBlankCell);
  return rows;
}();

// The elapsed minutes of a row from its cell texts; absent unless both times are filled.
std::optional<std::int64_t> ElapsedOfRow(std::string_view startDate, std::string_view startTime,
                                         std::string_view endDate, std::string_view endTime,
                                         const Settings& settings, int currentYear) {
  startTime = OrIfBlank(startTime, kNoTime);
  endTime = OrIfBlank(endTime, kNoTime);
  if (startTime == kNoTime || endTime == kNoTime)
    return std::nullopt;
  startDate = OrIfBlank(startDate, kNoDate);
  endDate = OrIfBlank(endDate, kNoDate);
  // Equal dates are no days apart, whatever they hold, and so are two missing dates: the
  // same span, found without reading the dates.
  if (startDate == endDate)
    startDate = endDate = kNoDate;
  return ElapsedMinutes(startDate, startTime, endDate, endTime, settings, currentYear);
}

class PageWalk {
 public:
  explicit PageWalk(const Settings& settings)
      : everyRecord_(settings.displayMode == kEveryRecord) {}

  // Takes in a start record; false when it opens no row on this page (the page is full).
  bool Start(std::string_view date, std::int32_t weekday, std::string_view time) {
    if (everyRecord_) {
      ++row_;
    } else if (row_ < 0 || date != previousDate_) {
      // row_ < 0: a date that equals the initial previous date still opens the first row.
      previousDate_ = date;
      ++row_;
    }
    if (row_ >= kPageRows)
      return false;
    const auto r = static_cast<std::size_t>(row_);
    RowTexts& cells = rows_[r];
    if (everyRecord_ || cells[kColStartDate] == kBlankCell) {
      Fill(cells, kColStartDate, date, weekday, time);
      startDates_[r] = date;
    }
    return true;
  }

  void End(std::string_view date, std::int32_t weekday, std::string_view time, EventKind kind) {
    if (row_ < 0)
      row_ = 0;
    const auto r = static_cast<std::size_t>(row_);
    Fill(rows_[r], kColEndDate, date, weekday, time);
    endDates_[r] = date;
    endRecovered_[r] = kind == kRecoveredEnd;
  }

  // Writes the rows and their elapsed times into the page.
  void Finish(ReportPage& page, const Settings& settings, int currentYear) const {
    for (std::size_t r = 0; r < kPageRows; ++r) {
      const RowTexts& texts = rows_[r];
      ReportRow& cells = page.cells[r];
      // The cells are new and empty: appending is the cheapest way to fill them.
      for (std::size_t c = 0; c < kColElapsed; ++c)
        cells[c].append(texts[c]);
      const auto minutes =
          ElapsedOfRow(texts[kColStartDate], texts[kColStartTime], texts[kColEndDate],
                       texts[kColEndTime], settings, currentYear);
      page.elapsedMinutes[r] = minutes;
      page.endRecovered[r] = endRecovered_[r];
      page.startDates[r] = IsoDate(startDates_[r]);
      page.endDates[r] = IsoDate(endDates_[r]);
      if (minutes)
        cells[kColElapsed] = ElapsedText(*minutes);
      else
        cells[kColElapsed].append(kBlankCell);
    }
  }

 private:
  // Date, weekday and time cells from `first` on; a weekday outside 1 to 7 writes nothing.
  static void Fill(RowTexts& cells, int first, std::string_view date, std::int32_t weekday,
                   std::string_view time) {
    cells[static_cast<std::size_t>(first)] = DateCell(date);
    const std::string_view day = WeekdayText(weekday);
    if (!day.empty())
      cells[static_cast<std::size_t>(first + 1)] = day;
    cells[static_cast<std::size_t>(first + 2)] = TimeCell(time);
  }

  const bool everyRecord_;
  int row_ = -1;
  std::string_view previousDate_ = kNoPreviousDate;
  std::array<RowTexts, kPageRows> rows_ = kBlankRows;
  std::array<bool, kPageRows> endRecovered_{};
  // The stored dates behind the start and end date cells; empty for a blank cell.
  std::array<std::string_view, kPageRows> startDates_{};
  std::array<std::string_view, kPageRows> endDates_{};
};

}  // namespace

std::string_view WeekdayText(std::int32_t weekday) {
  static constexpr std::string_view kNames[] = {"日", "月", "火", "水", "木", "金", "土"};
  if (weekday < 1 || weekday > 7)
    return {};
  return kNames[weekday - 1];
}

std::string_view DateCell(std::string_view date) {
  return TextCut(date, 6, 5);
}

std::string IsoDate(std::string_view date) {
  if (!ParseDateTime(date, "00:00:00"))
    return {};
  std::string iso(date);
  iso[4] = '-';
  iso[7] = '-';
  return iso;
}

std::string_view TimeCell(std::string_view time) {
  return TextCut(time, 1, 5);
}

ReportPage BuildPage(const LoadedLog& log, const Settings& settings, std::int32_t startIndex,
                     int currentYear) {
  PageWalk walk(settings);
  const std::int64_t last = log.recordCount;
  const std::int64_t filled = log.FilledSlots();
  std::int64_t j = startIndex;
  while (j <= last) {
    if (j < 1 || j > filled) {
      // Slots that no record line filled are all alike: end records with empty texts,
      // weekday 0. However many follow one another, one of them leaves the same cells.
      walk.End({}, 0, {}, 0);
      j = (j < 1 ? std::min<std::int64_t>(0, last) : last) + 1;
      continue;
    }
    const auto k = static_cast<std::size_t>(j - 1);
    if (log.kinds[k] == kStart) {
      if (!walk.Start(log.dates[k], log.weekdays[k], log.times[k]))
        break;
    } else {
      walk.End(log.dates[k], log.weekdays[k], log.times[k], log.kinds[k]);
    }
    ++j;
  }

  ReportPage page;
  walk.Finish(page, settings, currentYear);
  page.firstPageUsable = startIndex != 1;
  page.nextIndex = static_cast<std::int32_t>(
      std::min<std::int64_t>(j, std::numeric_limits<std::int32_t>::max()));
  page.nextPageUsable = j <= last;
  return page;
}

}  // namespace hakarin
