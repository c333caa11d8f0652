#include "core/main_module.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/sync_files.h"

namespace hakarin {

MainModule::MainModule(std::filesystem::path programDir, const Clock& clock, FileSystem& fs,
                       const RunningClock* running)
    : programDir_(std::move(programDir)),
      clock_(clock),
      running_(running),
      fs_(fs),
      log_(fs, programDir_),
      settingsFile_(fs, programDir_),
      programSettingsFile_(fs, programDir_),
      aliveNote_(fs, programDir_) {}

Status MainModule::RecordUsageEvent(EventKind kind) {
  // One reading of the clock gives the month key, the date, the weekday and the time.
  const LocalDateTime now = ReadClock();
  if (kind == kEnd && keepAliveNote_) {
    // The period ended during away already; it is not ended twice.
    if (startAtUnlock_)
      return Status::Ok();
    if (const std::optional<LocalDateTime> from = AwayFrom(now))
      return RecordInRun(kEnd, *from);
  }
  return RecordInRun(kind, now);
}

Status MainModule::RecordInRun(EventKind kind, const LocalDateTime& at) {
  if (!keepAliveNote_)
    return RecordAt(kind, at);
  if (kind == kStart) {
    // The note of the new period first. A run stopped between the two leaves a note whose
    // START is in no log, which the next start passes over; the other order would leave a
    // START that nothing ever ends. Flushed, so that a power loss cannot take it either.
    WriteAliveNote(at, at, Flush::kYes);
  }
  // A clock set back by less than a step during the period (or with no running clock to
  // tell): its END is its START at the earliest.
  const LocalDateTime when = kind != kStart && periodOpen_ ? std::max(at, periodStart_) : at;
  Status st = RecordAt(kind, when);
  if (!st) {
    // An END that could not be saved leaves the note, so the next start can still end this
    // period. A START that could not be saved takes its note away again, unless the log
    // holds it after all (its rename was done, the flush of the directory failed).
    std::string why;
    if (kind == kStart && FindPeriod(at, at, why) == PeriodInLogs::kNotFound)
      aliveNote_.Remove();
    return st;
  }
  periodOpen_ = kind == kStart;
  asleep_ = false;
  startAtUnlock_ = false;
  if (periodOpen_)
    periodStart_ = at;
  else
    aliveNote_.Remove();
  return st;
}

void MainModule::UseProgramSettings(const ProgramSettings& values) {
  const bool idleChanged = values.idleAfterMinutes != programSettings_.idleAfterMinutes;
  programSettings_ = values;
  // Locks no longer followed: the one going on counts for nothing.
  if (!followsLocks())
    lockedAt_.reset();
  // Nor does an idle time once idle is no longer followed.
  if (!followsIdle()) {
    idle_ = false;
    idleFrom_.reset();
  }
  if (idleChanged && idleSource_ != nullptr)
    idleSource_->Watch(idleThreshold());
}

std::chrono::seconds MainModule::idleThreshold() const {
  return std::chrono::seconds(std::int64_t{programSettings_.idleAfterMinutes} *
                              (idleInSeconds_ ? 1 : 60));
}

void MainModule::setIdleInSeconds(bool on) {
  idleInSeconds_ = on;
  if (idleSource_ != nullptr)
    idleSource_->Watch(idleThreshold());
}

void MainModule::setIdleSource(IdleSource* source) {
  idleSource_ = source;
  if (idleSource_ != nullptr)
    idleSource_->Watch(idleThreshold());
}

bool MainModule::AwayAt(const LocalDateTime& now) const {
  if (!lockedAt_ || !followsLocks())
    return false;
  const std::int64_t away =
      std::int64_t{programSettings_.awayAfterMinutes} * (awayInSeconds_ ? 1 : 60);
  return SecondsBetween(*lockedAt_, now) >= away;
}

std::optional<LocalDateTime> MainModule::AwayFrom(const LocalDateTime& now) const {
  std::optional<LocalDateTime> from = idleFrom_;
  if (AwayAt(now))
    from = from ? std::min(*from, *lockedAt_) : *lockedAt_;
  return from;
}

std::optional<LocalDateTime> MainModule::NoteHeldAt() const {
  if (lockedAt_ && idleFrom_)
    return std::min(*lockedAt_, *idleFrom_);
  return lockedAt_ ? lockedAt_ : idleFrom_;
}

Status MainModule::OnScreenLocked() {
  // Whether or not locks count: input during any lock does not end away.
  screenLocked_ = true;
  const LocalDateTime now = ReadClock();
  if (!followsLocks() || lockedAt_)
    return Status::Ok();
  lockedAt_ = now;
  // The note stops here: a run that stops during the lock ends at its moment (or at the
  // last input, when an idle time began before it).
  if (keepAliveNote_ && periodOpen_)
    WriteAliveNote(periodStart_, *NoteHeldAt());
  return Status::Ok();
}

Status MainModule::OnScreenUnlocked() {
  const LocalDateTime now = ReadClock();
  screenLocked_ = false;
  if (!lockedAt_ && !startAtUnlock_ && !idleFrom_)
    return Status::Ok();
  const std::optional<LocalDateTime> from = AwayFrom(now);
  lockedAt_.reset();
  return Returned(now, from);
}

Status MainModule::OnIdle(std::chrono::seconds idleFor) {
  if (!followsIdle() || idle_ || idleFor < idleThreshold())
    return Status::Ok();
  const LocalDateTime now = ReadClock();
  idle_ = true;
  LocalDateTime lastInput = AddSeconds(now, -idleFor.count());
  // An idle time that began before the period's START counts from the START.
  if (periodOpen_)
    lastInput = std::max(lastInput, periodStart_);
  // Away that goes on since an earlier idle time (input came only during a lock) keeps
  // its moment.
  if (!idleFrom_ || lastInput < *idleFrom_)
    idleFrom_ = lastInput;
  // The note stops at the last input: a run that stops now ends there.
  if (keepAliveNote_ && periodOpen_)
    WriteAliveNote(periodStart_, *NoteHeldAt());
  return Status::Ok();
}

Status MainModule::OnUserInput() {
  if (!idle_)
    return Status::Ok();
  idle_ = false;
  // While the screen is locked only the unlock ends away.
  if (screenLocked_)
    return Status::Ok();
  const LocalDateTime now = ReadClock();
  return Returned(now, AwayFrom(now));
}

Status MainModule::Returned(const LocalDateTime& now, const std::optional<LocalDateTime>& from) {
  if (idle_) {
    // Unlocked, but no input since the idle time began: away goes on from the earlier
    // moment, until the input.
    idleFrom_ = from;
    return Status::Ok();
  }
  idleFrom_.reset();
  // A START that waits for the return comes even if locks or idle were switched off
  // meanwhile.
  if (startAtUnlock_ && keepAliveNote_)
    return RecordInRun(kStart, now);
  if (!keepAliveNote_ || !periodOpen_)
    return Status::Ok();
  if (!from) {
    // A short lock is use: the note goes on.
    WriteAliveNote(periodStart_, now);
    return Status::Ok();
  }
  Status ended = RecordInRun(kEnd, *from);
  if (!ended) {
    // The period goes on: nothing was saved, so no START either.
    return ended;
  }
  return RecordInRun(kStart, now);
}

Status MainModule::RecordAt(EventKind kind, const LocalDateTime& now) {
  const LogRecord record{FormatDate(now),
                         static_cast<std::int16_t>(WeekdayOf(now.year, now.month, now.day)),
                         FormatTime(now), kind};
  return log_.Append(MonthKeyOf(now), record);
}

MainModule::RunStart MainModule::BeginRun() {
  RunStart run;
  run.recovered = RecoverUncleanEnd();
  keepAliveNote_ = true;
  run.started = RecordUsageEvent(kStart);
  return run;
}

namespace {

std::string Moment(const LocalDateTime& t) {
  return FormatDate(t) + " " + FormatTime(t);
}

}  // namespace

Status MainModule::RecoverUncleanEnd() {
  // The notes kept by earlier starts first: their periods came before this note's.
  RecoverKeptNotes();
  bool removed = false;
  if (const std::optional<std::string> what = aliveNote_.RemoveIfNotOwn(removed)) {
    // Not the program's own file: nothing it holds or leads to is taken for a note.
    Notice(NotOwnNoteMessage(*what, removed, aliveNote_.path()) + "。前回の終了は記録しません");
    return Status::Ok();
  }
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
  bool keep = false;
  Status st = RecoverPeriod(note.note, keep);
  if (keep) {
    // The START of this run takes the note's name: the note goes on under the second one.
    KeepNote(note.note);
  } else {
    aliveNote_.Remove();
  }
  return st;
}

void MainModule::RecoverKeptNotes() {
  const std::string name = aliveNote_.keptPath().string();
  bool removed = false;
  if (const std::optional<std::string> what = aliveNote_.RemoveKeptIfNotOwn(removed)) {
    Notice(NotOwnNoteMessage(*what, removed, aliveNote_.keptPath()));
    return;
  }
  const AliveNote::KeptReading kept = aliveNote_.ReadKept();
  if (kept.outcome == ReadOutcome::kNotFound)
    return;
  if (kept.outcome == ReadOutcome::kUnreadable) {
    Notice(kept.why + "。残した稼働メモの期間の終了は、読めるようになるまで記録しません");
    return;
  }
  std::vector<std::string> still;
  for (const std::string& line : kept.lines) {
    const std::optional<AliveNote::Contents> note = AliveNote::Parse(line);
    if (!note) {
      Notice("稼働メモ " + name + " の壊れている行を削除しました");
      continue;
    }
    bool keep = false;
    const Status st = RecoverPeriod(*note, keep);
    if (keep) {
      still.push_back(line);
      Notice(st.message() + "（稼働メモは " + name + " に残し、次の起動で記録します）");
    }
  }
  if (still == kept.lines && !still.empty())
    return;
  if (const Status st = aliveNote_.WriteKept(still); !st)
    Notice("稼働メモ " + name + " を書き換えられません: " + st.message());
}

void MainModule::KeepNote(const AliveNote::Contents& note) {
  const std::string name = aliveNote_.keptPath().string();
  bool removed = false;
  if (const std::optional<std::string> what = aliveNote_.RemoveKeptIfNotOwn(removed))
    Notice(NotOwnNoteMessage(*what, removed, aliveNote_.keptPath()));
  AliveNote::KeptReading kept = aliveNote_.ReadKept();
  if (kept.outcome == ReadOutcome::kUnreadable) {
    // What it holds is not overwritten: the notes in it may be needed as much.
    Notice(kept.why + "。稼働メモを残せないため、その期間の終了は記録できません");
    return;
  }
  const std::string text = AliveNote::Format(note);
  if (std::find(kept.lines.begin(), kept.lines.end(), text) == kept.lines.end())
    kept.lines.push_back(text);
  if (const Status st = aliveNote_.WriteKept(kept.lines); !st) {
    Notice("稼働メモを " + name +
           " に残せないため、その期間の終了は記録できません: " + st.message());
    return;
  }
  Notice("稼働メモを " + name +
         " に残しました。その期間の終了は、記録できるようになった後の起動で記録します");
}

Status MainModule::RecoverPeriod(const AliveNote::Contents& note, bool& keep) {
  keep = false;
  if (!note.start)
    return RecoverFromMomentOnly(note.seen, keep);

  const LocalDateTime start = *note.start;
  const LocalDateTime seen = note.seen;
  std::string why;
  switch (FindPeriod(start, std::max({start, seen, clock_.Now()}), why)) {
    case PeriodInLogs::kEnded:
      // Its END was saved, and the run stopped before it removed the note.
      return Status::Ok();
    case PeriodInLogs::kNotFound:
      // Stopped after the note was written and before its START was saved, or a note that
      // is not of this directory's logs: there is no period to end.
      Notice("稼働メモの期間（開始 " + Moment(start) +
             "）の記録がないため、前回の終了は記録せず、稼働メモを削除しました");
      return Status::Ok();
    case PeriodInLogs::kUnreadable:
      // The note is kept: a later start may read the log again.
      keep = true;
      return Status::Error("前回の終了を記録できません: " + why);
    case PeriodInLogs::kOpen:
      break;
  }
  // The END lies between the period's START and this start's clock. The clock may have
  // gone back during the period (a daylight-saving change, a clock set by hand or by the
  // network): the END is then its START, never before it. A moment seen after this
  // start's clock (a clock set forward, then back) is no moment the period can have had:
  // the END is at the clock, so it never lies after the START that follows it.
  const LocalDateTime now = clock_.Now();
  const LocalDateTime end = std::max(start, std::min(seen, now));
  Status st = RecordAt(kRecoveredEnd, end);
  if (!st) {
    keep = true;
    return Status::Error("前回の終了 (" + Moment(end) + ") を記録できません: " + st.message());
  }
  if (seen > now) {
    Notice("前回は正しく終了しませんでした。稼働メモの最後に動作を確認した時刻 " + Moment(seen) +
           " が現在の時刻より後のため、" + Moment(end) + " を終了として記録しました");
  } else if (seen < start) {
    Notice("前回は正しく終了しませんでした。最後に動作を確認した時刻 " + Moment(seen) + " が開始 " +
           Moment(start) +
           " より前のため（時計が戻されました）、開始の時刻を終了として記録しました");
  } else {
    Notice("前回は正しく終了しなかったため、最後に動作を確認した " + Moment(end) +
           " を終了として記録しました");
  }
  return st;
}

MainModule::PeriodInLogs MainModule::FindPeriod(const LocalDateTime& start,
                                                const LocalDateTime& until, std::string& why) {
  const std::string startKey = MonthKeyOf(start);
  const LogFile::Reading month = log_.Read(startKey);
  if (month.outcome != ReadOutcome::kOk) {
    if (month.outcome != ReadOutcome::kUnreadable)
      return PeriodInLogs::kNotFound;
    why = month.error;
    return PeriodInLogs::kUnreadable;
  }
  const LoadedLog& records = month.log;
  // The last START of that moment is the period's: records are appended in the order they
  // happen, and a START of the same second before it belongs to a period that ended.
  const std::string date = FormatDate(start);
  const std::string time = FormatTime(start);
  const std::int64_t filled = records.FilledSlots();
  std::int64_t at = filled;
  while (at >= 1) {
    const auto k = static_cast<std::size_t>(at - 1);
    if (records.kinds[k] == kStart && records.dates[k] == date && records.times[k] == time)
      break;
    --at;
  }
  if (at < 1)
    return PeriodInLogs::kNotFound;
  // The record saved after the START ends the period, unless it is another START.
  if (at < filled) {
    return records.kinds[static_cast<std::size_t>(at)] == kStart ? PeriodInLogs::kOpen
                                                                 : PeriodInLogs::kEnded;
  }
  // The START is the last record of its month: a record saved after it, once the month had
  // turned, is the first of a later month's log, up to the month of `until`.
  const std::string untilKey = MonthKeyOf(until);
  std::vector<std::string> later;
  for (const std::string& name : fs_.ListNames(programDir_)) {
    if (name.size() == 12 && name.starts_with("HK") && name.ends_with(".dat")) {
      const std::string key = name.substr(2, 6);
      if (IsMonthKey(key) && key > startKey && key <= untilKey)
        later.push_back(key);
    }
  }
  std::sort(later.begin(), later.end());
  for (const std::string& key : later) {
    const LogFile::Reading next = log_.Read(key);
    if (next.outcome != ReadOutcome::kOk) {
      if (next.outcome != ReadOutcome::kUnreadable)
        continue;
      why = next.error;
      return PeriodInLogs::kUnreadable;
    }
    if (next.log.FilledSlots() > 0)
      return next.log.kinds[0] == kStart ? PeriodInLogs::kOpen : PeriodInLogs::kEnded;
  }
  return PeriodInLogs::kOpen;
}

Status MainModule::RecoverFromMomentOnly(const LocalDateTime& seen, bool& keep) {
  // A note of the version before: the last moment seen, without the period's START.
  const LocalDateTime now = clock_.Now();
  const std::string moment = Moment(seen);
  if (seen > now) {
    // The clock has been set back since, or the note is wrong: an END at that moment would
    // lie after the START that follows it.
    Notice("稼働メモの時刻 " + moment + " が現在の時刻より後のため、前回の終了は記録しません");
    return Status::Ok();
  }
  // The run that wrote the note may have recorded its END after all and been stopped
  // before it removed the note; or the note is older than a later run's START, whose own
  // note was never written. Either way the last record of that month lies after the note
  // (an END at its very moment counts too), and the run needs no END.
  const LogFile::Reading month = log_.Read(MonthKeyOf(seen));
  if (month.outcome == ReadOutcome::kOk) {
    if (month.log.FilledSlots() > 0) {
      const LogRecord last = month.log.Slot(month.log.FilledSlots());
      const std::optional<LocalDateTime> at = ParseDateTime(last.date, last.time);
      if (at && (*at > seen || (*at == seen && last.kind != kStart)))
        return Status::Ok();
    }
  } else if (month.outcome == ReadOutcome::kNotFound) {
    std::string why;
    switch (PeriodInMonthBefore(seen, why)) {
      case PeriodInLogs::kOpen:
        break;  // a period run on from the month before: its END makes this month's log
      case PeriodInLogs::kUnreadable:
        keep = true;
        return Status::Error("前回の終了 (" + moment + ") を記録できません: " + why);
      case PeriodInLogs::kNotFound:
      case PeriodInLogs::kEnded:
        // No log of that month, and none before it that a period runs on from: no run of
        // this directory was seen then (a note of 1990/01/01), and no log is made for it.
        Notice("稼働メモの時刻 " + moment +
               " の月にログがなく、その期間の記録がないため、前回の終了は記録せず、稼働メモを削"
               "除しました");
        return Status::Ok();
    }
  }
  Status st = RecordAt(kRecoveredEnd, seen);
  if (!st) {
    keep = true;
    return Status::Error("前回の終了 (" + moment + ") を記録できません: " + st.message());
  }
  Notice("前回は正しく終了しなかったため、最後に動作を確認した " + moment +
         " を終了として記録しました");
  return st;
}

MainModule::PeriodInLogs MainModule::PeriodInMonthBefore(const LocalDateTime& t, std::string& why) {
  const LocalDateTime before =
      t.month == 1 ? LocalDateTime{t.year - 1, 12, 1} : LocalDateTime{t.year, t.month - 1, 1};
  const std::string key = MonthKeyOf(before);
  if (before.year < 0)
    return PeriodInLogs::kNotFound;
  const LogFile::Reading month = log_.Read(key);
  if (month.outcome != ReadOutcome::kOk) {
    if (month.outcome != ReadOutcome::kUnreadable)
      return PeriodInLogs::kNotFound;
    why = month.error;
    return PeriodInLogs::kUnreadable;
  }
  const std::int64_t filled = month.log.FilledSlots();
  if (filled == 0)
    return PeriodInLogs::kNotFound;
  return month.log.kinds[static_cast<std::size_t>(filled - 1)] == kStart ? PeriodInLogs::kOpen
                                                                         : PeriodInLogs::kEnded;
}

std::string MainModule::NotOwnNoteMessage(const std::string& what, bool removed,
                                          const std::filesystem::path& at) const {
  return std::string("稼働メモ ") + at.string() + " は" + what +
         (removed ? "（プログラムのファイルではないため削除しました）"
                  : "（プログラムのファイルではありませんが、削除できません）");
}

void MainModule::TouchAliveNote() {
  const LocalDateTime now = ReadClock();
  // During a followed lock or idle time the note keeps its moment.
  if (keepAliveNote_ && periodOpen_ && !NoteHeldAt())
    WriteAliveNote(periodStart_, now);
}

LocalDateTime MainModule::ReadClock() {
  // The wall clock read between two readings of the running clock, so that the pair is of
  // one moment (the process was not held up, nor a clock set, in between); read again when
  // they part by a second or more.
  LocalDateTime now = running_ ? LocalDateTime{} : clock_.Now();
  std::optional<std::int64_t> running;
  for (int attempt = 0; running_ && attempt < 3; ++attempt) {
    const std::optional<std::int64_t> before = running_->Milliseconds();
    now = clock_.Now();
    running = running_->Milliseconds();
    if (!before || !running || (*running - *before < 1000 && *running >= *before))
      break;
  }
  if (!running) {
    lastReading_.reset();
    return now;
  }
  const std::optional<ClockReading> last = std::exchange(lastReading_, ClockReading{now, *running});
  if (!last || !keepAliveNote_ || !periodOpen_)
    return now;
  // Whole seconds, as the wall clock is read.
  const std::int64_t ran = (*running - last->running) / 1000;
  const std::int64_t step = SecondsBetween(last->wall, now) - ran;
  if (step < kClockStepSeconds && step > -kClockStepSeconds)
    return now;
  // The old clock would show this now; a failed END leaves the step to the next reading.
  if (!SplitAtStep(AddSeconds(last->wall, ran), now))
    lastReading_ = last;
  return now;
}

bool MainModule::SplitAtStep(const LocalDateTime& old, const LocalDateTime& now) {
  const std::string moved = Moment(old) + " から " + Moment(now);
  LocalDateTime end = old;
  LocalDateTime start = now;
  const std::optional<LocalDateTime> awayFrom = AwayFrom(old);
  const bool away = awayFrom.has_value();
  const bool locked = lockedAt_.has_value();
  if (away) {
    // Away began on the old clock (a lock that counts, or the last input): the period ends
    // there and START waits for the return.
    end = *awayFrom;
  } else if (locked) {
    // The lock began on the old clock: the period ends at its moment there, and (unless the
    // lock counts as away already, when START waits for the unlock) the next one begins at
    // the lock's moment on the new clock, which the lock goes on from.
    end = *lockedAt_;
    start = AddSeconds(now, -SecondsBetween(*lockedAt_, old));
  }
  const Status ended = RecordInRun(kEnd, end);
  if (!ended) {
    Notice("時計が " + moved +
           " に変わりましたが、その前の期間の終了を記録できません: " + ended.message());
    return false;
  }
  if (away) {
    startAtUnlock_ = true;
    if (locked && AwayAt(old) && end == *lockedAt_) {
      Notice("画面のロック中に時計が " + moved + " に変わりました。期間はロックの時刻 " +
             Moment(end) + " で終了し、ロックの解除から次の期間を記録します");
    } else {
      Notice("操作がない間に時計が " + moved + " に変わりました。期間は最後の操作の時刻 " +
             Moment(end) + " で終了し、操作が戻ったときから次の期間を記録します");
    }
    return true;
  }
  if (locked)
    lockedAt_ = start;
  const Status started = RecordInRun(kStart, start);
  if (!started) {
    Notice("時計が " + moved + " に変わったため期間を " + Moment(end) +
           " で終了しましたが、次の期間の開始を記録できません: " + started.message());
    return true;
  }
  Notice("時計が " + moved + " に変わったため、期間を " + Moment(end) + " で終了し、" +
         Moment(start) + " から次の期間を記録しました");
  return true;
}

void MainModule::WriteAliveNote(const LocalDateTime& start, const LocalDateTime& seen,
                                Flush flush) {
  bool removed = false;
  if (const std::optional<std::string> what = aliveNote_.RemoveIfNotOwn(removed))
    Notice(NotOwnNoteMessage(*what, removed, aliveNote_.path()));
  const Status st = aliveNote_.Write(start, seen, flush);
  if (st) {
    noteFailureTold_ = false;
  } else if (!noteFailureTold_) {
    noteFailureTold_ = true;
    Notice("稼働メモを書き込めません（正しく終了しなかったときの終了を記録できません）: " +
           st.message());
  }
}

Status MainModule::OnSuspend() {
  const LocalDateTime now = ReadClock();
  if (!sleepRecords() || !periodOpen_)
    return Status::Ok();
  // During away the period ends at the moment away began.
  Status st = RecordInRun(kEnd, AwayFrom(now).value_or(now));
  asleep_ = st.ok();
  return st;
}

Status MainModule::OnResume() {
  // A period that goes on through the sleep (sleep records off) is read at the wake too.
  static_cast<void>(ReadClock());
  if (!sleepRecords() || !asleep_)
    return Status::Ok();
  asleep_ = false;
  if (lockedAt_ || idle_) {
    // Woken but still locked, or no input since the idle time: nobody is using the
    // computer until the return.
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
  LogFile::Reading month = log_.Read(monthKey);
  result.outcome = month.outcome;
  if (month.outcome != ReadOutcome::kOk) {
    result.logError = std::move(month.error);
    return result;
  }
  result.log = std::move(month.log);
  const SettingsFile::Loaded settings = missing == MissingSettings::kCreate
                                            ? settingsFile_.LoadOrCreate()
                                            : settingsFile_.LoadOrDefaults();
  result.settings = settings.values;
  result.settingsStatus = settings.status;
  return result;
}

int MainModule::RemoveLeftoverTempFiles() {
  int removed = 0;
  for (const std::string& name : fs_.ListNames(programDir_)) {
    // A sync engine's temporaries and conflict copies are the engine's to remove.
    if (name.size() < 4 || name[0] != '.' || IsSyncEngineFileName(name))
      continue;
    // ".HK.ini", ".hakarin.ini", ".HK199802.dat" or "..hakarin-alive", then the suffix:
    // the name of the file it was to replace.
    std::string target = SettingsFile::kFileName;
    if (IsTempFileNameFor(name, AliveNote::kFileName)) {
      target = AliveNote::kFileName;
    } else if (IsTempFileNameFor(name, AliveNote::kKeptFileName)) {
      target = AliveNote::kKeptFileName;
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
    fs_.Remove(programDir_ / name);
    ++removed;
  }
  return removed;
}

}  // namespace hakarin
