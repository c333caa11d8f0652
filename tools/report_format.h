// The pages of the command-line report and their output formats.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "report/day_targets.h"
#include "report/day_totals.h"
#include "report/month.h"
#include "report/page.h"

namespace hakarin::report_tool {

// The month's walk, its texts and cells, from report/.
using hakarin::CleanUtf8;
using hakarin::Controls;
using hakarin::MonthDays;
using hakarin::MonthTitle;
using hakarin::NumberedPage;
using hakarin::TotalText;
using hakarin::WalkPages;

enum class Format { kText, kCsv, kJson, kSvg };

// Writes one kind of output from the pages of the walk, given one after the other.
class OutputWriter {
 public:
  virtual ~OutputWriter() = default;
  virtual void Add(const NumberedPage& page) = 0;
  // Writes the end of the output.
  virtual void Finish() = 0;
};

// The writer of the pages of the month in one format, writing to `out` page by page as the
// pages are given; `month` is the six digits YYYYMM. The beginning of the output is written
// at once.
//  - text: the table as the report window lays it out, aligned for a terminal, each page
//    under a line with the month and the page number; with `textTotal`, a last line gives
//    the total.
//  - csv (RFC 4180): a header line, then one line per row that has any cell filled, a
//    blank cell as an empty field, the dates in full (yyyy-mm-dd, the year of each
//    record's own date) where they name a day; lines end with CR LF.
//  - json: one object with the month, the settings, the pages (cells exactly as the window
//    holds them, a blank cell as " "; each row's elapsed minutes as a number, null where
//    it has none; each row's start and end date in full in startDates and endDates, null
//    where it has none) and the total in minutes.
//  - svg: the month as a picture (SvgWriter).
// Text and CSV show every control character and every byte that is not UTF-8 of a cell as
// U+FFFD; JSON escapes the control characters and shows the other bytes as U+FFFD.
//  - text, csv, json: the row of an END recovered after an unclean stop is marked (text:
//    "※" after the row and a line that says what it means below the page; CSV: a last
//    column end_recovered, 1 or 0; JSON: a page's endRecovered, one truth value per row).
// With the names of several PCs (`pcs`), each row says its PC (text: a column PC after the
// elapsed time; CSV: a last column pc; JSON: the names in "pcs" and a page's "pc", one name
// per row, null for a blank row) and the total counts time used on two PCs at once once
// (DayTotals::CountOverlapsOnce).
std::unique_ptr<OutputWriter> MakePagesWriter(std::ostream& out, Format format,
                                              std::string_view month, const Settings& settings,
                                              bool textTotal, std::vector<std::string> pcs = {});

// The writer of the total of each date of the month (DayTotals), written at the end:
//  - text: a line per date (date, weekday, hh:mm), then the month's total;
//  - csv: a header line, then date,weekday,minutes,total per date, the date in full
//    (yyyy-mm-dd);
//  - json: one object with the month, the settings, the days (date, isoDate: the date in
//    full or null, weekday, minutes) and the total in minutes;
//  - svg: the month as a picture, which gives each date's total too (SvgWriter).
// Every date of the month has its line, a date without use too; start cells of a damaged
// log that name no date of the month follow, as they are (cleaned like the cells).
// With the names of several PCs (`pcs`), time used on two of them at once counts once, and
// the text and JSON name the PCs.
// With a `rule` that is on, each date is set against its target (ApplyTargets):
//  - text: columns 目標 and 差 after the total (today's marked as so far, a holiday's name
//    after them), and lines 目標, 超過 and 不足 after the month's total;
//  - csv: columns target,difference at the end of each line (hh:mm, the difference signed);
//  - json: per date targetMinutes, differenceMinutes (null where there is none), soFar and
//    holiday (the name, or null), and the month's targetMinutes, overMinutes, underMinutes.
// A rule that is off changes nothing of any output.
std::unique_ptr<OutputWriter> MakeDayTotalsWriter(std::ostream& out, Format format,
                                                  std::string_view month, const Settings& settings,
                                                  std::vector<std::string> pcs = {},
                                                  const TargetRule& rule = {});

// The settings as the JSON outputs give them.
std::string SettingsJson(const Settings& settings);

}  // namespace hakarin::report_tool
