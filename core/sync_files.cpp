/*
 * Tells a sync engine's files from others by their names alone, without opening them.
 * ConflictCopiesOf walks a directory and gives each entry's UTF-8 name to IsConflictCopyOf, which
 * takes the target's stem, the marker and the extension off the name and has IsConflictStamp check
 * what remains. IsSyncEngineFileName is looser: the marker anywhere in a name is enough. The
 * comparisons are case-sensitive.
 */
#include "core/sync_files.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace hakarin {
namespace {

constexpr std::string_view kConflictMarker = ".sync-conflict-";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsUpperAlnum(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z');
}

// "YYYYMMDD-HHMMSS-ID": the moment the copy was made and the device that made it.
bool IsConflictStamp(std::string_view stamp) {
  // 17 is 8 date digits, a dash, 6 time digits, a dash and at least one ID character, so the
  // all_of below never passes on an empty ID.
  if (stamp.size() < 17 || stamp[8] != '-' || stamp[15] != '-')
    return false;
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !IsDigit(stamp[i]))
      return false;
  }
  const std::string_view id = stamp.substr(16);
  return std::all_of(id.begin(), id.end(), IsUpperAlnum);
}

std::string FileNameOf(const std::filesystem::path& path) {
  // As UTF-8 on every system: a name that the system's code page cannot hold is still
  // compared, not thrown at.
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

bool IsSyncEngineFileName(std::string_view name) {
  if (name.starts_with(".syncthing.") && name.ends_with(".tmp"))
    return true;
  if (name == ".stfolder" || name == ".stversions" || name == ".stignore")
    return true;
  if (name.starts_with('~') || name.find(".~") != std::string_view::npos)
    return true;
  return name.find(kConflictMarker) != std::string_view::npos;
}

bool IsConflictCopyOf(std::string_view name, std::string_view target) {
  // The last dot splits the target: "HK.ini" gives "HK" and ".ini". A target such as ".stignore"
  // has an empty stem and matches nothing.
  const std::size_t dot = target.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? target : target.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : target.substr(dot);
  // The length test keeps stem, marker and extension from overlapping and leaves at least one
  // character between them, so the subtraction below cannot wrap.
  if (stem.empty() || name.size() <= stem.size() + kConflictMarker.size() + ext.size() ||
      !name.starts_with(stem) || !name.ends_with(ext) ||
      name.substr(stem.size(), kConflictMarker.size()) != kConflictMarker) {
    return false;
  }
  const std::size_t first = stem.size() + kConflictMarker.size();
  // For "HK.ini" `first` is 2 + 15 = 17, so a name of 44 characters leaves a stamp of 44 - 4 - 17
  // = 23.
  return IsConflictStamp(name.substr(first, name.size() - ext.size() - first));
}

std::vector<std::filesystem::path> ConflictCopiesOf(const std::filesystem::path& dir,
                                                    std::string_view target) {
  std::vector<std::filesystem::path> copies;
  std::error_code ec;
  // An error while listing ends the loop, and the copies found until then are still returned.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsConflictCopyOf(FileNameOf(it->path()), target))
      copies.push_back(it->path());
  }
  // Directory order is unspecified; sorted, copies of one target stand in the order of their
  // stamps.
  std::sort(copies.begin(), copies.end());
  return copies;
}

}  // namespace hakarin
