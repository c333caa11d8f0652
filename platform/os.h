// The operating system under the core: the program's directory and the directory of its
// files, the local clock, files with durable replacement, and the single-instance lock.
// One implementation file per operating system (os_posix.cpp, os_windows.cpp); CMake picks
// one. The rule for the directory of the files is the same everywhere (data_directory.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/file_system.h"

namespace hakarin::platform {

// Directory that holds the running executable.
std::filesystem::path ProgramDirectory();

// Where an install keeps the logs and HK.ini, chosen when it is built (CMake's
// HAKARIN_DATA_DIR), never by what happens to be writable.
enum class InstallKind {
  kPortable,  // beside the executable: builds, scripts/install.sh, Windows
  kXdg,       // the user's data directory: the Debian package, whose executable is in /usr/bin
};

// The kind this build was made for.
InstallKind BuiltInstallKind();

// What the rule for the directory of the files reads of the process's surroundings. An
// empty text stands for a variable that is not set.
struct DataDirectoryInputs {
  std::filesystem::path programDirectory;
  std::string xdgDataHome;  // $XDG_DATA_HOME
  std::string home;         // $HOME
  std::string accountHome;  // the user's home in the account database, for an unusable $HOME
};

// A directory, or why there is none (in Japanese, for the user).
struct DataDirectoryChoice {
  std::filesystem::path dir;
  std::string error;
};

// The rule: the program's directory for a portable install; for an XDG install
// $XDG_DATA_HOME/hakarin, or ~/.local/share/hakarin when XDG_DATA_HOME is unset, empty or
// not absolute (the XDG base directory rule), ~ being $HOME when that is absolute and the
// account's home otherwise.
DataDirectoryChoice ChooseDataDirectory(InstallKind kind, const DataDirectoryInputs& inputs);

// The directory of the files for this build and this process: ChooseDataDirectory with the
// built kind and the process's own environment. It may not exist yet (MakeDataDirectory).
DataDirectoryChoice DataDirectory();

// Makes `dir` and the directories above it that are missing, each private to the user
// (mode 0700, as the XDG rule asks of a data directory it creates); directories that are
// there already are left as they are. Fails, saying why, when one cannot be made or a
// file that is no directory stands in the way.
Status MakeDataDirectory(const std::filesystem::path& dir);

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
};

// The system's clock that runs on through sleep and hibernation and that nobody sets:
// CLOCK_BOOTTIME on Linux, GetTickCount64 on Windows (not CLOCK_MONOTONIC or the unbiased
// interrupt time, which stand still while the computer sleeps).
class SystemRunningClock final : public RunningClock {
 public:
  std::optional<std::int64_t> Milliseconds() const override;
};

// Held for the whole run by the one running instance of a directory of logs, whatever
// becomes of the files in it, and released by the system when the process ends in any
// way, so a killed instance never blocks the next start. On POSIX systems it is a lock on
// the directory itself, opened once; on Windows the tray window's title and a named mutex
// keyed on the directory's identity, and a handle on the directory that keeps it from
// being moved, renamed or deleted while the program runs.
class InstanceLock {
 public:
  enum class Outcome {
    kAcquired,     // this process is the one instance
    kHeldByOther,  // another instance runs
    kUnavailable,  // no lock can be had (the directory cannot be opened); `error` says why
  };
  struct Result {
    Outcome outcome = Outcome::kUnavailable;
    std::unique_ptr<InstanceLock> lock;  // set for kAcquired
    std::string error;
  };

  virtual ~InstanceLock() = default;
  // Tries to become the one instance keyed on `key` (the tray window's title).
  static Result TryAcquire(const std::filesystem::path& dir, std::string_view key);

  // The open directory the lock is held on (POSIX: its descriptor); -1 where the lock
  // holds none that files can be opened relative to.
  virtual std::intptr_t directoryHandle() const = 0;
};

class OsFileSystem final : public FileSystem {
 public:
  OsFileSystem() = default;
  ~OsFileSystem() override;
  OsFileSystem(const OsFileSystem&) = delete;
  OsFileSystem& operator=(const OsFileSystem&) = delete;

  // From now on every path in `dir` (spelt as `dir` here, then the names below it) names
  // a file of the directory that `lock` holds open, wherever that directory is moved or
  // whatever takes its name meanwhile: the logs, HK.ini, hakarin.ini and the alive note
  // stay with the directory that was locked. Other paths are opened as they are spelt.
  // Where the lock holds no open directory (Windows, whose lock keeps the directory in its
  // place instead), nothing changes.
  void HoldDirectory(const std::filesystem::path& dir, const InstanceLock& lock);

  ReadResult ReadAll(const std::filesystem::path& path, std::string& out) override;
  Status CreateTemp(const std::filesystem::path& target, TempFile& out, FileOwner owner) override;
  Status Write(TempFile& file, std::string_view bytes) override;
  Status Sync(TempFile& file) override;
  Status Close(TempFile& file) override;
  Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status SyncDirectory(const std::filesystem::path& dir) override;
  void Remove(const std::filesystem::path& path) override;
  DirEntry Inspect(const std::filesystem::path& path) override;
  std::vector<std::string> ListNames(const std::filesystem::path& dir) override;

 private:
  // The held directory's path as given, and its own handle on it (-1: none).
  std::filesystem::path heldPath_;
  std::intptr_t held_ = -1;
};

}  // namespace hakarin::platform
