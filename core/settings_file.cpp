#include "core/settings_file.h"

#include "core/sequential_reader.h"
#include "core/text_file.h"

namespace hakarin {

bool SettingsFile::Parse(std::string_view text, Settings& values) {
  SequentialReader r(text);
  return r.ReadInt16(values.unitMinutes) && r.ReadInt16(values.startRounding) &&
         r.ReadInt16(values.endRounding) && r.ReadInt16(values.displayMode);
}

std::string SettingsFile::FormatLine(const Settings& s) {
  return std::to_string(s.unitMinutes) + "," + std::to_string(s.startRounding) + "," +
         std::to_string(s.endRounding) + "," + std::to_string(s.displayMode) + "\r\n";
}

SettingsFile::Loaded SettingsFile::LoadOrCreate() {
  Loaded loaded = LoadOrDefaults();
  // Only a missing file is made: one that was read stays as it is, and one that cannot be
  // read is not replaced, since that would lose what it holds, which the user may still reach.
  if (loaded.outcome == ReadOutcome::kNotFound)
    loaded.status = Save(loaded.values);
  return loaded;
}

SettingsFile::Loaded SettingsFile::LoadOrDefaults() {
  Loaded loaded;
  TextFileHandle handle(fs_);
  if (handle.OpenForInput(path())) {
    // Bad or missing values leave the fields as the read left them; the file stays.
    loaded.complete = Parse(handle.contents(), last_);
    loaded.outcome = ReadOutcome::kOk;
    loaded.status = handle.Close();  // open for reading: closes without fail
    loaded.values = last_;
    return loaded;
  }
  last_ = kDefaultSettings;
  loaded.values = last_;
  loaded.outcome = handle.lastInput().outcome;
  if (loaded.outcome == ReadOutcome::kUnreadable) {
    loaded.status = Status::Error(UnreadableFileMessage(path(), handle.lastInput()) +
                                  "。既定の設定を使います（ファイルはそのままです）");
  }
  return loaded;
}

Status SettingsFile::Save(const Settings& values) {
  // The values are the ones in use from now on, whether or not the file could be written.
  last_ = values;
  TextFileHandle handle(fs_);
  static_cast<void>(handle.OpenForOutput(path()));  // reported by Close
  handle.Write(FormatLine(values));
  return handle.Close();
}

ReadOutcome SettingsFile::Look() const {
  TextFileHandle handle(fs_);
  if (!handle.OpenForInput(path()))
    return handle.lastInput().outcome;
  static_cast<void>(handle.Close());  // open for reading: closes without fail
  return ReadOutcome::kOk;
}

}  // namespace hakarin
