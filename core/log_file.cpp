#include "core/log_file.h"

#include <algorithm>

namespace hakarin {

std::optional<std::string> LogFile::FileNameForKey(std::string_view key) {
  const std::string_view six = key.substr(0, std::min<std::size_t>(key.size(), 6));
  if (six.empty())
    return std::nullopt;
  for (char c : six) {
    if (c < '0' || c > '9')
      return std::nullopt;
  }
  return "HK" + std::string(six) + ".dat";
}

std::optional<std::filesystem::path> LogFile::PathFor(std::string_view key) const {
  auto name = FileNameForKey(key);
  if (!name)
    return std::nullopt;
  return dir_ / *name;
}

bool LogFile::OpenForInput(std::string_view monthKey) {
  Close();
  auto path = PathFor(monthKey);
  if (!path)
    return false;
  return handle_.OpenForInput(*path);
}

bool LogFile::OpenForOutput(std::string_view monthKey) {
  Close();
  keyError_ = Status::Ok();
  auto path = PathFor(monthKey);
  if (!path) {
    keyError_ =
        Status::Error("月の指定 \"" + std::string(monthKey) + "\" はログファイルを指しません");
    return false;
  }
  return handle_.OpenForOutput(*path);
}

bool LogFile::ReadCount() {
  return handle_.reader().ReadInt32(log_.recordCount);
}

bool LogFile::ReadRecord() {
  SequentialReader& r = handle_.reader();
  const bool ok = r.ReadText(current_.date) && r.ReadInt16(current_.weekday) &&
                  r.ReadText(current_.time) && r.ReadInt16(current_.kind);
  // A damaged line costs only its own record: the next read begins on the next line.
  if (!ok)
    r.SkipLine();
  return ok;
}

void LogFile::Load() {
  if (!handle_.IsOpenForInput() || !ReadCount()) {
    log_.Clear();
    return;
  }
  const std::int32_t count = log_.recordCount;
  log_.dates.clear();
  log_.weekdays.clear();
  log_.times.clear();
  log_.kinds.clear();
  while (!handle_.reader().AtEnd()) {
    // A record whose read fails still takes its slot, holding what the read left.
    ReadRecord();
    log_.Append(current_);
  }
  if (count > kMaxDeclaredCount)
    log_.recordCount = static_cast<std::int32_t>(log_.FilledSlots());
  const std::int64_t declaredSlots = log_.recordCount >= 0 ? std::int64_t{log_.recordCount} + 1 : 0;
  log_.slotCount = std::max(declaredSlots, log_.FilledSlots());
}

void LogFile::WriteCount() {
  ++log_.recordCount;
  handle_.Write(std::to_string(log_.recordCount));
  handle_.Write("\r\n");
}

std::string LogFile::FormatRecordLine(const std::string& date, std::int16_t weekday,
                                      const std::string& time, EventKind kind) {
  std::string line;
  line.reserve(date.size() + time.size() + 16);
  line += '"';
  line += date;
  line += "\",";
  line += std::to_string(weekday);
  line += ",\"";
  line += time;
  line += "\",";
  line += std::to_string(kind);
  line += "\r\n";
  return line;
}

void LogFile::WriteRecord(EventKind kind) {
  handle_.Write(FormatRecordLine(current_.date, current_.weekday, current_.time, kind));
}

void LogFile::WriteBackRecords() {
  const std::int64_t last = std::int64_t{log_.recordCount} - 1;
  for (std::int64_t i = 1; i <= last; ++i) {
    current_ = log_.Slot(i);
    WriteRecord(current_.kind);
  }
}

Status LogFile::Close() {
  Status st = handle_.Close();
  if (!keyError_.ok()) {
    st = keyError_;
    keyError_ = Status::Ok();
  }
  return st;
}

}  // namespace hakarin
