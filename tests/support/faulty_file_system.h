// Test support: the real file system with failures put in at chosen points of a rewrite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "platform/os.h"

namespace hakarin::test {

class FaultyFileSystem final : public FileSystem {
 public:
  // Each fault, when set, makes that step fail. A write fault lets the first N bytes of
  // the rewrite reach the file, then fails, as a full disk would.
  std::optional<std::int64_t> failWriteAfterBytes;
  bool failCreate = false;
  bool failSync = false;
  bool failClose = false;
  bool failRename = false;
  std::string failRenameNamed;  // fails only the renames over a file of this name
  bool failSyncDirectory = false;
  int renames = 0;
  std::vector<std::string> renamedNames;  // the names renamed over, in order

  ReadResult ReadAll(const std::filesystem::path& path, std::string& out) override {
    return real_.ReadAll(path, out);
  }
  Status CreateTemp(const std::filesystem::path& target, TempFile& out, FileOwner owner) override {
    if (failCreate)
      return Status::Error("injected: create");
    return real_.CreateTemp(target, out, owner);
  }
  Status Write(TempFile& file, std::string_view bytes) override {
    if (failWriteAfterBytes) {
      const auto room = static_cast<std::size_t>(*failWriteAfterBytes - written_);
      if (bytes.size() > room) {
        Status st = real_.Write(file, bytes.substr(0, room));
        written_ += static_cast<std::int64_t>(room);
        return Status::Error("injected: write at byte " + std::to_string(written_));
      }
    }
    written_ += static_cast<std::int64_t>(bytes.size());
    return real_.Write(file, bytes);
  }
  Status Sync(TempFile& file) override {
    if (failSync)
      return Status::Error("injected: sync");
    return real_.Sync(file);
  }
  Status Close(TempFile& file) override {
    Status st = real_.Close(file);
    if (failClose)
      return Status::Error("injected: close");
    return st;
  }
  Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (failRename || (!failRenameNamed.empty() && to.filename() == failRenameNamed))
      return Status::Error("injected: rename");
    ++renames;
    renamedNames.push_back(to.filename().string());
    return real_.Rename(from, to);
  }
  Status SyncDirectory(const std::filesystem::path& dir) override {
    if (failSyncDirectory)
      return Status::Error("injected: directory sync");
    return real_.SyncDirectory(dir);
  }
  void Remove(const std::filesystem::path& path) override { real_.Remove(path); }
  DirEntry Inspect(const std::filesystem::path& path) override { return real_.Inspect(path); }
  std::vector<std::string> ListNames(const std::filesystem::path& dir) override {
    return real_.ListNames(dir);
  }

 private:
  platform::OsFileSystem real_;
  std::int64_t written_ = 0;
};

}  // namespace hakarin::test
