// An in-memory FileSystem for the fuzz targets: files are a map from path to bytes, and
// every operation that would change a file is counted, so a target can assert that
// reading never writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"

namespace hakarin::fuzz {

// Stands in for the disk with one map, which a target seeds and inspects directly. A rewrite goes
// CreateTemp, Write, Rename: bytes gather under a temporary entry, and the target's entry keeps
// its old content until Rename moves them over. Syncing and closing leave the map and the change
// count alone.
class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::filesystem::path, std::string> files;
  int changes = 0;  // CreateTemp, Write, Rename and Remove calls

  ReadResult ReadAll(const std::filesystem::path& path, std::string& out) override {
    const auto it = files.find(path);
    // A missing path leaves `out` as it was; an empty file is a successful read.
    if (it == files.end())
      return ReadOutcome::kNotFound;
    out = it->second;
    return ReadOutcome::kOk;
  }
  Status CreateTemp(const std::filesystem::path& target, TempFile& out, FileOwner) override {
    ++changes;
    // For /hakarin/HK202603.dat the first temporary is /hakarin/.HK202603.dat.0, with handle 1,
    // since the counter has moved on by then.
    out.path = target.parent_path() /
               ("." + target.filename().string() + "." + std::to_string(nextTemp_++));
    out.handle = nextTemp_;
    files[out.path].clear();
    return Status::Ok();
  }
  Status Write(TempFile& file, std::string_view bytes) override {
    ++changes;
    files[file.path].append(bytes);
    return Status::Ok();
  }
  Status Sync(TempFile&) override { return Status::Ok(); }
  Status Close(TempFile& file) override {
    file.handle = -1;
    return Status::Ok();
  }
  Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Counted before the lookup, so a failed rename also shows as a change.
    ++changes;
    const auto it = files.find(from);
    if (it == files.end())
      return Status::Error("rename: no such file");
    // Replaces an existing target; inserting into a std::map leaves `it` valid.
    files[to] = std::move(it->second);
    files.erase(from);
    return Status::Ok();
  }
  Status SyncDirectory(const std::filesystem::path&) override { return Status::Ok(); }
  void Remove(const std::filesystem::path& path) override {
    ++changes;
    files.erase(path);
  }
  DirEntry Inspect(const std::filesystem::path& path) override {
    return files.contains(path) ? DirEntry{DirEntry::Kind::kRegular, {}} : DirEntry{};
  }
  std::vector<std::string> ListNames(const std::filesystem::path& dir) override {
    std::vector<std::string> names;
    for (const auto& [path, bytes] : files) {
      // Direct children only, in the map's path order.
      if (path.parent_path() == dir)
        names.push_back(path.filename().string());
    }
    return names;
  }

 private:
  std::int64_t nextTemp_ = 0;
};

}  // namespace hakarin::fuzz
