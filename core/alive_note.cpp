/*
 * Turns the two moments of an alive note into one fixed-width line and back, and keeps that line
 * on disk through the FileSystem. A write formats both moments and replaces the whole file; a read
 * loads the text, parses it strictly and tells a missing, an unreadable and a damaged note apart.
 * Both directions rest on the same widths, so Format and Parse must change together.
 */
#include "core/alive_note.h"

namespace hakarin {

namespace {

constexpr std::size_t kDate = 10;
// 10 + 1 + 8 = 19 characters; a note of two moments is 2 * 19 + 1 = 39 without its line end.
constexpr std::size_t kMoment = kDate + 1 + 8;  // "yyyy/mm/dd hh:mm:ss"

std::string FormatMoment(const LocalDateTime& t) {
  return FormatDate(t) + " " + FormatTime(t);
}

std::optional<LocalDateTime> ParseMoment(std::string_view text) {
  // The size test comes first, so that the index and both substr calls stay inside the text.
  if (text.size() != kMoment || text[kDate] != ' ')
    return std::nullopt;
  return ParseDateTime(text.substr(0, kDate), text.substr(kDate + 1));
}

}  // namespace

std::string AliveNote::Format(const LocalDateTime& start, const LocalDateTime& seen) {
  return FormatMoment(start) + " " + FormatMoment(seen) + "\n";
}

std::optional<AliveNote::Contents> AliveNote::Parse(std::string_view text) {
  // CR LF is tried before LF, or the CR would stay and spoil the length tests below. Only one line
  // end is taken off.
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
  removed = false;
  const DirEntry entry = fs_.Inspect(path());
  if (entry.kind != DirEntry::Kind::kOther)
    return std::nullopt;
  fs_.Remove(path());
  // Remove reports no failure, so a second look at the name decides whether the entry is gone.
  removed = fs_.Inspect(path()).kind == DirEntry::Kind::kNone;
  return entry.what;
}

AliveNote::Reading AliveNote::Read() {
  Reading r;
  std::string text;
  const ReadResult read = fs_.ReadAll(path(), text);
  switch (read.outcome) {
    case ReadOutcome::kNotFound:
      // The outcome is still kNone, its default.
      return r;
    case ReadOutcome::kUnreadable:
      r.outcome = Reading::Outcome::kUnreadable;
      r.why = UnreadableFileMessage(path(), read);
      return r;
    case ReadOutcome::kOk:
      break;
  }
  const std::optional<Contents> note = Parse(text);
  if (!note) {
    r.outcome = Reading::Outcome::kDamaged;
    return r;
  }
  r.outcome = Reading::Outcome::kOk;
  r.note = *note;
  return r;
}

}  // namespace hakarin
