/*
 * Converts the note between its text and its moments, and reads, replaces or removes the two note
 * files through the FileSystem it was given, keeping no copy of a note between calls. Both
 * directions share one fixed width per moment, so the length of a text tells its form. Read parses
 * what it finds, while ReadKept and WriteKept pass lines on unparsed. RemoveIfNotOwnAt serves both
 * names and belongs before the reads, which take a regular file only.
 */
#include "core/alive_note.h"

namespace hakarin {

namespace {

constexpr std::size_t kDate = 10;
// 10 + 1 + 8 = 19 characters; without its line end a note of one moment has 19 and a note of two
// has 19 + 1 + 19 = 39.
constexpr std::size_t kMoment = kDate + 1 + 8;  // "yyyy/mm/dd hh:mm:ss"

std::string FormatMoment(const LocalDateTime& t) {
  return FormatDate(t) + " " + FormatTime(t);
}

std::optional<LocalDateTime> ParseMoment(std::string_view text) {
  // The length is tested first, so text[10] is in range; ParseDateTime checks the other separators
  // and the values.
  if (text.size() != kMoment || text[kDate] != ' ')
    return std::nullopt;
  return ParseDateTime(text.substr(0, kDate), text.substr(kDate + 1));
}

}  // namespace

std::string AliveNote::Format(const LocalDateTime& start, const LocalDateTime& seen) {
  return FormatMoment(start) + " " + FormatMoment(seen) + "\n";
}

std::string AliveNote::Format(const Contents& note) {
  return note.start ? Format(*note.start, note.seen) : FormatMoment(note.seen) + "\n";
}

std::optional<AliveNote::Contents> AliveNote::Parse(std::string_view text) {
  // At most one line end is taken off: a second one stays, makes the length wrong and has the text
  // refused.
  if (text.ends_with("\r\n"))
    text.remove_suffix(2);
  else if (text.ends_with('\n'))
    text.remove_suffix(1);
  if (text.size() == kMoment) {
    const std::optional<LocalDateTime> seen = ParseMoment(text);
    if (!seen)
      return std::nullopt;
    return Contents{std::nullopt, *seen};
  }
  if (text.size() != 2 * kMoment + 1 || text[kMoment] != ' ')
    return std::nullopt;
  const std::optional<LocalDateTime> start = ParseMoment(text.substr(0, kMoment));
  const std::optional<LocalDateTime> seen = ParseMoment(text.substr(kMoment + 1));
  if (!start || !seen)
    return std::nullopt;
  return Contents{start, *seen};
}

Status AliveNote::Write(const LocalDateTime& start, const LocalDateTime& seen, Flush flush) {
  return ReplaceFileContents(fs_, path(), Format(start, seen), flush, FileOwner::kProgram);
}

void AliveNote::Remove() {
  fs_.Remove(path());
}

std::optional<std::string> AliveNote::RemoveIfNotOwn(bool& removed) {
  return RemoveIfNotOwnAt(path(), removed);
}

std::optional<std::string> AliveNote::RemoveKeptIfNotOwn(bool& removed) {
  return RemoveIfNotOwnAt(keptPath(), removed);
}

std::optional<std::string> AliveNote::RemoveIfNotOwnAt(const std::filesystem::path& at,
                                                       bool& removed) {
  removed = false;
  const DirEntry entry = fs_.Inspect(at);
  if (entry.kind != DirEntry::Kind::kOther)
    return std::nullopt;
  fs_.Remove(at);
  // Remove reports no failure, so a second look tells whether the name is free; a directory that
  // still holds files stays and leaves `removed` false.
  removed = fs_.Inspect(at).kind == DirEntry::Kind::kNone;
  return entry.what;
}

AliveNote::KeptReading AliveNote::ReadKept() {
  KeptReading r;
  std::string text;
  const ReadResult read = fs_.ReadAll(keptPath(), text);
  r.outcome = read.outcome;
  if (read.outcome == ReadOutcome::kUnreadable)
    r.why = UnreadableFileMessage(keptPath(), read);
  if (read.outcome != ReadOutcome::kOk)
    return r;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    // A lone line feed has length 1 and is skipped. "ab\n\ncd" gives "ab\n", then nothing for the
    // blank line, then "cd", which gets the line feed it lacks so that WriteKept can join the
    // lines as they are.
    if (end - at > 1) {
      r.lines.push_back(text.substr(at, end - at));
      if (r.lines.back().back() != '\n')
        r.lines.back() += '\n';
    }
    at = end;
  }
  return r;
}

Status AliveNote::WriteKept(const std::vector<std::string>& lines) {
  if (lines.empty()) {
    fs_.Remove(keptPath());
    // Only this look can turn a file that stayed into an error, as Remove returns no status.
    if (fs_.Inspect(keptPath()).kind != DirEntry::Kind::kNone)
      return Status::Error(keptPath().string() + " を削除できません");
    return Status::Ok();
  }
  std::string text;
  for (const std::string& line : lines)
    text += line;
  return ReplaceFileContents(fs_, keptPath(), text, Flush::kYes, FileOwner::kProgram);
}

AliveNote::Reading AliveNote::Read() {
  Reading r;
  std::string text;
  const ReadResult read = fs_.ReadAll(path(), text);
  switch (read.outcome) {
    case ReadOutcome::kNotFound:
      return r;
    case ReadOutcome::kUnreadable:
      r.outcome = Reading::Outcome::kUnreadable;
      r.why = UnreadableFileMessage(path(), read);
      return r;
    case ReadOutcome::kOk:
      break;
  }
  const std::optional<Contents> note = Parse(text);
  // An empty file ends here too, its length being neither 19 nor 39.
  if (!note) {
    r.outcome = Reading::Outcome::kDamaged;
    return r;
  }
  r.outcome = Reading::Outcome::kOk;
  r.note = *note;
  return r;
}

}  // namespace hakarin
