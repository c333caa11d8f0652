// The monthly log: "HK" + YearMonth + ".dat" in the program's directory.
//
//   2\r\n
//   "1998/02/03",3,"08:59:12",1\r\n
//   "1998/02/03",3,"18:03:40",2\r\n
//
// The operations work on the shared LoadedLog and currentRecord of the main module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

  LogFile(FileSystem& fs, const std::filesystem::path& dir, LoadedLog& log, LogRecord& current)
      : handle_(fs), dir_(dir), log_(log), current_(current) {}

  // "HK" + the first six characters of the key + ".dat" (a shorter key is used whole).
  // Only a key made of digits names a file; anything else names none.
  static std::optional<std::string> FileNameForKey(std::string_view key);

  [[nodiscard]] bool OpenForInput(std::string_view monthKey);
  [[nodiscard]] bool OpenForOutput(std::string_view monthKey);
  // Fills the LoadedLog from the log open for input, line by line. CR LF, LF or a lone CR
  // ends a line, and a line holds one record: its values never run into the next line.
  // Empty lines are no records. The first line is the count line, unless it holds several
  // values: then the count line was lost and it is a record line too. A count that does
  // not read (not a number, out of range, above kMaxDeclaredCount) while record lines
  // follow is damage, not an empty log: the count becomes the number of record lines.
  // A record line reads by the reading rules up to its first value that fails; the fields
  // it does not give stay fresh, so a damaged line fills its own slot with what it holds
  // and nothing else.
  void Load();
  void WriteCount();
  void WriteRecord(EventKind kind);
  // Writes back slots 1 to recordCount - 1: each filled slot's record line as the file
  // held it (with CR LF as its line end), each fresh slot as the empty record.
  void WriteBackRecords();
  // What the new contents must leave room for within the reader's limits.
  enum class Room {
    kNothing,
    kOneMoreRecord,  // a START's: its END must fit into the same log after it
  };
  // Commits a log opened for output; returns why it could not be saved, if it could not.
  // New contents that the reader would refuse (more than kMaxReadBytes or kMaxLines), or
  // that leave less than `room` below those limits, are not committed: the log stays as it
  // was, and readable.
  Status Close(Room room = Room::kNothing);

  // Why the last OpenForInput failed: no such file, or a file that cannot be read (and
  // then the reason).
  const ReadResult& lastInput() const { return lastInput_; }
  ReadOutcome lastInputOutcome() const { return lastInput_.outcome; }
  // What to tell the user of a log that cannot be read: its name, its path and the
  // reason the last OpenForInput gave.
  std::string UnreadableMessage(std::string_view monthKey) const;

  // The record line of a record, CR LF included.
  static std::string FormatRecordLine(const std::string& date, std::int16_t weekday,
                                      const std::string& time, EventKind kind);

 private:
  std::optional<std::filesystem::path> PathFor(std::string_view key) const;

  TextFileHandle handle_;
  ReadResult lastInput_;
  const std::filesystem::path& dir_;
  LoadedLog& log_;
  LogRecord& current_;
  Status keyError_;
  std::string outputName_;  // the file name of the log open for output
};

}  // namespace hakarin
