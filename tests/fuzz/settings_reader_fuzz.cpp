// Fuzz target: the settings reader on arbitrary bytes.
//
// Loading an existing settings file never writes and leaves it as it was; settings read in
// full are saved as one line that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/main_module.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_file_system.h"
#include "tests/support/fixed_clock.h"

namespace {

const std::filesystem::path kDir = "/hakarin";
const std::filesystem::path kIni = kDir / "HK.ini";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  hakarin::FixedClock clock({2026, 3, 15, 12, 34, 56});

  hakarin::fuzz::MemoryFileSystem fs;
  fs.files[kIni] = bytes;
  hakarin::MainModule module(kDir, clock, fs);
  FUZZ_CHECK(module.LoadOrCreateSettings().ok());
  FUZZ_CHECK(fs.changes == 0);
  FUZZ_CHECK(fs.files.size() == 1 && fs.files[kIni] == bytes);

  // The read itself, to learn whether all four values were read: the same values.
  hakarin::MainModule direct(kDir, clock, fs);
  FUZZ_CHECK(direct.settingsFile.OpenForInput());
  const bool complete = direct.settingsFile.Read();
  FUZZ_CHECK(direct.settingsFile.Close().ok());
  FUZZ_CHECK(direct.settings == module.settings);
  FUZZ_CHECK(fs.changes == 0);

  if (complete) {
    FUZZ_CHECK(module.settingsFile.Save().ok());
    FUZZ_CHECK(fs.files.size() == 1);
    FUZZ_CHECK(fs.files[kIni] == hakarin::SettingsFile::FormatLine(module.settings));
    hakarin::MainModule again(kDir, clock, fs);
    FUZZ_CHECK(again.LoadOrCreateSettings().ok());
    FUZZ_CHECK(again.settings == module.settings);
  }
  return 0;
}
