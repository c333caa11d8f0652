#include "core/main_module.h"

#include <algorithm>
#include <utility>

#include "core/sync_files.h"

namespace hakarin {

MainModule::MainModule(std::filesystem::path programDir, const Clock& clock, FileSystem& fs)
    : logFile(fs, programDir_, loadedLog, currentRecord),
      settingsFile(fs, programDir_, settings),
      programSettingsFile(fs, programDir_),
      programDir_(std::move(programDir)),
      clock_(clock),
      fs_(fs),
      aliveNote_(fs, programDir_) {}

Status MainModule::RecordUsageEvent(EventKind kind) {
  // One reading of the clock gives the month key, the date, the weekday and the time.
  const LocalDateTime now = clock_.Now();
  if (kind == kEnd && keepAliveNote_) {
    // The period ended during a lock already; it is not ended twice.
    if (startAtUnlock_)
      return Status::Ok();
    if (AwayAt(now))
      return RecordInRun(kEnd, *lockedAt_);
  }
  return RecordInRun(kind, now);
}

Status MainModule::RecordInRun(EventKind kind, const LocalDateTime& at) {
  Status st = RecordAt(kind, at);
  if (!st || !keepAliveNote_)
    return st;
  periodOpen_ = kind == kStart;
  asleep_ = false;
  startAtUnlock_ = false;
  if (periodOpen_) {
    WriteAliveNote(at);
  } else {
    // Only once END is saved: an END that could not be saved leaves the note, so the next
    // start can still end this run.
    aliveNote_.Remove();
  }
  return st;
}

void MainModule::UseProgramSettings(const ProgramSettings& values) {
  programSettings_ = values;
  // Locks no longer followed: the one going on counts for nothing.
  if (!followsLocks())
    lockedAt_.reset();
}

bool MainModule::AwayAt(const LocalDateTime& now) const {
  if (!lockedAt_ || !followsLocks())
    return false;
  const std::int64_t away =
      std::int64_t{programSettings_.awayAfterMinutes} * (awayInSeconds_ ? 1 : 60);
  return SecondsBetween(*lockedAt_, now) >= away;
}

Status MainModule::OnScreenLocked() {
  if (!followsLocks() || lockedAt_)
    return Status::Ok();
  lockedAt_ = clock_.Now();
  // The note stops here: a run that stops during the lock ends at its moment.
  if (keepAliveNote_ && periodOpen_)
    WriteAliveNote(*lockedAt_);
  return Status::Ok();
}

Status MainModule::OnScreenUnlocked() {
  const LocalDateTime now = clock_.Now();
  // A START that waits for the unlock comes even if locks were switched off meanwhile.
  if (startAtUnlock_ && keepAliveNote_) {
    lockedAt_.reset();
    return RecordInRun(kStart, now);
  }
  if (!lockedAt_)
    return Status::Ok();
  const bool away = AwayAt(now);
  const LocalDateTime lockedAt = *lockedAt_;
  lockedAt_.reset();
  if (!keepAliveNote_ || !periodOpen_)
    return Status::Ok();
  if (!away) {
    WriteAliveNote(now);
    return Status::Ok();
  }
  Status ended = RecordInRun(kEnd, lockedAt);
  if (!ended) {
    // The period goes on: nothing was saved, so no START either.
    return ended;
  }
  return RecordInRun(kStart, now);
}

Status MainModule::RecordAt(EventKind kind, const LocalDateTime& now) {
  const std::string date = FormatDate(now);
  const std::string monthKey = MonthKeyOf(now);

  if (logFile.OpenForInput(monthKey)) {
    logFile.Load();
    static_cast<void>(logFile.Close());  // a log open for reading closes without fail
    // Every record line the log holds is written back, also lines beyond its count.
    loadedLog.recordCount = static_cast<std::int32_t>(
        std::max<std::int64_t>(loadedLog.recordCount, loadedLog.FilledSlots()));
    // A failure to open for writing comes back from Close, after the writes it dropped.
    static_cast<void>(logFile.OpenForOutput(monthKey));
    logFile.WriteCount();
    logFile.WriteBackRecords();
  } else {
    if (logFile.lastInputOutcome() == ReadOutcome::kUnreadable) {
      // The log exists but cannot be read: starting it afresh would throw its records away.
      return Status::Error(logFile.UnreadableMessage(monthKey) + "。記録を追加できません");
    }
    static_cast<void>(logFile.Close());                  // no log is open here
    static_cast<void>(logFile.OpenForOutput(monthKey));  // reported by Close, as above
    loadedLog.recordCount = 0;
    logFile.WriteCount();
  }
  currentRecord.date = date;
  currentRecord.weekday = static_cast<std::int16_t>(WeekdayOf(now.year, now.month, now.day));
  currentRecord.time = FormatTime(now);
  currentRecord.kind = kind;
  logFile.WriteRecord(kind);
  return logFile.Close();
}

MainModule::RunStart MainModule::BeginRun() {
  RunStart run;
  run.recovered = RecoverUncleanEnd();
  keepAliveNote_ = true;
  run.started = RecordUsageEvent(kStart);
  return run;
}

Status MainModule::RecoverUncleanEnd() {
  const AliveNote::Reading note = aliveNote_.Read();
  switch (note.outcome) {
    case AliveNote::Reading::Outcome::kNone:
      return Status::Ok();
    case AliveNote::Reading::Outcome::kUnreadable:
      Notice(note.why + "。前回の終了は記録しません");
      return Status::Ok();
    case AliveNote::Reading::Outcome::kDamaged:
      // Nothing is recorded from a note that does not read; START replaces it.
      Notice(std::string("稼働メモ ") + aliveNote_.path().string() +
             " が壊れているため、前回の終了は記録しません");
      return Status::Ok();
    case AliveNote::Reading::Outcome::kOk:
      break;
  }
  const LocalDateTime now = clock_.Now();
  const std::string moment = FormatDate(note.at) + " " + FormatTime(note.at);
  if (note.at > now) {
    // The clock has been set back since, or the note is wrong: an END at that moment would
    // lie after the START that follows it.
    Notice("稼働メモの時刻 " + moment + " が現在の時刻より後のため、前回の終了は記録しません");
    return Status::Ok();
  }
  // The run that wrote the note may have recorded its END after all and been stopped
  // before it removed the note; or the note is older than a later run's START, whose own
  // note was never written. Either way the last record of that month lies after the note
  // (an END at its very moment counts too), and the run needs no END.
  if (logFile.OpenForInput(MonthKeyOf(note.at))) {
    logFile.Load();
    static_cast<void>(logFile.Close());  // a log open for reading closes without fail
    if (loadedLog.FilledSlots() > 0) {
      const LogRecord last = loadedLog.Slot(loadedLog.FilledSlots());
      const std::optional<LocalDateTime> at = ParseDateTime(last.date, last.time);
      if (at && (*at > note.at || (*at == note.at && last.kind != kStart))) {
        aliveNote_.Remove();
        return Status::Ok();
      }
    }
  }
  Status st = RecordAt(kRecoveredEnd, note.at);
  if (!st)
    return Status::Error("前回の終了 (" + moment + ") を記録できません: " + st.message());
  Notice("前回は正しく終了しなかったため、最後に動作を確認した " + moment +
         " を終了として記録しました");
  return st;
}

void MainModule::TouchAliveNote() {
  // During a followed lock the note keeps the lock's moment.
  if (keepAliveNote_ && periodOpen_ && !lockedAt_)
    WriteAliveNote(clock_.Now());
}

void MainModule::WriteAliveNote(const LocalDateTime& at) {
  const Status st = aliveNote_.Write(at);
  if (st) {
    noteFailureTold_ = false;
  } else if (!noteFailureTold_) {
    noteFailureTold_ = true;
    Notice("稼働メモを書き込めません（正しく終了しなかったときの終了を記録できません）: " +
           st.message());
  }
}

Status MainModule::OnSuspend() {
  if (!sleepRecords() || !periodOpen_)
    return Status::Ok();
  // During a lock that counts as away already, the period ended at the lock.
  const LocalDateTime now = clock_.Now();
  Status st = RecordInRun(kEnd, AwayAt(now) ? *lockedAt_ : now);
  asleep_ = st.ok();
  return st;
}

Status MainModule::OnResume() {
  if (!sleepRecords() || !asleep_)
    return Status::Ok();
  asleep_ = false;
  if (lockedAt_) {
    // Woken but still locked: nobody is using the computer until the unlock.
    startAtUnlock_ = true;
    return Status::Ok();
  }
  return RecordUsageEvent(kStart);
}

void MainModule::Notice(const std::string& message) const {
  if (notice_)
    notice_(message);
}

MainModule::MonthLoad MainModule::LoadMonthForReport(std::string_view monthKey,
                                                     MissingSettings missing) {
  MonthLoad result;
  if (!IsMonthKey(monthKey))
    return result;
  if (!logFile.OpenForInput(monthKey)) {
    result.log = logFile.lastInputOutcome();
    if (result.log == ReadOutcome::kUnreadable)
      result.logError = logFile.UnreadableMessage(monthKey);
    return result;
  }
  logFile.Load();
  static_cast<void>(logFile.Close());  // a log open for reading closes without fail
  result.log = ReadOutcome::kOk;
  result.settings =
      missing == MissingSettings::kCreate ? LoadOrCreateSettings() : settingsFile.LoadOrDefaults();
  return result;
}

int MainModule::RemoveLeftoverTempFiles() {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(programDir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A sync engine's temporaries and conflict copies are the engine's to remove.
    if (name.size() < 4 || name[0] != '.' || IsSyncEngineFileName(name))
      continue;
    // ".HK.ini", ".hakarin.ini", ".HK199802.dat" or "..hakarin-alive", then the suffix:
    // the name of the file it was to replace.
    std::string target = SettingsFile::kFileName;
    if (IsTempFileNameFor(name, AliveNote::kFileName)) {
      target = AliveNote::kFileName;
    } else if (IsTempFileNameFor(name, ProgramSettingsFile::kFileName)) {
      target = ProgramSettingsFile::kFileName;
    } else if (!IsTempFileNameFor(name, target)) {
      const std::size_t digits = name.find_first_not_of("0123456789", 3);
      if (name.compare(0, 3, ".HK") != 0 || digits == std::string::npos)
        continue;
      target = LogFile::FileNameForKey(name.substr(3, digits - 3)).value_or("");
      if (target.empty() || !IsTempFileNameFor(name, target))
        continue;
    }
    fs_.Remove(it->path());
    ++removed;
  }
  return removed;
}

}  // namespace hakarin
