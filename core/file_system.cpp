/*
 * Replaces a file's contents by way of a temporary file beside it, and makes and recognises the
 * names of such files. ReplaceFileContents creates the temporary file and hands it to
 * CommitTempFile, which writes, flushes if asked, closes and renames in that order. The first
 * failure is the one returned.
 */
#include "core/file_system.h"

namespace hakarin {

std::string TooLargeToRead() {
  // The shift turns bytes into MiB: 64 << 20 gives 64.
  return "ファイルが大きすぎます（" + std::to_string(kMaxReadBytes >> 20) +
         " MiB まで読み込めます）";
}

std::string UnreadableFileMessage(const std::filesystem::path& path, const ReadResult& read) {
  std::string message = path.filename().string() + " を読み込めません (" + path.string() + ")";
  if (!read.reason.empty())
    message += ": " + read.reason;
  return message;
}

namespace {

constexpr std::string_view kTempMarker = ".hakarin-";
constexpr std::size_t kUniqueDigits = 16;

bool IsLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
template <typename Pred>
bool AllOf(std::string_view s, std::size_t size, Pred pred) {
  if (s.size() != size)
    return false;
  for (const char c : s) {
    if (!pred(c))
      return false;
  }
  return true;
}

}  // namespace

std::string TempFileSuffix(std::uint64_t unique) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string suffix(kTempMarker);
  // Takes four bits at a time from the top and keeps leading zeros, so 255 gives fourteen zeros
  // and "ff". The length must match kUniqueDigits, or IsTempFileNameFor would not know the name.
  for (int shift = 60; shift >= 0; shift -= 4)
    suffix += kDigits[(unique >> shift) & 0xf];
  return suffix;
}

bool IsTempFileNameFor(std::string_view name, std::string_view targetName) {
  // The 2 stands for the leading dot and at least one character after the target's name, so `rest`
  // is never empty and rest[0] exists.
  if (name.size() < targetName.size() + 2 || name[0] != '.' ||
      name.substr(1, targetName.size()) != targetName) {
    return false;
  }
  const std::string_view rest = name.substr(targetName.size() + 1);
  if (rest.substr(0, kTempMarker.size()) == kTempMarker)
    return AllOf(rest.substr(kTempMarker.size()), kUniqueDigits, IsLowerHex);
  if (rest[0] != '.')
    return false;
  return AllOf(rest.substr(1), kUniqueDigits, IsLowerHex);
}

Status CommitTempFile(FileSystem& fs, TempFile& temp, const std::filesystem::path& target,
                      std::string_view bytes, Flush flush) {
  Status st = fs.Write(temp, bytes);
  if (st && flush == Flush::kYes)
    st = fs.Sync(temp);
  // Closes even after a failed write or flush, so the handle is not left open. A close error
  // counts only when nothing failed earlier, and it stops the rename too.
  Status closed = fs.Close(temp);
  if (st && !closed)
    st = closed;
  const std::filesystem::path& replaced = temp.replaces.empty() ? target : temp.replaces;
  if (st)
    st = fs.Rename(temp.path, replaced);
  if (!st) {
    // Reached after a failed rename as well, so the temporary file is not left behind.
    fs.Remove(temp.path);
    return st;
  }
  if (flush == Flush::kNo)
    return Status::Ok();
  // The new contents are in place. A failure to flush the directory is still reported:
  // the rename might not survive a power loss.
  return fs.SyncDirectory(replaced.parent_path());
}

Status ReplaceFileContents(FileSystem& fs, const std::filesystem::path& target,
                           std::string_view bytes, Flush flush, FileOwner owner) {
  TempFile temp;
  Status st = fs.CreateTemp(target, temp, owner);
  if (!st)
    return st;
  return CommitTempFile(fs, temp, target, bytes, flush);
}

}  // namespace hakarin
