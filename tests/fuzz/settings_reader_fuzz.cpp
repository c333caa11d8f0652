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
  const hakarin::SettingsFile::Loaded loaded = module.LoadOrCreateSettings();
  FUZZ_CHECK(loaded.status.ok() && loaded.outcome == hakarin::ReadOutcome::kOk);
  FUZZ_CHECK(fs.changes == 0);
  FUZZ_CHECK(fs.files.size() == 1 && fs.files[kIni] == bytes);

  // The text itself, read over the values of a fresh start: the same values.
  hakarin::Settings direct;
  FUZZ_CHECK(hakarin::SettingsFile::Parse(bytes, direct) == loaded.complete);
  FUZZ_CHECK(direct == loaded.values);

  if (loaded.complete) {
    FUZZ_CHECK(module.SaveSettings(loaded.values).ok());
    FUZZ_CHECK(fs.files.size() == 1);
    FUZZ_CHECK(fs.files[kIni] == hakarin::SettingsFile::FormatLine(loaded.values));
    hakarin::MainModule again(kDir, clock, fs);
    const hakarin::SettingsFile::Loaded reread = again.LoadOrCreateSettings();
    FUZZ_CHECK(reread.status.ok());
    FUZZ_CHECK(reread.values == loaded.values);
  }
  return 0;
}
