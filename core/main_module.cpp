#include "core/main_module.h"

#include <algorithm>
#include <utility>

namespace hakarin {

MainModule::MainModule(std::filesystem::path programDir, const Clock& clock, FileSystem& fs)
    : logFile(fs, programDir_, loadedLog, currentRecord),
      settingsFile(fs, programDir_, settings),
      programDir_(std::move(programDir)),
      clock_(clock),
      fs_(fs) {}

Status MainModule::RecordUsageEvent(EventKind kind) {
  // One reading of the clock gives the month key, the date, the weekday and the time.
  const LocalDateTime now = clock_.Now();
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

MainModule::MonthLoad MainModule::LoadMonthForReport(std::string_view monthKey) {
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
  result.settings = LoadOrCreateSettings();
  return result;
}

int MainModule::RemoveLeftoverTempFiles() {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(programDir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 4 || name[0] != '.')
      continue;
    // ".HK.ini" or ".HK199802.dat", then the suffix: the name of the file it was to replace.
    std::string target = SettingsFile::kFileName;
    if (!IsTempFileNameFor(name, target)) {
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
