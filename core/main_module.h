// The program's one set of shared state and the recorder.
//
// The program owns exactly one MainModule; every window works on it by reference. The
// program directory, the clock and the file system are given to it, so tests run it on a
// temporary directory at a fixed instant.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/file_system.h"
#include "core/log_file.h"
#include "core/settings_file.h"
#include "core/types.h"

namespace hakarin {

class MainModule {
 public:
  MainModule(std::filesystem::path programDir, const Clock& clock, FileSystem& fs);
  MainModule(const MainModule&) = delete;
  MainModule& operator=(const MainModule&) = delete;

  const std::filesystem::path& programDir() const { return programDir_; }
  const Clock& clock() const { return clock_; }

  // Appends a record of `kind` with the current date, weekday and time to the log of the
  // current month. Every record the log held is written back first. On failure the log
  // is left exactly as it was and the reason is returned.
  Status RecordUsageEvent(EventKind kind);

  Status LoadOrCreateSettings() { return settingsFile.LoadOrCreate(); }

  // What a report page reads: the log of a month, then the settings.
  struct MonthLoad {
    // kOk: the log is in loadedLog. kNotFound: no log for that month (also for a key
    // that is not six digits); kUnreadable: the log exists but cannot be read.
    ReadOutcome log = ReadOutcome::kNotFound;
    // For kUnreadable: what to tell the user, naming the log file.
    std::string logError;
    // The settings are loaded only when the log was; this says why the defaults are in
    // use, if they are for a settings file that cannot be read, or the failure to write
    // them.
    Status settings;
  };
  // Loads the month's log into loadedLog and, when it could be read, the settings into
  // settings, as every page of the report does.
  MonthLoad LoadMonthForReport(std::string_view monthKey);

  // Removes the new files that a run killed in the middle of a rewrite left beside the
  // logs and HK.ini (names that IsTempFileNameFor gives for them, nothing else); returns
  // how many. Only the one running instance may call it, so that it never meets a rewrite
  // in progress.
  int RemoveLeftoverTempFiles();

  // Shared state, used directly by every window.
  Settings settings;
  LoadedLog loadedLog;
  LogRecord currentRecord;
  LogFile logFile;
  SettingsFile settingsFile;

 private:
  // The file handles above keep a reference to the directory, which is made after them;
  // they use it only once the module is made.
  std::filesystem::path programDir_;
  const Clock& clock_;
  FileSystem& fs_;
};

}  // namespace hakarin
