// hakarin-report: the monthly report on the command line.
//
//   hakarin-report [--dir [NAME=]DIR]... [--dirs PARENT] [--page N | --all | --days]
//                  [--format text|csv|json|svg] [--bom] [YYYYMM]
//
// It loads a month's log and the settings the way the report window does before each page
// and prints the pages that the window would show. Over several directories, one a PC, it
// prints the rows of all of them together.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/holidays.h"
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
  // UTF-8, each "PATH" or "NAME=PATH"; none (and no dirsParent): the directory of the
  // files of this install.
  std::vector<std::string> dirs;
  std::string dirsParent;  // UTF-8: every subdirectory that holds logs is a PC too
  std::string month;       // six digits; empty: the current month
  std::int32_t page = 1;
  bool all = false;
  bool days = false;  // the totals of the dates instead of the pages
  bool bom = false;   // the CSV begins with the UTF-8 byte-order mark
  Format format = Format::kText;
  // Not from the arguments: how the days off of holidays.csv in code page 932 are read
  // (platform::ShiftJisToUtf8); none reads only UTF-8.
  ShiftJisDecoder decodeShiftJis;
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
// `currentYear` is the year of month-and-day dates. With --days, the target of hakarin.ini
// and the days off of holidays.csv (both of the directory) set each date against the
// target, today being the module's clock's.
int RunReport(MainModule& module, const Request& request, int currentYear, std::ostream& out,
              std::ostream& err);

// One PC's directory and the name its rows go under.
struct PcDirectory {
  std::string name;  // UTF-8
  std::filesystem::path path;
};

// The directories of request.dirs, then the subdirectories of request.dirsParent that hold
// logs (HKyyyymm.dat), in the order of their names, leaving out a sync engine's own
// folders. Each is named by NAME= or by its last component; equal names, and the
// package's own "hakarin", take the component before it too. Returns kExitOk, or the exit
// status with its message written to `err` (no subdirectory with logs, a name twice). A
// directory reached a second time (the same device and inode) is left out, told on `err`.
int ListPcDirectories(const Request& request, std::vector<PcDirectory>& pcs, std::ostream& err);

// The report over several PCs: each PC's month walked on its own, under the settings of
// the first directory, the rows then listed together by their start, the totals counting
// time used on two PCs at once once; with --days, against the target, the working days and
// the days off of the first directory. Nothing is written into the directories.
int RunSeveralReport(const std::vector<PcDirectory>& pcs, const Clock& clock, FileSystem& fs,
                     const Request& request, int currentYear, std::ostream& out, std::ostream& err);

// Writes `help` to `out`; returns kExitOk, or kExitOutputFailed (told on `err`) when it could
// not all be written, as for every other output.
int WriteHelp(const std::string& help, std::ostream& out, std::ostream& err);

}  // namespace hakarin::report_tool
