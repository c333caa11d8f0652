// The month as CSV (RFC 4180, lines ending in CR LF): the rows of the report's pages, and
// the totals of the dates. Every control character and every byte that is not UTF-8 of a
// cell is written as U+FFFD.
//
// Pure code: it builds texts and writes no file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/types.h"
#include "report/day_targets.h"
#include "report/day_totals.h"
#include "report/page.h"

namespace hakarin {

// The UTF-8 byte-order mark: spreadsheet programs read a CSV that begins with it as
// UTF-8, and otherwise may take it for the locale's code page.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The header line of the rows.
inline constexpr std::string_view kCsvRowsHeader =
    "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
    "end_recovered\r\n";

// The header line of the rows of several PCs: a last column names each row's PC.
inline constexpr std::string_view kCsvPcRowsHeader =
    "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
    "end_recovered,pc\r\n";

// Appends a line per row of `page` that has any cell filled, a blank cell as an empty
// field, each date in full as ISO yyyy-mm-dd where its record's date names a day (else the
// cell as the window shows it), and a last column end_recovered: 1 for the row of an END recovered
// after an unclean stop, else 0. With `pcNames` (the name of each row's PC), a column pc after it.
void AppendCsvRows(std::string& out, const ReportPage& page,
                   const std::array<std::string, kPageRows>* pcNames = nullptr);

// A header line, then date,weekday,minutes,total per date of `totals`, the date as ISO
// yyyy-mm-dd where it names a day (else the cell as the window shows it). With `targets`
// (ApplyTargets of these totals), two more columns target,difference (hh:mm, the
// difference signed; empty where the date has none).
std::string DayTotalsCsv(const DayTotals& totals, const MonthTargets* targets = nullptr);

// The file the month is saved as for a spreadsheet: the byte-order mark, the rows of every
// page of the walk under their header, an empty line, then the totals of the dates (with a
// `rule` that is on, against its targets). `month` is YYYYMM.
std::string MonthCsvFile(const LoadedLog& log, const Settings& settings, int currentYear,
                         std::string_view month, const TargetRule* rule = nullptr);

}  // namespace hakarin
