// One page of the monthly report: the walk of a month's records from a start index into
// ten rows of start, end and elapsed time.
//
// Pure code: it reads only its arguments and changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types.h"

namespace hakarin {

inline constexpr int kPageRows = 10;
inline constexpr int kPageColumns = 7;

// Columns of a report row, in order.
enum ReportColumn : int {
  kColStartDate = 0,  // mm/dd
  kColStartWeekday,   // one kanji
  kColStartTime,      // hh:mm
  kColEndDate,
  kColEndWeekday,
  kColEndTime,
  kColElapsed,  // hh:mm, as ElapsedTime gives it
};

// The titles of the start and the end group, and the headings of the columns, as the
// report shows them above its rows.
inline constexpr std::string_view kStartGroupTitle = "＜開始情報＞";
inline constexpr std::string_view kEndGroupTitle = "＜終了情報＞";
inline constexpr std::array<std::string_view, kPageColumns> kColumnHeadings = {
    "日付", "曜日", "時間", "日付", "曜日", "時間", "経過時間"};

// A blank cell holds exactly one space; an empty text is not blank.
inline constexpr std::string_view kBlankCell = " ";

using ReportRow = std::array<std::string, kPageColumns>;

struct ReportPage {
  std::array<ReportRow, kPageRows> cells;
  // The number behind each row's elapsed-time cell, in minutes, before its text step;
  // absent where the cell is blank. Sums of these neither wrap at 100 hours nor lose signs.
  std::array<std::optional<std::int64_t>, kPageRows> elapsedMinutes;
  // Whether the end cells of each row come from an END recovered after an unclean stop
  // (kRecoveredEnd): the row's last end record is one.
  std::array<bool, kPageRows> endRecovered{};
  // The full dates of the records that filled each row's start and end cells, as ISO
  // "yyyy-mm-dd" (each with the year of its own record, whatever month the log is of);
  // empty where the cell is blank or the record's date names no day of the calendar.
  std::array<std::string, kPageRows> startDates;
  std::array<std::string, kPageRows> endDates;
  // Index of the first record the page did not take in: where the next page begins.
  std::int32_t nextIndex = 1;
  bool firstPageUsable = false;
  bool nextPageUsable = false;
};

// Weekday cell of a weekday number: "日" for 1 ... "土" for 7; empty for any other number
// (the walk then leaves the cell as it was).
std::string_view WeekdayText(std::int32_t weekday);

// Date cell of a stored date text: characters 6 to 10 ("yyyy/mm/dd" gives mm/dd).
std::string_view DateCell(std::string_view date);
// The ISO date "yyyy-mm-dd" of a stored date text "yyyy/mm/dd" that names a day of the
// calendar; empty for any other text.
std::string IsoDate(std::string_view date);

// Time cell of a stored time text: characters 1 to 5 ("hh:mm:ss" gives hh:mm).
std::string_view TimeCell(std::string_view time);

// Walks the records of `log` from `startIndex` into one page. Display mode 1 opens a row
// for every start record; any other mode opens one for the first start record of each
// date. End records (every kind other than 1) fill the end cells of the current row, the
// last one winning. `currentYear` is the year in which month-and-day dates are counted.
// Only records 1 to log.recordCount are read.
ReportPage BuildPage(const LoadedLog& log, const Settings& settings, std::int32_t startIndex,
                     int currentYear);

}  // namespace hakarin
