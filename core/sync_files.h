// The files a sync engine (Syncthing, a cloud drive's client) keeps beside the ones it
// carries. A directory of logs that such an engine carries to another PC holds them too:
// the engine's temporaries while it receives a file, its conflict copies when two PCs
// changed one file, and its own folders. Hakarin never removes, rewrites or reads any of
// them as a log.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace hakarin {

// Whether `name` (a file name, no directory) is one of a sync engine's own:
//  - Syncthing's temporaries ".syncthing.NAME.tmp" (and "~syncthing~NAME.tmp" on Windows),
//    its conflict copies "NAME.sync-conflict-DATE-TIME-ID.ext", its folders and files
//    ".stfolder", ".stversions", ".stignore";
//  - other engines' temporaries: every name that begins with "~", and every name with
//    ".~" in it (".NAME.~tmp", ".NAME.~1a2b3c", ".~lock.NAME#").
bool IsSyncEngineFileName(std::string_view name);

// Whether `name` is a sync engine's conflict copy of the file named `target`: Syncthing's
// "STEM.sync-conflict-YYYYMMDD-HHMMSS-ID.EXT" for a target "STEM.EXT" (the ID being the
// first letters and digits of the device that made the copy).
bool IsConflictCopyOf(std::string_view name, std::string_view target);

// The conflict copies of the file named `target` in `dir`, in the order of their names.
// A directory that cannot be listed gives none.
std::vector<std::filesystem::path> ConflictCopiesOf(const std::filesystem::path& dir,
                                                    std::string_view target);

}  // namespace hakarin
