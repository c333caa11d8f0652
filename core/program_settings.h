// The program's own settings, "hakarin.ini" beside HK.ini: plain name=value lines,
//
//   away_after_minutes=0\r\n     0 = off; 1..1440: a screen locked this long is away
//   sleep_records=1\r\n          1 = END before a sleep and START after it; 0 = neither
//   target_minutes=0\r\n         0 = no target; 1..1440: the minutes owed on a working day
//   work_days=12345\r\n          the working weekdays, 1 = Monday ... 7 = Sunday
//
// The two lines of the target are written only once the target or the working days differ
// from their defaults, or the file holds them already; so a file of a user who never sets
// a target stays as it was.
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
inline constexpr int kMaxTargetMinutes = 1440;

// The working weekdays: bit d for ISO weekday d (1 = Monday ... 7 = Sunday).
using WorkDays = unsigned;
inline constexpr WorkDays kMondayToFriday = 0b0111110;

// Whether ISO weekday `isoWeekday` (1..7) is one of `days`.
constexpr bool IsWorkDay(WorkDays days, int isoWeekday) {
  return isoWeekday >= 1 && isoWeekday <= 7 && (days >> isoWeekday & 1U) != 0;
}
// The digits of `days` in order, as work_days holds them ("12345").
std::string WorkDaysText(WorkDays days);

struct ProgramSettings {
  // How long the screen stays locked before the lock counts as away; 0: locks are not
  // looked at.
  int awayAfterMinutes = 0;
  bool sleepRecords = true;
  // Each working day's target in minutes; 0: no target, the reports show none.
  int targetMinutes = 0;
  WorkDays workDays = kMondayToFriday;

  friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

class ProgramSettingsFile {
 public:
  static constexpr const char* kFileName = "hakarin.ini";
  static constexpr std::string_view kAwayAfterMinutes = "away_after_minutes";
  static constexpr std::string_view kSleepRecords = "sleep_records";
  static constexpr std::string_view kTargetMinutes = "target_minutes";
  static constexpr std::string_view kWorkDays = "work_days";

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
