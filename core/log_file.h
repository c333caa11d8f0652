// The monthly log: "HK" + YearMonth + ".dat" in the program's directory.
//
//   2\r\n
//   "1998/02/03",3,"08:59:12",1\r\n
//   "1998/02/03",3,"18:03:40",2\r\n
//
// Reading a month gives its records as a value; appending a record rewrites the log with
// every line it held, then the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/text_file.h"
#include "core/types.h"

namespace hakarin {

class LogFile {
 public:
  // A declared count above this cannot come from a real month of use: the log is damaged.
  // Such a log loads with the count of the record lines it holds.
  static constexpr std::int32_t kMaxDeclaredCount = 1'000'000;
  // A log of more lines (empty ones aside) than this is not loaded: it cannot come from a
  // real month either, and its slots would take far more memory than its bytes.
  static constexpr std::int64_t kMaxLines = 2'000'000;

  LogFile(FileSystem& fs, std::filesystem::path dir) : fs_(fs), dir_(std::move(dir)) {}

  // "HK" + the first six characters of the key + ".dat" (a shorter key is used whole).
  // Only a key made of digits names a file; anything else names none.
  static std::optional<std::string> FileNameForKey(std::string_view key);

  // A month's log as read from the disk.
  struct Reading {
    // kOk: `log` holds the month. kNotFound: no log for that month (also for a key that
    // names no file); kUnreadable: the log exists but cannot be read.
    ReadOutcome outcome = ReadOutcome::kNotFound;
    // For kUnreadable: what to tell the user, naming the log file, its path and the reason.
    std::string error;
    LoadedLog log;
  };
  // Reads the log of `monthKey`; it is never written here. CR LF, LF or a lone CR ends a
  // line, and a line holds one record: its values never run into the next line. Empty
  // lines are no records. The first line is the count line, unless it holds several
  // values: then the count line was lost and it is a record line too. A count that does
  // not read (not a number, out of range, above kMaxDeclaredCount) while record lines
  // follow is damage, not an empty log: the count becomes the number of record lines. A
  // record line reads by the reading rules up to its first value that fails; the fields it
  // does not give stay fresh, so a damaged line fills its own slot with what it holds and
  // nothing else.
  Reading Read(std::string_view monthKey) const;

  // Appends `record` to the log of `monthKey`: the count one more, every record line the
  // log held written back as the file held it (with CR LF as its line end; also lines
  // beyond its count, and each fresh slot up to the count as the empty record), then the
  // record. Without a log the month's log is made. On failure the log is left exactly as
  // it was and the reason is returned: a log that cannot be read (starting it afresh would
  // throw its records away), new contents the reader would refuse (more than
  // kMaxReadBytes or kMaxLines), or a START that would leave no room below those limits
  // for its END (a period no record could end).
  [[nodiscard]] Status Append(std::string_view monthKey, const LogRecord& record) const;

  // The record line of a record, CR LF included.
  static std::string FormatRecordLine(const std::string& date, std::int16_t weekday,
                                      const std::string& time, EventKind kind);

 private:
  std::optional<std::filesystem::path> PathFor(std::string_view key) const;

  FileSystem& fs_;
  std::filesystem::path dir_;
};

}  // namespace hakarin
