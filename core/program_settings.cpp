#include "core/program_settings.h"

#include <charconv>
#include <optional>

namespace hakarin {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The lines of a text without their line ends (CR LF, LF, or CR alone, as an editor of the
// old Mac convention leaves them); a last line without a line end counts too, an empty rest
// after the last line end does not.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos)
      break;
    const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return lines;
}

// A file with NUL bytes is no text of name=value lines (a binary file, or one written in
// UTF-16): its lines would not read, and a rewrite would mangle it.
bool IsText(std::string_view text) {
  return text.find('\0') == std::string_view::npos;
}

std::string NotTextMessage(const std::filesystem::path& path) {
  return std::string(ProgramSettingsFile::kFileName) + " (" + path.string() +
         ") はテキストではありません（NUL バイトを含みます）";
}

// The name of a name=value line, blanks around it taken away (and a byte order mark before
// the first line's name); nothing for a line without "=".
struct Entry {
  std::string_view name;
  std::string_view value;
};
std::optional<Entry> EntryOf(std::string_view line, bool first) {
  if (first && line.starts_with(kByteOrderMark))
    line.remove_prefix(kByteOrderMark.size());
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos)
    return std::nullopt;
  return Entry{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// A whole number in ASCII digits from `min` to `max`; nothing for any other text.
std::optional<int> WholeNumber(std::string_view text, int min, int max) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

// Digits 1..7, each at most once, in any order; nothing for any other text (none at all
// too: a target without a working day is not meant).
std::optional<WorkDays> WorkDaysOf(std::string_view text) {
  WorkDays days = 0;
  for (const char c : text) {
    if (c < '1' || c > '7')
      return std::nullopt;
    const WorkDays bit = 1U << (c - '0');
    if ((days & bit) != 0)
      return std::nullopt;
    days |= bit;
  }
  if (days == 0)
    return std::nullopt;
  return days;
}

std::string Line(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + std::string(value) + "\r\n";
}
std::string Line(std::string_view name, int value) {
  return Line(name, std::to_string(value));
}

}  // namespace

std::string WorkDaysText(WorkDays days) {
  std::string text;
  for (int d = 1; d <= 7; ++d) {
    if (IsWorkDay(days, d))
      text.push_back(static_cast<char>('0' + d));
  }
  return text;
}

namespace {}  // namespace

ProgramSettings ProgramSettingsFile::Parse(std::string_view text,
                                           std::vector<std::string>* problems) {
  ProgramSettings values;
  const auto bad = [problems](std::string_view name, std::string_view value,
                              std::string_view allowed, const std::string& fallback) {
    if (problems == nullptr)
      return;
    problems->push_back(std::string(kFileName) + " の " + std::string(name) + " の値「" +
                        std::string(value) + "」は読めません（" + std::string(allowed) +
                        "）。既定の " + fallback + " を使います");
  };
  const ProgramSettings defaults;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<Entry> e = EntryOf(lines[i], i == 0);
    if (!e)
      continue;
    // A name given twice: the last line counts.
    if (e->name == kAwayAfterMinutes) {
      const std::optional<int> v = WholeNumber(e->value, 0, kMaxAwayAfterMinutes);
      values.awayAfterMinutes = v.value_or(ProgramSettings{}.awayAfterMinutes);
      if (!v)
        bad(e->name, e->value, "0 から 1440 までの分", std::to_string(defaults.awayAfterMinutes));
    } else if (e->name == kSleepRecords) {
      const std::optional<int> v = WholeNumber(e->value, 0, 1);
      values.sleepRecords = v ? *v == 1 : ProgramSettings{}.sleepRecords;
      if (!v)
        bad(e->name, e->value, "1 か 0", defaults.sleepRecords ? "1" : "0");
    } else if (e->name == kTargetMinutes) {
      const std::optional<int> v = WholeNumber(e->value, 0, kMaxTargetMinutes);
      values.targetMinutes = v.value_or(defaults.targetMinutes);
      if (!v)
        bad(e->name, e->value, "0 から 1440 までの分", std::to_string(defaults.targetMinutes));
    } else if (e->name == kWorkDays) {
      const std::optional<WorkDays> v = WorkDaysOf(e->value);
      values.workDays = v.value_or(defaults.workDays);
      if (!v)
        bad(e->name, e->value, "1 (月) から 7 (日) までの数字、各1回",
            WorkDaysText(defaults.workDays));
    }
  }
  return values;
}

std::string ProgramSettingsFile::Rewrite(std::string_view old, const ProgramSettings& values) {
  const int sleep = values.sleepRecords ? 1 : 0;
  bool hadAway = false;
  bool hadSleep = false;
  bool hadTarget = false;
  bool hadWorkDays = false;
  const std::string workDays = WorkDaysText(values.workDays);
  std::string out;
  const std::vector<std::string_view> lines = Lines(old);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::optional<Entry> e = EntryOf(lines[i], i == 0);
    // The byte order mark stays where it was.
    const std::string_view mark =
        i == 0 && lines[i].starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view();
    if (e && e->name == kAwayAfterMinutes) {
      hadAway = true;
      out += std::string(mark) + Line(kAwayAfterMinutes, values.awayAfterMinutes);
    } else if (e && e->name == kSleepRecords) {
      hadSleep = true;
      out += std::string(mark) + Line(kSleepRecords, sleep);
    } else if (e && e->name == kTargetMinutes) {
      hadTarget = true;
      out += std::string(mark) + Line(kTargetMinutes, values.targetMinutes);
    } else if (e && e->name == kWorkDays) {
      hadWorkDays = true;
      out += std::string(mark) + Line(kWorkDays, workDays);
    } else {
      out += std::string(lines[i]) + "\r\n";
    }
  }
  if (!hadAway)
    out += Line(kAwayAfterMinutes, values.awayAfterMinutes);
  if (!hadSleep)
    out += Line(kSleepRecords, sleep);
  // The target's lines join a file once there is a target to keep.
  const ProgramSettings defaults;
  const bool targetSet = values.targetMinutes != defaults.targetMinutes ||
                         values.workDays != defaults.workDays || hadTarget || hadWorkDays;
  if (targetSet && !hadTarget)
    out += Line(kTargetMinutes, values.targetMinutes);
  if (targetSet && !hadWorkDays)
    out += Line(kWorkDays, workDays);
  return out;
}

ProgramSettingsFile::Loaded ProgramSettingsFile::Load() {
  Loaded loaded;
  std::string text;
  const ReadResult read = fs_.ReadAll(path(), text);
  loaded.outcome = read.outcome;
  switch (read.outcome) {
    case ReadOutcome::kNotFound:
      break;
    case ReadOutcome::kUnreadable:
      loaded.problems.push_back(UnreadableFileMessage(path(), read) +
                                "。既定の設定を使います（ファイルはそのままです）");
      break;
    case ReadOutcome::kOk:
      if (!IsText(text)) {
        loaded.problems.push_back(NotTextMessage(path()) +
                                  "。既定の設定を使います（ファイルはそのままです）");
        break;
      }
      loaded.values = Parse(text, &loaded.problems);
      break;
  }
  return loaded;
}

Status ProgramSettingsFile::Save(const ProgramSettings& values) {
  // Read again now: the lines kept are those the file holds at this moment.
  std::string old;
  const ReadResult read = fs_.ReadAll(path(), old);
  if (read == ReadOutcome::kUnreadable) {
    // Replacing it would lose what it holds.
    return Status::Error(UnreadableFileMessage(path(), read) + "。このファイルは置き換えません");
  }
  if (read == ReadOutcome::kNotFound)
    old.clear();
  if (!IsText(old))
    return Status::Error(NotTextMessage(path()) + "。このファイルは置き換えません");
  return ReplaceFileContents(fs_, path(), Rewrite(old, values));
}

}  // namespace hakarin
