#include "core/alive_note.h"

namespace hakarin {

std::string AliveNote::Format(const LocalDateTime& t) {
  return FormatDate(t) + " " + FormatTime(t) + "\n";
}

std::optional<LocalDateTime> AliveNote::Parse(std::string_view text) {
  if (text.ends_with("\r\n"))
    text.remove_suffix(2);
  else if (text.ends_with('\n'))
    text.remove_suffix(1);
  constexpr std::size_t kDate = 10;
  if (text.size() != kDate + 1 + 8 || text[kDate] != ' ')
    return std::nullopt;
  return ParseDateTime(text.substr(0, kDate), text.substr(kDate + 1));
}

Status AliveNote::Write(const LocalDateTime& t) {
  return ReplaceFileContents(fs_, path(), Format(t), Flush::kNo);
}

void AliveNote::Remove() {
  fs_.Remove(path());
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
  const std::optional<LocalDateTime> at = Parse(text);
  if (!at) {
    r.outcome = Reading::Outcome::kDamaged;
    return r;
  }
  r.outcome = Reading::Outcome::kOk;
  r.at = *at;
  return r;
}

}  // namespace hakarin
