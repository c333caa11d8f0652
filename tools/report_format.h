// The pages of the command-line report and their three output formats.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Hands page `pageNumber` of the walk, or with `all` every page the walk gives (at least
// one), to `visit`, one after the other. Past the end of the walk every page is the blank
// page that begins after the last record.
void WalkPages(const LoadedLog& log, const Settings& settings, int currentYear,
               std::int32_t pageNumber, bool all,
               const std::function<void(const NumberedPage&)>& visit);

// At least as many pages as the whole walk of `log` gives: every page but the last holds
// nine start records or more (ten rows, each opened by one but perhaps the first).
std::int64_t MaxPages(const LoadedLog& log);

// A total as hours and minutes, with its sign: 7260 gives "121:00", -30 gives "-00:30".
std::string TotalText(std::int64_t minutes);

// Columns a text takes in a terminal: 2 for East Asian wide and full-width characters,
// 1 for others (also for each byte that is not UTF-8).
int DisplayWidth(std::string_view utf8);

// Appends `text` as a JSON string, in quotes. Quotes, backslashes and control characters
// are escaped (\n, \u001f); UTF-8 passes through as it is; every byte that is not
// part of a well-formed UTF-8 sequence becomes U+FFFD, so that any text gives valid JSON.
void AppendJsonString(std::string& out, std::string_view text);

enum class Format { kText, kCsv, kJson };

// Builds the output of one format from the pages given to it, in order.
//  - text: the table as the report window lays it out, aligned for a terminal, each page
//    under a line with the month and the page number; with a total, a last line gives it.
//  - csv (RFC 4180): a header line, then one line per row that has any cell filled, a
//    blank cell as an empty field; lines end with CR LF.
//  - json: one object with the month, the settings, the pages (cells exactly as the window
//    holds them, a blank cell as " ") and the total in minutes.
class ReportWriter {
 public:
  // `month` is the six digits YYYYMM.
  ReportWriter(Format format, std::string_view month, const Settings& settings, bool textTotal);

  // Makes room at once for the output of about `pages` pages, so that a long report is
  // not copied again and again as it grows.
  void ReservePages(std::int64_t pages);
  void Add(const NumberedPage& page);
  // The sum of the elapsed minutes of every row added so far.
  std::int64_t totalMinutes() const { return totalMinutes_; }
  // The whole output; the writer is spent afterwards.
  std::string Finish();

 private:
  void AddText(const NumberedPage& page);
  void AddCsv(const NumberedPage& page);
  void AddJson(const NumberedPage& page);

  Format format_;
  std::string month_;
  std::string textPageHeader_;  // "YYYY年MM月分  ", before each page's number
  Settings settings_;
  bool textTotal_;
  bool first_ = true;
  std::int64_t totalMinutes_ = 0;
  std::string out_;
};

}  // namespace hakarin::report_tool
