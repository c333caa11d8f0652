// The operating system under the core: the program's directory, the local clock, files
// with durable replacement, and the single-instance lock. One implementation file per
// operating system (os_posix.cpp, os_windows.cpp); CMake picks one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/file_system.h"

namespace hakarin::platform {

// Directory that holds the running executable.
std::filesystem::path ProgramDirectory();

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
};

class OsFileSystem final : public FileSystem {
 public:
  ReadResult ReadAll(const std::filesystem::path& path, std::string& out) override;
  Status CreateTemp(const std::filesystem::path& target, TempFile& out) override;
  Status Write(TempFile& file, std::string_view bytes) override;
  Status Sync(TempFile& file) override;
  Status Close(TempFile& file) override;
  Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status SyncDirectory(const std::filesystem::path& dir) override;
  void Remove(const std::filesystem::path& path) override;
};

// Held for the whole run by the one running instance of a directory of logs, whatever
// becomes of the files in it, and released by the system when the process ends in any
// way, so a killed instance never blocks the next start. On POSIX systems it is a lock on
// the directory itself; on Windows the tray window's title and a named mutex keyed on the
// directory's identity.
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
};

}  // namespace hakarin::platform
