// The recorder of one program directory, and the way to its files.
//
// The program owns exactly one MainModule; every window works on it by reference. It keeps
// the state of the run (the period in progress, sleep, locks, idle time, the alive note);
// the logs and the settings files are read into values that each caller keeps, and written
// from values. The program directory, the clock and the file system are given to it, so
// tests run it on a temporary directory at a fixed instant.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/alive_note.h"
#include "core/clock.h"
#include "core/file_system.h"
#include "core/holidays.h"
#include "core/idle_source.h"
#include "core/log_file.h"
#include "core/program_settings.h"
#include "core/settings_file.h"
#include "core/types.h"

namespace hakarin {

class MainModule {
 public:
  // `running`, when given, is the clock that runs on through sleep against which the
  // recorder notices a wall clock set forward or back during a period (see kClockStep).
  MainModule(std::filesystem::path programDir, const Clock& clock, FileSystem& fs,
             const RunningClock* running = nullptr);
  MainModule(const MainModule&) = delete;
  MainModule& operator=(const MainModule&) = delete;

  const std::filesystem::path& programDir() const { return programDir_; }
  const Clock& clock() const { return clock_; }
  // The file system the module reads and writes through; the windows write the files a
  // user saves through it as well.
  FileSystem& fileSystem() { return fs_; }

  // Appends a record of `kind` with the current date, weekday and time to the log of the
  // current month. Every record the log held is written back first. On failure the log
  // is left exactly as it was and the reason is returned. Once BeginRun has run, a START
  // writes the alive note of its period before it is saved, and an END saved removes it.
  Status RecordUsageEvent(EventKind kind);

  // --- One run of the program: its START, its END, sleep and the alive note. ---

  struct RunStart {
    Status recovered;  // why the END of the run before could not be recorded, if so
    Status started;    // why START could not be recorded, if so
  };
  // The start of a run, once the program holds the lock. When an alive note is left over
  // from a period that a log shows without its END, that END is recorded first, as kind
  // kRecoveredEnd at the last moment the note holds (or at the period's START, should the
  // clock have gone back since), into the log of that moment's month. Then START, and
  // from then on the alive note is kept (RecordUsageEvent): written before each START,
  // so that no START is ever saved without a note that leads to its END.
  RunStart BeginRun();
  // Rewrites the alive note with the current moment; does nothing unless the run's last
  // record is a START it saved. The program calls it every kAliveNoteInterval. A note
  // that cannot be written is told (setNoticeSink), once until it can be again.
  void TouchAliveNote();

  // The computer goes to sleep or hibernates: END, on the disk when the call returns (the
  // caller may then let the system sleep), and the alive note removed. Nothing when the
  // run's last record is no START (no period is open).
  Status OnSuspend();
  // The computer woke up: START and the alive note, when OnSuspend recorded the END before
  // the sleep; nothing otherwise (the period was not ended, or the program ended since).
  Status OnResume();
  // Whether OnSuspend and OnResume record anything: on unless switched off here (the
  // command line, for the whole run) or by the program's settings.
  void setSleepRecords(bool on) { sleepRecords_ = on; }
  // Whether the run's last record saved is OnSuspend's END: the period is ended, and the
  // program's own end records none again (the wake may never have been seen).
  bool asleep() const { return asleep_; }
  // The START of the run's period in progress, the one its alive note names: while the
  // run's last record saved is a START of its own. Nothing before BeginRun.
  std::optional<LocalDateTime> openPeriodStart() const {
    if (!keepAliveNote_ || !periodOpen_)
      return std::nullopt;
    return periodStart_;
  }
  bool sleepRecords() const { return sleepRecords_ && programSettings_.sleepRecords; }

  // The values of hakarin.ini the run follows from now on.
  void UseProgramSettings(const ProgramSettings& values);
  const ProgramSettings& programSettings() const { return programSettings_; }

  // The screen's lock, followed only while the program's settings give a time after which
  // a lock counts as away (away_after_minutes). A lock that lasts that long is no use: the
  // period ends at the lock's moment and the next one starts at the unlock. While the
  // screen is locked the alive note keeps the lock's moment, and whatever ends the run
  // (its END, a sleep) once the lock has lasted that long ends it at the lock's moment. A
  // wake while the screen is locked records no START; the unlock does. A shorter lock
  // records nothing. A second lock before the unlock, and an unlock without a lock, do
  // nothing.
  Status OnScreenLocked();
  Status OnScreenUnlocked();
  // Whether locks are followed now.
  bool followsLocks() const { return programSettings_.awayAfterMinutes > 0; }
  // Counts away_after_minutes in seconds (for measurements and tests only).
  void setAwayInSeconds(bool on) { awayInSeconds_ = on; }

  // Time without input, followed only while the settings give one (idle_after_minutes). It
  // joins the lock into one away: away begins at the earlier of the lock's moment (once the
  // lock has lasted its minutes) and the last input's (once no input has come for its
  // minutes), and ends when the user is present again: the screen unlocked and input come.
  // Input while the screen is locked ends nothing (a bumped mouse, the password); the unlock
  // then ends away. An idle time counts also during a lock shorter than the lock's minutes.
  // The period ends at the moment away began and the next starts at the return; whatever
  // ends the run during away (its END, a sleep) ends it at that moment, and the alive note
  // keeps it. A shorter idle time is use.
  //
  // The source tells that the user has given no input for `idleFor` (at least the idle
  // minutes; a shorter time, and a second telling, do nothing) ...
  Status OnIdle(std::chrono::seconds idleFor);
  // ... and the first input after that.
  Status OnUserInput();
  bool followsIdle() const { return programSettings_.idleAfterMinutes > 0; }
  // How long a time without input the source is to tell; zero while idle is not followed.
  std::chrono::seconds idleThreshold() const;
  // Counts idle_after_minutes in seconds (for measurements and tests only).
  void setIdleInSeconds(bool on);
  // The source of idle time, told the threshold now and at each change; null: none.
  void setIdleSource(IdleSource* source);

  // A wall clock that moved this much more or less than the running clock between two
  // readings in a period was set forward or back. The recorder reads both at every record
  // and at every rewrite of the alive note; at such a step it ends the period at the moment
  // the old clock would show (just before the step) and starts the next one at the new
  // clock's moment, so that the periods add up to the time really used, and says so. A
  // smaller step changes no period by more than the report's smallest unit; a run's END
  // never lies before its period's START all the same.
  static constexpr std::int64_t kClockStepSeconds = 60;

  // Receives what the user may want to know and need not answer (a recovered END, an
  // alive note that cannot be read or written), in Japanese. Unset: nobody is told.
  void setNoticeSink(std::function<void(const std::string&)> sink) { notice_ = std::move(sink); }

  // HK.ini: read (written with the defaults when there is none), saved from values. A
  // file cut short keeps the values of the last load or save for those it lacks.
  SettingsFile::Loaded LoadOrCreateSettings() { return settingsFile_.LoadOrCreate(); }
  [[nodiscard]] Status SaveSettings(const Settings& values) { return settingsFile_.Save(values); }
  // Whether HK.ini can be read now.
  ReadOutcome LookAtSettingsFile() const { return settingsFile_.Look(); }

  // hakarin.ini: the program's own settings, read and saved by whoever needs them. Saving
  // does not change what the run follows (UseProgramSettings).
  ProgramSettingsFile::Loaded LoadProgramSettings() { return programSettingsFile_.Load(); }
  [[nodiscard]] Status SaveProgramSettings(const ProgramSettings& values) {
    return programSettingsFile_.Save(values);
  }

  // How holidays.csv in code page 932 is read (the program sets the system's way); none
  // reads only UTF-8.
  void setShiftJisDecoder(ShiftJisDecoder decode) { decodeShiftJis_ = std::move(decode); }
  const ShiftJisDecoder& shiftJisDecoder() const { return decodeShiftJis_; }

  // What a report page reads: the log of a month, then the settings.
  struct MonthLoad {
    // kOk: the month's records are in `log`. kNotFound: no log for that month (also for a
    // key that is not six digits); kUnreadable: the log exists but cannot be read.
    ReadOutcome outcome = ReadOutcome::kNotFound;
    // For kUnreadable: what to tell the user, naming the log file.
    std::string logError;
    LoadedLog log;
    // The settings are loaded only when the log was: the file's values, or the defaults.
    Settings settings;
    // Why the defaults are in use, if they are for a settings file that cannot be read, or
    // the failure to write them.
    Status settingsStatus;
  };
  // What becomes of a missing settings file when a report loads it.
  enum class MissingSettings {
    kCreate,       // written with the defaults, as the report window does
    kUseDefaults,  // the defaults in memory, nothing written into the directory
  };
  // Reads the month's log and, when it could be read, the settings, as every page of the
  // report does.
  MonthLoad LoadMonthForReport(std::string_view monthKey,
                               MissingSettings missing = MissingSettings::kCreate);

  // Removes the new files that a run killed in the middle of a rewrite left beside the
  // logs, HK.ini, hakarin.ini and the alive note (names that IsTempFileNameFor gives for them,
  // nothing else); returns how many. Only the one running instance may call it, so that it never
  // meets a rewrite in progress.
  int RemoveLeftoverTempFiles();

 private:
  // Records `kind` at `at` into the log of `at`'s month.
  Status RecordAt(EventKind kind, const LocalDateTime& at);
  // RecordAt, then the run's state and the alive note follow the record saved.
  Status RecordInRun(EventKind kind, const LocalDateTime& at);
  // One reading of the wall clock for a record or the note; when the wall clock stepped
  // since the reading before, in a period, the period is split there first (SplitAtStep).
  LocalDateTime ReadClock();
  // Ends the period at `old` (the old clock's moment of the reading) and starts one at
  // `now`; during a followed lock, at the lock's moment on each clock. False when the END
  // could not be saved (the period goes on).
  bool SplitAtStep(const LocalDateTime& old, const LocalDateTime& now);
  // Whether the screen has been locked at least the away time at `now`.
  bool AwayAt(const LocalDateTime& now) const;
  // The moment away began, when the user is away at `now` by the lock or by idle time.
  std::optional<LocalDateTime> AwayFrom(const LocalDateTime& now) const;
  // The moment the alive note keeps while the screen is locked or the user idle, if so.
  std::optional<LocalDateTime> NoteHeldAt() const;
  // After an unlock or an input: with the user present again, END at `from` (when away
  // began) and START now; otherwise away goes on from `from`.
  Status Returned(const LocalDateTime& now, const std::optional<LocalDateTime>& from);
  // The END of the run before, when its alive note says it did not end cleanly; the ENDs
  // of the notes kept by earlier starts before it. A note whose END cannot be recorded
  // now (a log that cannot be read, an END that cannot be saved) is kept under the
  // note's second name, so the START that follows never overwrites it.
  Status RecoverUncleanEnd();
  void RecoverKeptNotes();
  void KeepNote(const AliveNote::Contents& note);
  // The END of the period a note names; `keep` tells whether the note must stay for a
  // later start (the END could not be recorded now, and may be then).
  Status RecoverPeriod(const AliveNote::Contents& note, bool& keep);
  // The same for a note of the version before, which holds the last moment seen only.
  Status RecoverFromMomentOnly(const LocalDateTime& seen, bool& keep);
  // What the logs say of the period whose START was saved at `start`: whether a record
  // saved after that START ends it. Later months' logs are looked at up to `until`'s.
  enum class PeriodInLogs {
    kNotFound,    // no log holds that START
    kUnreadable,  // a log that may hold it cannot be read; `why` says which and why
    kOpen,        // no END follows it
    kEnded,
  };
  PeriodInLogs FindPeriod(const LocalDateTime& start, const LocalDateTime& until, std::string& why);
  // Whether the log of the month before `t`'s ends with a START (kOpen): a period that may
  // have run on into `t`'s month, whose log it has not made yet.
  PeriodInLogs PeriodInMonthBefore(const LocalDateTime& t, std::string& why);
  std::string NotOwnNoteMessage(const std::string& what, bool removed,
                                const std::filesystem::path& at) const;
  void WriteAliveNote(const LocalDateTime& start, const LocalDateTime& seen,
                      Flush flush = Flush::kNo);
  void Notice(const std::string& message) const;

  // Made first: hakarin.ini's file and the alive note below keep a reference to it.
  std::filesystem::path programDir_;
  const Clock& clock_;
  const RunningClock* running_;
  // The last reading of both clocks (ReadClock): the wall clock's moment and the running
  // clock's milliseconds.
  struct ClockReading {
    LocalDateTime wall;
    std::int64_t running = 0;
  };
  std::optional<ClockReading> lastReading_;
  FileSystem& fs_;
  LogFile log_;
  SettingsFile settingsFile_;
  ProgramSettingsFile programSettingsFile_;
  ShiftJisDecoder decodeShiftJis_;
  AliveNote aliveNote_;
  bool keepAliveNote_ = false;  // set by BeginRun
  bool periodOpen_ = false;     // the run's last record saved is a START
  LocalDateTime periodStart_;   // the moment of that START
  bool asleep_ = false;         // the run's last record saved is OnSuspend's END
  bool sleepRecords_ = true;
  ProgramSettings programSettings_;
  bool awayInSeconds_ = false;
  std::optional<LocalDateTime> lockedAt_;  // the screen is locked since then (followed locks)
  // The period ended during away (a sleep); START waits for the return.
  bool startAtUnlock_ = false;
  bool idleInSeconds_ = false;
  IdleSource* idleSource_ = nullptr;
  bool screenLocked_ = false;  // locked now, whether or not locks are followed
  bool idle_ = false;          // no input since the source told an idle time
  // Away by idle time since then (the last input), until the user is present again.
  std::optional<LocalDateTime> idleFrom_;
  bool noteFailureTold_ = false;  // a failure to write the note is told once, until it works
  std::function<void(const std::string&)> notice_;
};

}  // namespace hakarin
