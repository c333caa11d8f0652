// The settings file "HK.ini": one line of four whole numbers,
//   unitMinutes,startRounding,endRounding,displayMode\r\n
// The operations work on the shared Settings of the main module.
#pragma once

#include <filesystem>
#include <string>

#include "core/text_file.h"
#include "core/types.h"

namespace hakarin {

class SettingsFile {
 public:
  static constexpr const char* kFileName = "HK.ini";

  SettingsFile(FileSystem& fs, const std::filesystem::path& dir, Settings& settings)
      : handle_(fs), dir_(dir), settings_(settings) {}

  [[nodiscard]] bool OpenForInput();
  [[nodiscard]] bool OpenForOutput();
  // Reads the four values into the settings, each stored as soon as it is read.
  bool Read();
  void Write();
  // Commits settings opened for output; returns why they could not be saved, if so.
  Status Close();
  void SetDefaults() { settings_ = kDefaultSettings; }

  // Reads the settings, or sets the defaults and writes them when there is no file. A file
  // that opens but holds bad values is left as it is, and so is a file that exists but
  // cannot be read (no access, no regular file): the defaults are then used in memory
  // only, and the result says so. Otherwise the result is the failure of writing the
  // defaults, if that happened and failed.
  Status LoadOrCreate();
  // The same, but writes nothing: without a file the defaults are used in memory only.
  // For a reader of a directory that is not its own (another PC's, carried by a sync
  // engine). The result says why the defaults are used for a file that cannot be read.
  Status LoadOrDefaults();

  // How the last OpenForInput went: no file, or one that cannot be read (and why).
  const ReadResult& lastInput() const { return handle_.lastInput(); }

  // Opens, writes and closes: saves the current settings.
  Status Save();

  static std::string FormatLine(const Settings& s);
  std::filesystem::path path() const { return dir_ / kFileName; }

 private:
  TextFileHandle handle_;
  const std::filesystem::path& dir_;
  Settings& settings_;
};

}  // namespace hakarin
