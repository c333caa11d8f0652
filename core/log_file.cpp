#include "core/log_file.h"

#include <algorithm>
#include <limits>

#include "core/sequential_reader.h"

namespace hakarin {
namespace {

// What a slot that no record line filled is written as.
constexpr std::string_view kEmptyRecordLine = "\"\",0,\"\",0\r\n";

// The lines of a text, one after the other. CR LF, LF and a lone CR each end a line; the
// last line needs no line end. Empty lines are passed over.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  bool Next(std::string_view& line) {
    while (pos_ < text_.size()) {
      std::size_t end = pos_;
      while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n')
        ++end;
      line = text_.substr(pos_, end - pos_);
      pos_ = end;
      if (pos_ < text_.size()) {
        const bool cr = text_[pos_] == '\r';
        ++pos_;
        if (cr && pos_ < text_.size() && text_[pos_] == '\n')
          ++pos_;
      }
      if (!line.empty())
        return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The number of lines of a text that are not empty, counted up to `most` + 1.
std::int64_t LinesUpTo(std::string_view text, std::int64_t most) {
  Lines lines(text);
  std::string_view line;
  std::int64_t n = 0;
  while (n <= most && lines.Next(line))
    ++n;
  return n;
}

// Whether a text holds more than `most` lines that are not empty.
bool MoreLinesThan(std::string_view text, std::int64_t most) {
  return LinesUpTo(text, most) > most;
}

// The number of a value, by the reading rules; nothing when it does not fit [lo, hi].
std::optional<std::int64_t> NumberOf(std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::int64_t v = 0;
  if (!ParseLeadingInteger(text, lo, hi, v))
    return std::nullopt;
  return v;
}

std::optional<std::int16_t> Int16Of(std::string_view text) {
  const auto v = NumberOf(text, std::numeric_limits<std::int16_t>::min(),
                          std::numeric_limits<std::int16_t>::max());
  if (!v)
    return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

// What the first line of a log is.
struct FirstLine {
  enum class Kind { kCount, kDamagedCount, kRecord } kind = Kind::kDamagedCount;
  std::int32_t count = 0;  // for kCount
};

FirstLine ReadFirstLine(std::string_view line) {
  const ScannedValue value = ScanValue(line, 0);
  if (value.closedByComma)
    return {FirstLine::Kind::kRecord};
  const auto count =
      NumberOf(value.text, std::numeric_limits<std::int32_t>::min(), LogFile::kMaxDeclaredCount);
  if (!IsWholeNumber(value.text) || !count)
    return {FirstLine::Kind::kDamagedCount};
  return {FirstLine::Kind::kCount, static_cast<std::int32_t>(*count)};
}

// The values of one record line in file order, up to the first that does not fit its
// field or the end of the line. The fields it does not reach stay fresh: empty texts, 0.
struct RecordValues {
  std::string_view date;
  std::int16_t weekday = 0;
  std::string_view time;
  EventKind kind = 0;
};

RecordValues ReadRecordLine(std::string_view line) {
  RecordValues r;
  ScannedValue v = ScanValue(line, 0);
  r.date = v.text;
  if (!v.closedByComma)
    return r;
  v = ScanValue(line, v.next);
  const auto weekday = Int16Of(v.text);
  if (!weekday)
    return r;
  r.weekday = *weekday;
  if (!v.closedByComma)
    return r;
  v = ScanValue(line, v.next);
  r.time = v.text;
  if (!v.closedByComma)
    return r;
  v = ScanValue(line, v.next);
  r.kind = Int16Of(v.text).value_or(0);
  return r;
}

// Fills the next slot of `log` from a record line.
void AppendLine(LoadedLog& log, std::string_view line) {
  const RecordValues r = ReadRecordLine(line);
  log.dates.emplace_back(r.date);
  log.weekdays.push_back(r.weekday);
  log.times.emplace_back(r.time);
  log.kinds.push_back(r.kind);
  log.lineText.append(line);
  log.lineEnds.push_back(log.lineText.size());
}

// The records of a log's text of `lines` lines that are not empty.
LoadedLog ParseLog(std::string_view text, std::int64_t lines) {
  LoadedLog log;
  // A slot for each line, reserved at once.
  const auto slots = static_cast<std::size_t>(lines);
  log.dates.reserve(slots);
  log.weekdays.reserve(slots);
  log.times.reserve(slots);
  log.kinds.reserve(slots);
  log.lineEnds.reserve(slots);
  Lines each(text);
  std::string_view line;
  if (!each.Next(line))
    return log;  // no line at all: an empty log
  const FirstLine first = ReadFirstLine(line);
  log.lineText.reserve(text.size());
  if (first.kind == FirstLine::Kind::kRecord)
    AppendLine(log, line);
  while (each.Next(line))
    AppendLine(log, line);

  const std::int64_t filled = log.FilledSlots();
  if (first.kind == FirstLine::Kind::kCount) {
    log.recordCount = first.count;
  } else if (filled > 0) {
    log.recordCount = static_cast<std::int32_t>(filled);
  } else {
    return log;  // a count that does not read and nothing after it: an empty log
  }
  const std::int64_t declaredSlots = log.recordCount >= 0 ? std::int64_t{log.recordCount} + 1 : 0;
  log.slotCount = std::max(declaredSlots, filled);
  return log;
}

}  // namespace

void LoadedLog::Append(const LogRecord& r) {
  const std::string line = LogFile::FormatRecordLine(r.date, r.weekday, r.time, r.kind);
  Append(r, std::string_view(line).substr(0, line.size() - 2));
}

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

LogFile::Reading LogFile::Read(std::string_view monthKey) const {
  Reading reading;
  const std::optional<std::filesystem::path> path = PathFor(monthKey);
  if (!path)
    return reading;
  TextFileHandle handle(fs_);
  ReadResult input;
  if (handle.OpenForInput(*path)) {
    const std::int64_t lines = LinesUpTo(handle.contents(), kMaxLines);
    if (lines > kMaxLines) {
      input = {ReadOutcome::kUnreadable,
               "行が多すぎます（" + std::to_string(kMaxLines) + " 行まで読み込めます）"};
    } else {
      reading.log = ParseLog(handle.contents(), lines);
    }
    static_cast<void>(handle.Close());  // open for reading: closes without fail
  } else {
    input = handle.lastInput();
  }
  reading.outcome = input.outcome;
  if (input.outcome == ReadOutcome::kUnreadable)
    reading.error = UnreadableFileMessage(*path, input);
  return reading;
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

Status LogFile::Append(std::string_view monthKey, const LogRecord& record) const {
  const std::optional<std::filesystem::path> path = PathFor(monthKey);
  if (!path)
    return Status::Error("月の指定 \"" + std::string(monthKey) + "\" はログファイルを指しません");
  const Reading old = Read(monthKey);
  if (old.outcome == ReadOutcome::kUnreadable)
    return Status::Error(old.error + "。記録を追加できません");
  // Every record line the log holds is written back, also lines beyond its count; without
  // a log (or with an empty one) the count starts at 0.
  const LoadedLog& log = old.log;
  const std::int64_t count = std::max<std::int64_t>(log.recordCount, log.FilledSlots());

  TextFileHandle out(fs_);
  // A failure to open for writing comes back from Close, after the writes it dropped.
  static_cast<void>(out.OpenForOutput(*path));
  out.Write(std::to_string(count + 1));
  out.Write("\r\n");
  for (std::int64_t i = 1; i <= log.FilledSlots(); ++i) {
    out.Write(log.Line(i));
    out.Write("\r\n");
  }
  for (std::int64_t i = log.FilledSlots() + 1; i <= count; ++i)
    out.Write(kEmptyRecordLine);
  out.Write(FormatRecordLine(record.date, record.weekday, record.time, record.kind));

  // A log the reader would refuse must never replace one it reads: every later record and
  // every report of the month would be lost with it. A START must leave room for its END:
  // its line, and a count line one digit longer.
  const bool start = record.kind == kStart;
  const std::size_t roomBytes =
      start ? FormatRecordLine("yyyy/mm/dd", 1, "hh:mm:ss", kEnd).size() + 1 : 0;
  const std::int64_t roomLines = start ? 1 : 0;
  const std::string_view pending = out.pending();
  if (pending.size() + roomBytes > kMaxReadBytes || MoreLinesThan(pending, kMaxLines - roomLines)) {
    out.Discard();
    return Status::Error(path->filename().string() +
                         " がこれ以上大きくなると読み込めなくなるため、記録を追加しません（" +
                         std::to_string(kMaxReadBytes >> 20) + " MiB、" +
                         std::to_string(kMaxLines) + " 行まで読み込めます）");
  }
  return out.Close();
}

}  // namespace hakarin
