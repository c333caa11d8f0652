// hakarin-report: the monthly report on the command line.
//
//   hakarin-report [--dir DIR] [--page N | --all | --days] [--format text|csv|json|svg]
//                  [--bom] [YYYYMM]
//
// It loads a month's log and the settings the way the report window does before each page
// and prints the pages that the window would show.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/main_module.h"
#include "tools/report_format.h"

namespace hakarin::report_tool {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoData = 1;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitUnreadableLog = 3;
inline constexpr int kExitOutputFailed = 4;

// The message for a month without a log.
inline constexpr const char* kNoDataMessage = "該当データがありません。";

struct Request {
  std::string dir;    // UTF-8; empty: the directory of the files of this install
  std::string month;  // six digits; empty: the current month
  std::int32_t page = 1;
  bool all = false;
  bool days = false;  // the totals of the dates instead of the pages
  bool bom = false;   // the CSV begins with the UTF-8 byte-order mark
  Format format = Format::kText;
};

struct ParsedArguments {
  Request request;
  std::string help;   // set when help was asked for: print it on stdout and end
  std::string error;  // set when the arguments are bad: the whole message for stderr
};

// Parses the arguments that follow the program's name (UTF-8). The month is taken only
// when it is exactly six ASCII digits, so nothing else ever reaches a file name.
// `defaultDir` tells in the help where the logs are when --dir is not given.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments,
                               const std::string& defaultDir);

// Loads the month's log and the settings into `module`, walks the pages and writes them to
// `out`, messages to `err`; returns the exit status. `request.month` must be six digits;
// `currentYear` is the year of month-and-day dates.
int RunReport(MainModule& module, const Request& request, int currentYear, std::ostream& out,
              std::ostream& err);

// Writes `help` to `out`; returns kExitOk, or kExitOutputFailed (told on `err`) when it could
// not all be written, as for every other output.
int WriteHelp(const std::string& help, std::ostream& out, std::ostream& err);

}  // namespace hakarin::report_tool
