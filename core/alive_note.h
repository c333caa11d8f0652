// The alive note: a small file beside the logs that holds the last moment the running
// program was seen alive, so that the next start can end a run that stopped without its
// END (a power loss, a crash of the system, a kill).
//
//   .hakarin-alive     2026/01/31 23:55:00 LF
//
// The name begins with a dot and has no "HK", so it is hidden and meets no log and no
// settings file.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/file_system.h"
#include "core/types.h"

namespace hakarin {

// How often the running program rewrites the note: an END recovered after a power loss
// lies at most this long before the real end.
inline constexpr std::chrono::minutes kAliveNoteInterval{5};

class AliveNote {
 public:
  static constexpr const char* kFileName = ".hakarin-alive";

  AliveNote(FileSystem& fs, const std::filesystem::path& dir) : fs_(fs), dir_(dir) {}

  // The note's text for an instant: the date and the time as the logs write them, one
  // blank between them, a line feed after them.
  static std::string Format(const LocalDateTime& t);
  // The instant of a note's text. Strict: exactly what Format writes (a CR before the line
  // feed and a missing line feed are let through); nothing for anything else.
  static std::optional<LocalDateTime> Parse(std::string_view text);

  // Puts `t` into the note, in place of what it held, in one rename. The note is not
  // flushed to the disk: it is rewritten every few minutes, and after a power loss an
  // older moment, or no note, is still a good answer; a note that a power loss left empty
  // or cut short reads as damaged and is passed over.
  Status Write(const LocalDateTime& t);
  // Removes the note; a failure is ignored (the next start sees that the run ended).
  void Remove();

  struct Reading {
    enum class Outcome {
      kNone,        // no note: the last run ended cleanly, or none ran
      kOk,          // `at` holds the moment
      kDamaged,     // a file that does not read as a note
      kUnreadable,  // cannot be read (no access, no regular file); `why` says why
    } outcome = Outcome::kNone;
    LocalDateTime at;
    std::string why;
  };
  Reading Read();

  std::filesystem::path path() const { return dir_ / kFileName; }

 private:
  FileSystem& fs_;
  const std::filesystem::path& dir_;
};

}  // namespace hakarin
