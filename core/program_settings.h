// The program's own settings, "hakarin.ini" beside HK.ini: plain name=value lines,
//
//   away_after_minutes=0\r\n     0 = off; 1..1440: a screen locked this long is away
//   sleep_records=1\r\n          1 = END before a sleep and START after it; 0 = neither
//
// UTF-8, read with CR LF, LF or CR line ends, written with CR LF. Names the program does not
// know, and every other line, are kept as they are when the file is rewritten. A file with
// NUL bytes is no such text: it gives the defaults and is never rewritten.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"
#include "core/types.h"

namespace hakarin {

inline constexpr int kMaxAwayAfterMinutes = 1440;

struct ProgramSettings {
  // How long the screen stays locked before the lock counts as away; 0: locks are not
  // looked at.
  int awayAfterMinutes = 0;
  bool sleepRecords = true;

  friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

class ProgramSettingsFile {
 public:
  static constexpr const char* kFileName = "hakarin.ini";
  static constexpr std::string_view kAwayAfterMinutes = "away_after_minutes";
  static constexpr std::string_view kSleepRecords = "sleep_records";

  ProgramSettingsFile(FileSystem& fs, const std::filesystem::path& dir) : fs_(fs), dir_(dir) {}

  struct Loaded {
    // The values the file gives; a value that does not read, and a file that is missing
    // or cannot be read, give the defaults.
    ProgramSettings values;
    ReadOutcome outcome = ReadOutcome::kNotFound;
    // What to tell on stderr, each naming hakarin.ini: a value that does not read, a file
    // that cannot be read. Nothing for a missing file.
    std::vector<std::string> problems;
  };
  // Reads the file. It is never written here.
  Loaded Load();

  // Puts `values` into the file: each known name's line gets the new value, a known name
  // the file lacks is added at the end, every other line stays. A missing file is made.
  // A file that exists but cannot be read, or holds NUL bytes, is left as it is, and the
  // result says so.
  Status Save(const ProgramSettings& values);

  // The values a text gives, with what did not read.
  static ProgramSettings Parse(std::string_view text, std::vector<std::string>* problems);
  // The text Save writes for `values` over a file that held `old`.
  static std::string Rewrite(std::string_view old, const ProgramSettings& values);

  std::filesystem::path path() const { return dir_ / kFileName; }

 private:
  FileSystem& fs_;
  const std::filesystem::path& dir_;
};

}  // namespace hakarin
