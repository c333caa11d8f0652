// The settings file "HK.ini": one line of four whole numbers,
//   unitMinutes,startRounding,endRounding,displayMode\r\n
// Loading gives the values; saving takes them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_system.h"
#include "core/types.h"

namespace hakarin {

class SettingsFile {
 public:
  static constexpr const char* kFileName = "HK.ini";

  SettingsFile(FileSystem& fs, std::filesystem::path dir) : fs_(fs), dir_(std::move(dir)) {}

  struct Loaded {
    Settings values;
    // How the file read: kOk (all four values or fewer, see `complete`), kNotFound (the
    // defaults, written or not) or kUnreadable (the defaults in memory).
    ReadOutcome outcome = ReadOutcome::kNotFound;
    // For kOk: whether all four values were read.
    bool complete = false;
    // Why the defaults are in use for a file that cannot be read, or the failure to write
    // them; ok otherwise.
    Status status;
  };
  // Reads the settings, or sets the defaults and writes them when there is no file. A file
  // that opens but holds bad values is left as it is, and so is a file that exists but
  // cannot be read (no access, no regular file): the defaults are then used in memory
  // only, and the status says so. Otherwise the status is the failure of writing the
  // defaults, if that happened and failed.
  Loaded LoadOrCreate();
  // The same, but writes nothing: without a file the defaults are used in memory only.
  // For a reader of a directory that is not its own (another PC's, carried by a sync
  // engine). The status says why the defaults are used for a file that cannot be read.
  Loaded LoadOrDefaults();

  // Writes `values` as the file's one line.
  [[nodiscard]] Status Save(const Settings& values);

  // How the file reads now (nothing is kept of it): found, missing, or there but
  // unreadable.
  ReadOutcome Look() const;

  // Reads the values of a file's text over `values` in file order, each stored as soon as
  // it is read: a value that does not read ends the reading and leaves it and the ones
  // after it as they were. Whether all four were read.
  static bool Parse(std::string_view text, Settings& values);
  static std::string FormatLine(const Settings& s);
  std::filesystem::path path() const { return dir_ / kFileName; }

 private:
  FileSystem& fs_;
  std::filesystem::path dir_;
  // The values of the last load or save. A file cut short, or with a value that does not
  // read, keeps these for the values it does not give.
  Settings last_;
};

}  // namespace hakarin
