// The pages of the command-line report and their three output formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "report/page.h"

namespace hakarin::report_tool {

// A page of the walk with its place in it: page 1 begins at index 1, page k + 1 at the
// next index of page k.
struct NumberedPage {
  std::int32_t number = 1;
  std::int32_t startIndex = 1;
  ReportPage page;
};

// Page `pageNumber` of the walk, or with `all` every page the walk gives (at least one).
// Past the end of the walk every page is the blank page that begins after the last record.
std::vector<NumberedPage> CollectPages(const LoadedLog& log, const Settings& settings,
                                       int currentYear, std::int32_t pageNumber, bool all);

// The sum of the elapsed minutes of every row of the pages.
std::int64_t TotalMinutes(const std::vector<NumberedPage>& pages);

// A total as hours and minutes, with its sign: 7260 gives "121:00", -30 gives "-00:30".
std::string TotalText(std::int64_t minutes);

// Columns a text takes in a terminal: 2 for East Asian wide and full-width characters,
// 1 for others (also for each byte that is not UTF-8).
int DisplayWidth(std::string_view utf8);

// The table as the report window lays it out, aligned for a terminal. `month` is the six
// digits YYYYMM. With `withTotal`, a last line gives the total.
std::string FormatText(std::string_view month, const std::vector<NumberedPage>& pages,
                       bool withTotal);

// RFC 4180: a header line, then one line per row that has any cell filled; a blank cell
// is an empty field. Lines end with CR LF.
std::string FormatCsv(const std::vector<NumberedPage>& pages);

// One JSON object: month, settings, pages (cells exactly as the window holds them) and
// the total in minutes.
std::string FormatJson(std::string_view month, const Settings& settings,
                       const std::vector<NumberedPage>& pages);

}  // namespace hakarin::report_tool
