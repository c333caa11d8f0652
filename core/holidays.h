// The user's days off: "holidays.csv" beside the logs, one date a line,
//
//   YYYY/M/D[,name]\r\n      e.g. 2027/1/1,元日   (the zeros before the month and day optional)
//
// the form of the list of public holidays Japan's Cabinet Office publishes, so that file can
// be put there as it is downloaded. A first line that does not begin with a digit is its
// header and skipped.
// Read as UTF-8 (with or without a byte-order mark) when its bytes are well-formed UTF-8,
// else in code page 932 (Shift_JIS), the Cabinet Office file's encoding. LF or CR LF.
// The file is only read, never written.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"

namespace hakarin {

// Bytes of code page 932 as UTF-8, nothing when they do not read (platform/text_encoding.h).
using ShiftJisDecoder = std::function<std::optional<std::string>(std::string_view)>;

class Holidays {
 public:
  static constexpr const char* kFileName = "holidays.csv";

  // The name the file gives the date (possibly empty), or nothing when it is no day off.
  const std::string* Find(int year, int month, int day) const;
  bool empty() const { return names_.empty(); }
  std::size_t size() const { return names_.size(); }

  // Adds a day off; a date given twice keeps its first name.
  void Add(int year, int month, int day, std::string name);

 private:
  std::map<int, std::string> names_;  // by year * 10000 + month * 100 + day
};

struct HolidaysLoad {
  Holidays days;
  ReadOutcome outcome = ReadOutcome::kNotFound;
  // What to tell on stderr, each naming the file: a line that does not read (with its
  // number), a file that cannot be read or decoded. Nothing for a missing file.
  std::vector<std::string> problems;
};

// The days off a file's bytes give; `fileName` names the file in the problems.
HolidaysLoad ParseHolidays(std::string_view bytes, const ShiftJisDecoder& decodeShiftJis,
                           const std::string& fileName);

// Reads holidays.csv of `dir`; no file gives no days off.
HolidaysLoad LoadHolidays(FileSystem& fs, const std::filesystem::path& dir,
                          const ShiftJisDecoder& decodeShiftJis);

}  // namespace hakarin
