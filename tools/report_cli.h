// hakarin-report: the monthly report on the command line.
//
//   hakarin-report [--dir DIR] [--page N | --all] [--format text|csv|json] [YYYYMM]
//
// It loads a month's log and the settings the way the report window does before each page
// and prints the pages that the window would show.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "core/main_module.h"
#include "tools/report_format.h"

namespace hakarin::report_tool {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoData = 1;
inline constexpr int kExitBadArguments = 2;

// The message for a month whose log cannot be opened.
inline constexpr const char* kNoDataMessage = "該当データがありません。";

struct Request {
  QString dir;        // empty: the program's directory
  std::string month;  // six digits; empty: the current month
  std::int32_t page = 1;
  bool all = false;
  Format format = Format::kText;
};

struct ParsedArguments {
  Request request;
  bool help = false;
  QString helpText;
  QString error;  // set when the arguments are bad
};

// Parses the whole argument list (program name first). The month is taken only when it
// is exactly six ASCII digits, so nothing else ever reaches a file name.
ParsedArguments ParseArguments(const QStringList& arguments);

struct Outcome {
  int exitCode = kExitOk;
  std::string out;  // for stdout
  std::string err;  // for stderr
};

// Loads the month's log and the settings into `module`, walks the pages and formats them.
// `request.month` must be six digits; `currentYear` is the year of month-and-day dates.
Outcome RunReport(MainModule& module, const Request& request, int currentYear);

}  // namespace hakarin::report_tool
