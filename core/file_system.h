// The seam between the record store and the operating system's files.
//
// Every byte the program reads or writes goes through this interface, so tests can put a
// failing write, flush or rename at any point of a rewrite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types.h"

namespace hakarin {

// A file being written beside the one it will replace.
struct TempFile {
  std::filesystem::path path;
  std::intptr_t handle = -1;
  // The file it will replace: the target itself or, when the target is a symbolic link,
  // the file the link leads to. The new file lies in that file's directory, so the link
  // stays and what it leads to is replaced. Empty: the target itself.
  std::filesystem::path replaces;
};

enum class ReadOutcome {
  kOk,
  kNotFound,    // no such file
  kUnreadable,  // exists, but cannot be opened or read, or is no regular file
};

// How a read went; for kUnreadable also why, in words for the user.
struct ReadResult {
  ReadResult(ReadOutcome o = ReadOutcome::kOk, std::string why = {})
      : outcome(o), reason(std::move(why)) {}

  ReadOutcome outcome;
  std::string reason;

  friend bool operator==(const ReadResult& r, ReadOutcome o) { return r.outcome == o; }
};

// Whose file a rewrite replaces.
enum class FileOwner {
  // A file the user may have placed or linked (a log, HK.ini): a symbolic link in its place
  // is followed, so the link stays and what it leads to is rewritten, and the file keeps
  // its permission bits.
  kUser,
  // The program's own file (the alive note): the new file takes the place of whatever the
  // name holds, a link included, and has the bits a new file gets.
  kProgram,
  // A file the user named just now to be written (CSVで保存): as kUser, and a file there
  // that may not be written (read-only) or is no regular file (a folder, a FIFO, a device)
  // is refused, whatever dialog named it, and stays as it is.
  kUserChosen,
};

// What a name of a directory holds, the name itself looked at (a link is not followed).
struct DirEntry {
  enum class Kind {
    kNone,     // nothing of that name
    kRegular,  // a regular file
    kOther,    // a symbolic link, a directory, a FIFO, a device, a socket
  } kind = Kind::kNone;
  std::string what;  // for kOther: what it is, in words for the user
};

// No file larger than this is read: a log or settings file that large was not written by
// the program, and holding it whole could exhaust the memory.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{64} << 20;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Reads a whole regular file into `out`, without ever blocking: a FIFO, a device, a
  // socket or a directory in its place is unreadable, and so is a file larger than
  // kMaxReadBytes.
  virtual ReadResult ReadAll(const std::filesystem::path& path, std::string& out) = 0;
  // Creates a new, empty, uniquely named file (TempFileSuffix) beside `target`, and sets
  // out.replaces to the file it will replace. For a file of the user's that is the file a
  // symbolic link at `target` leads to (the new file lies beside it), and where the file
  // system has permission bits the new file gets those of the file it replaces. Otherwise
  // it is `target` itself, and the new file gets the bits the umask allows a new file.
  virtual Status CreateTemp(const std::filesystem::path& target, TempFile& out,
                            FileOwner owner) = 0;
  // Writes all of `bytes` at the end of the file, or fails.
  virtual Status Write(TempFile& file, std::string_view bytes) = 0;
  // Flushes the file's contents to the disk.
  virtual Status Sync(TempFile& file) = 0;
  virtual Status Close(TempFile& file) = 0;
  // Renames `from` over `to`, replacing it in one step.
  virtual Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Flushes a directory's entries (the rename) to the disk.
  virtual Status SyncDirectory(const std::filesystem::path& dir) = 0;
  // Removes a file, a symbolic link (not what it leads to) or an empty directory; failures
  // are ignored.
  virtual void Remove(const std::filesystem::path& path) = 0;
  // What `path` holds, without following a symbolic link there.
  virtual DirEntry Inspect(const std::filesystem::path& path) = 0;
  // The names in directory `dir` ("." and ".." left out), in no particular order; empty
  // when it cannot be read.
  virtual std::vector<std::string> ListNames(const std::filesystem::path& dir) = 0;
};

// The reason given for a file larger than kMaxReadBytes.
std::string TooLargeToRead();

// What to tell the user of a file that cannot be read: "NAME を読み込めません (PATH): why".
std::string UnreadableFileMessage(const std::filesystem::path& path, const ReadResult& read);

// New files made beside a target are named "." + the target's name + TempFileSuffix: the
// program's own marker and 16 lowercase hexadecimal digits made from `unique`.
std::string TempFileSuffix(std::uint64_t unique);
// Whether `name` is a new file that a rewrite of a target named `targetName` made: one of
// TempFileSuffix, or the name the Windows program made before it had the marker ("." + the
// target's name + "." + 16 lowercase hexadecimal digits). The six letters and digits that
// mkstemp gave earlier Linux versions are not taken: a user's ".HK202612.dat.backup" or
// ".HK.ini.Before" has that shape too, and a file the user named is never removed.
bool IsTempFileNameFor(std::string_view name, std::string_view targetName);

// Whether a rewrite waits for the disk. kYes flushes the new file before the rename and
// the directory after it, so the new contents survive a power loss once the call returns.
// kNo only renames: every reader sees the old or the new contents, never a mix, but after
// a power loss the disk may hold the old file, or a new one that is empty or cut short.
enum class Flush { kYes, kNo };

// Replaces the contents of `target` with `bytes`: a new file is written beside it, flushed
// (unless `flush` is kNo) and renamed over it. On failure the old file is left as it was
// and the new file is removed.
Status ReplaceFileContents(FileSystem& fs, const std::filesystem::path& target,
                           std::string_view bytes, Flush flush = Flush::kYes,
                           FileOwner owner = FileOwner::kUser);

// Same, on a temp file the caller created already with CreateTemp.
Status CommitTempFile(FileSystem& fs, TempFile& temp, const std::filesystem::path& target,
                      std::string_view bytes, Flush flush = Flush::kYes);

}  // namespace hakarin
