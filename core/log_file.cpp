#include "core/log_file.h"

#include <algorithm>

namespace hakarin {
namespace {

// The length of a record line as the program writes it (one-digit weekday and kind).
constexpr std::size_t kProgramLineBytes = 29;

// The slots a load will likely fill: the declared count and its spare slot, but no more
// than the bytes left hold in lines as the program writes them, so that a damaged count
// reserves no memory for lines that are not there.
std::size_t ExpectedSlots(std::int32_t count, std::size_t bytesLeft) {
  const std::size_t byBytes = bytesLeft / kProgramLineBytes + 1;
  if (count < 0)
    return byBytes;
  return std::min(static_cast<std::size_t>(count) + 1, byBytes);
}

// The four values of a record, in file order, as far as they were read: `read` counts the
// values read before the first that failed (4 when all were read).
struct RecordValues {
  std::string_view date;
  std::int16_t weekday = 0;
  std::string_view time;
  EventKind kind = 0;
  int read = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The record line as the program writes it, "yyyy/mm/dd",d,"hh:mm:ss",d CR LF, read at
// its fixed places. False, reading nothing, for any other line; for this one the reading
// rules give the same values.
bool ReadProgramLine(SequentialReader& r, RecordValues& v) {
  const std::string_view line = r.Rest();
  if (line.size() < kProgramLineBytes)
    return false;
  const char* const p = line.data();
  if (p[0] != '"' || p[11] != '"' || p[12] != ',' || !IsDigit(p[13]) || p[14] != ',' ||
      p[15] != '"' || p[24] != '"' || p[25] != ',' || !IsDigit(p[26]) || p[27] != '\r' ||
      p[28] != '\n') {
    return false;
  }
  // No quote inside the texts (bytes 1 to 10 and 16 to 23) closes them early.
  if (QuotesAmong8(p + 1) != 0 || QuotesAmong8(p + 3) != 0 || QuotesAmong8(p + 16) != 0)
    return false;
  v.date = line.substr(1, 10);
  v.weekday = static_cast<std::int16_t>(p[13] - '0');
  v.time = line.substr(16, 8);
  v.kind = static_cast<EventKind>(p[26] - '0');
  v.read = 4;
  r.Skip(kProgramLineBytes);
  return true;
}

// Reads the values of one record, stopping at the first that fails. A damaged line costs
// only its own record: after a failure the next read begins on the next line.
RecordValues ReadRecordValues(SequentialReader& r) {
  RecordValues v;
  if (ReadProgramLine(r, v))
    return v;
  if (r.ReadTextView(v.date)) {
    v.read = 1;
    if (r.ReadInt16(v.weekday)) {
      v.read = 2;
      if (r.ReadTextView(v.time)) {
        v.read = 3;
        if (r.ReadInt16(v.kind))
          v.read = 4;
      }
    }
  }
  if (v.read < 4)
    r.SkipLine();
  return v;
}

// Stores each value as read into its field; the fields after a failed read keep theirs.
void StoreInto(const RecordValues& v, LogRecord& record) {
  if (v.read >= 1)
    record.date.assign(v.date);
  if (v.read >= 2)
    record.weekday = v.weekday;
  if (v.read >= 3)
    record.time.assign(v.time);
  if (v.read >= 4)
    record.kind = v.kind;
}

}  // namespace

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
  // Every caller closed its last log already; this only makes sure one log is open.
  static_cast<void>(Close());
  auto path = PathFor(monthKey);
  if (!path)
    return false;
  return handle_.OpenForInput(*path);
}

bool LogFile::OpenForOutput(std::string_view monthKey) {
  static_cast<void>(Close());  // as in OpenForInput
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
  const RecordValues values = ReadRecordValues(handle_.reader());
  StoreInto(values, current_);
  return values.read == 4;
}

void LogFile::Load() {
  if (!handle_.IsOpenForInput() || !ReadCount()) {
    log_.Clear();
    return;
  }
  const std::int32_t count = log_.recordCount;
  SequentialReader& reader = handle_.reader();
  log_.dates.clear();
  log_.weekdays.clear();
  log_.times.clear();
  log_.kinds.clear();
  const std::size_t expected = ExpectedSlots(count, reader.BytesLeft());
  log_.dates.reserve(expected);
  log_.weekdays.reserve(expected);
  log_.times.reserve(expected);
  log_.kinds.reserve(expected);

  // Each record goes straight into its slot: the same as reading it into the current
  // record and copying that, which the failed reads below still do.
  while (!reader.AtEnd()) {
    const RecordValues values = ReadRecordValues(reader);
    if (values.read == 4) {
      log_.dates.emplace_back(values.date);
      log_.weekdays.push_back(values.weekday);
      log_.times.emplace_back(values.time);
      log_.kinds.push_back(values.kind);
      continue;
    }
    // A record whose read fails still takes its slot, holding what the read left in the
    // current record: the values read before the failure, the record before's after it.
    LogRecord record = log_.FilledSlots() > 0 ? log_.Slot(log_.FilledSlots()) : current_;
    StoreInto(values, record);
    log_.Append(record);
  }
  // The current record holds what the last read left in it.
  if (log_.FilledSlots() > 0)
    current_ = log_.Slot(log_.FilledSlots());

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
