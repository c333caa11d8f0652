#include "core/settings_file.h"

#include "core/sequential_reader.h"

namespace hakarin {

bool SettingsFile::OpenForInput() {
  return handle_.OpenForInput(path());
}

bool SettingsFile::OpenForOutput() {
  return handle_.OpenForOutput(path());
}

bool SettingsFile::Read() {
  SequentialReader r(handle_.contents());
  return r.ReadInt16(settings_.unitMinutes) && r.ReadInt16(settings_.startRounding) &&
         r.ReadInt16(settings_.endRounding) && r.ReadInt16(settings_.displayMode);
}

std::string SettingsFile::FormatLine(const Settings& s) {
  return std::to_string(s.unitMinutes) + "," + std::to_string(s.startRounding) + "," +
         std::to_string(s.endRounding) + "," + std::to_string(s.displayMode) + "\r\n";
}

void SettingsFile::Write() {
  handle_.Write(FormatLine(settings_));
}

Status SettingsFile::Close() {
  return handle_.Close();
}

Status SettingsFile::LoadOrCreate() {
  const Status loaded = LoadOrDefaults();
  // Only a missing file is made: one that was read stays as it is, and one that cannot be
  // read is not replaced, since that would lose what it holds, which the user may still reach.
  if (lastInput() != ReadOutcome::kNotFound)
    return loaded;
  // A failure to open for writing comes back from Close.
  static_cast<void>(OpenForOutput());
  Write();
  return Close();
}

Status SettingsFile::LoadOrDefaults() {
  if (OpenForInput()) {
    // Bad or missing values leave the fields as the read left them; the file stays.
    static_cast<void>(Read());
    return Close();
  }
  SetDefaults();
  if (lastInput() == ReadOutcome::kUnreadable) {
    return Status::Error(UnreadableFileMessage(path(), lastInput()) +
                         "。既定の設定を使います（ファイルはそのままです）");
  }
  return Status::Ok();
}

Status SettingsFile::Save() {
  static_cast<void>(OpenForOutput());  // reported by Close
  Write();
  return Close();
}

}  // namespace hakarin
