#include "core/file_system.h"

namespace hakarin {

std::string TooLargeToRead() {
  return "ファイルが大きすぎます（" + std::to_string(kMaxReadBytes >> 20) +
         " MiB まで読み込めます）";
}

std::string UnreadableFileMessage(const std::filesystem::path& path, const ReadResult& read) {
  std::string message = path.filename().string() + " を読み込めません (" + path.string() + ")";
  if (!read.reason.empty())
    message += ": " + read.reason;
  return message;
}

bool IsTempFileNameFor(std::string_view name, std::string_view targetName) {
  if (name.size() < targetName.size() + 3 || name[0] != '.' ||
      name.substr(1, targetName.size()) != targetName || name[targetName.size() + 1] != '.') {
    return false;
  }
  for (char c : name.substr(targetName.size() + 2)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum)
      return false;
  }
  return true;
}

Status CommitTempFile(FileSystem& fs, TempFile& temp, const std::filesystem::path& target,
                      std::string_view bytes) {
  Status st = fs.Write(temp, bytes);
  if (st)
    st = fs.Sync(temp);
  Status closed = fs.Close(temp);
  if (st && !closed)
    st = closed;
  if (st)
    st = fs.Rename(temp.path, target);
  if (!st) {
    fs.Remove(temp.path);
    return st;
  }
  // The new contents are in place. A failure to flush the directory is still reported:
  // the rename might not survive a power loss.
  return fs.SyncDirectory(target.parent_path());
}

Status ReplaceFileContents(FileSystem& fs, const std::filesystem::path& target,
                           std::string_view bytes) {
  TempFile temp;
  Status st = fs.CreateTemp(target, temp);
  if (!st)
    return st;
  return CommitTempFile(fs, temp, target, bytes);
}

}  // namespace hakarin
