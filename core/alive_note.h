// The alive note: a small file beside the logs that names the period of use in progress,
// by the moment of its START, and the last moment the running program was seen alive in
// it, so that the next start can end a period that stopped without its END (a power loss,
// a crash of the system, a kill).
//
//   .hakarin-alive     2026/01/31 08:00:00 2026/01/31 23:55:00 LF
//                      (the period's START)  (the last moment seen)
//
// The version before wrote the last moment seen alone ("2026/01/31 23:55:00 LF"); such a
// note is still read. The name begins with a dot and has no "HK", so it is hidden and meets
// no log and no settings file.
//
// A note whose END cannot be recorded at the start that finds it (its log cannot be read,
// the END cannot be saved) is kept under a second name until a later start can, so the
// START of the new run never overwrites it:
//
//   .hakarin-alive-kept   one note a line, as the note holds it, oldest first
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  static constexpr const char* kKeptFileName = ".hakarin-alive-kept";

  AliveNote(FileSystem& fs, const std::filesystem::path& dir) : fs_(fs), dir_(dir) {}

  struct Contents {
    // The moment of the period's START; none in a note of the version before.
    std::optional<LocalDateTime> start;
    LocalDateTime seen;  // the last moment the program was seen alive in that period

    friend bool operator==(const Contents&, const Contents&) = default;
  };

  // The note's text: the two moments as the logs write dates and times, one blank between
  // each date and its time and between the two moments, a line feed after them.
  static std::string Format(const LocalDateTime& start, const LocalDateTime& seen);
  // The same for what a note held, in its own form (one moment for a note of the version
  // before).
  static std::string Format(const Contents& note);
  // The moments of a note's text. Strict: exactly what Format writes, or what the version
  // before wrote (a CR before the line feed and a missing line feed are let through);
  // nothing for anything else.
  static std::optional<Contents> Parse(std::string_view text);

  // Puts the two moments into the note, in place of what it held, in one rename; the new
  // note is a regular file with the permission bits of a new file, whatever the name held
  // before. The note of a new period is flushed to the disk (kYes) before its START is
  // saved, so that no power loss leaves the START without it. The rewrites while the
  // period goes on are not (kNo): after a power loss an older moment is still a good
  // answer, and a note that a power loss left empty or cut short reads as damaged and is
  // passed over.
  Status Write(const LocalDateTime& start, const LocalDateTime& seen, Flush flush);
  // Removes the note; a failure is ignored (the next start sees that the run ended).
  void Remove();
  // The note is the program's own regular file: a symbolic link (never followed), a
  // directory, a FIFO or anything else in its place is removed. Returns what was found
  // there, in words for the user, or nothing when the name holds a regular file or
  // nothing; `removed` tells whether it is gone.
  std::optional<std::string> RemoveIfNotOwn(bool& removed);

  struct Reading {
    enum class Outcome {
      kNone,        // no note: the last run ended cleanly, or none ran
      kOk,          // `note` holds the moments
      kDamaged,     // a file that does not read as a note
      kUnreadable,  // cannot be read (no access); `why` says why
    } outcome = Outcome::kNone;
    Contents note;
    std::string why;
  };
  // Reads a regular file only: call RemoveIfNotOwn first.
  Reading Read();

  // The kept notes. RemoveKeptIfNotOwn is RemoveIfNotOwn for the second name.
  std::optional<std::string> RemoveKeptIfNotOwn(bool& removed);
  struct KeptReading {
    ReadOutcome outcome = ReadOutcome::kNotFound;
    std::vector<std::string> lines;  // the notes' texts, each with its line feed
    std::string why;                 // for kUnreadable
  };
  KeptReading ReadKept();
  // Puts the notes' texts (each ended by its line feed) in place of what the second name
  // held, flushed to the disk; none removes the file.
  Status WriteKept(const std::vector<std::string>& lines);

  std::filesystem::path path() const { return dir_ / kFileName; }
  std::filesystem::path keptPath() const { return dir_ / kKeptFileName; }

 private:
  std::optional<std::string> RemoveIfNotOwnAt(const std::filesystem::path& at, bool& removed);

  FileSystem& fs_;
  const std::filesystem::path& dir_;
};

}  // namespace hakarin
