// Fuzz target: the log reader on arbitrary bytes, and the recorder's rewrite of whatever
// the reader made of them.
//
// Loading never writes and leaves the file as it was. A load does not depend on what an
// earlier load left behind. The rewrite keeps every record it loaded, in order, adds the
// new record last, and leaves no temporary file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/main_module.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_file_system.h"
#include "tests/support/fixed_clock.h"

namespace {

using hakarin::LoadedLog;
using hakarin::LogRecord;
using hakarin::MainModule;
using hakarin::fuzz::MemoryFileSystem;

const std::filesystem::path kDir = "/hakarin";
const std::filesystem::path kLog = kDir / "HK202603.dat";
const hakarin::LocalDateTime kNow{2026, 3, 15, 12, 34, 56};
const LogRecord kNewRecord{"2026/03/15", 1, "12:34:56", hakarin::kStart};
constexpr std::int64_t kMaxRewrite = 5000;

bool SameLog(const LoadedLog& a, const LoadedLog& b) {
  return a.recordCount == b.recordCount && a.slotCount == b.slotCount && a.dates == b.dates &&
         a.weekdays == b.weekdays && a.times == b.times && a.kinds == b.kinds;
}

LoadedLog Load(MainModule& m) {
  FUZZ_CHECK(m.logFile.OpenForInput("202603"));
  m.logFile.Load();
  FUZZ_CHECK(m.logFile.Close().ok());
  return m.loadedLog;
}

// Written back and read again, a record keeps its texts unless one holds a double quote:
// the format has no escape for it.
bool SurvivesRewrite(const LogRecord& r) {
  return r.date.find('"') == std::string::npos && r.time.find('"') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  hakarin::FixedClock clock(kNow);

  MemoryFileSystem fs;
  fs.files[kLog] = bytes;
  MainModule reader(kDir, clock, fs);
  const LoadedLog loaded = Load(reader);
  FUZZ_CHECK(fs.changes == 0);
  FUZZ_CHECK(fs.files.size() == 1 && fs.files[kLog] == bytes);

  const auto filled = loaded.FilledSlots();
  FUZZ_CHECK(loaded.dates.size() == loaded.kinds.size());
  FUZZ_CHECK(loaded.weekdays.size() == loaded.kinds.size());
  FUZZ_CHECK(loaded.times.size() == loaded.kinds.size());
  FUZZ_CHECK(loaded.slotCount >= filled);
  if (loaded.recordCount > 0)
    FUZZ_CHECK(loaded.slotCount >= std::int64_t{loaded.recordCount} + 1);
  FUZZ_CHECK(loaded.recordCount <= hakarin::LogFile::kMaxDeclaredCount ||
             loaded.recordCount == filled);

  // The same bytes loaded after another month's log give the same LoadedLog.
  {
    MemoryFileSystem other;
    other.files[kLog] =
        "3\r\n\"2026/03/01\",1,\"08:00:00\",1\r\n\"2026/03/01\",1,\"17:00:00\",2\r\n";
    MainModule m(kDir, clock, other);
    Load(m);
    other.files[kLog] = bytes;
    m.currentRecord = {};  // what a failed read leaves in a field is the previous value
    FUZZ_CHECK(SameLog(Load(m), loaded));
  }

  // The recorder on a fresh module, as at program start. A declared count in the
  // hundreds of thousands rewrites that many lines: the same path as a short log, at a
  // thousand times the cost per input, so such logs are only loaded.
  const std::int64_t kept = std::max<std::int64_t>(loaded.recordCount, filled);
  if (kept > kMaxRewrite)
    return 0;
  MemoryFileSystem out;
  out.files[kLog] = bytes;
  MainModule recorder(kDir, clock, out);
  FUZZ_CHECK(recorder.RecordUsageEvent(hakarin::kStart).ok());
  FUZZ_CHECK(out.files.size() == 1);

  MainModule check(kDir, clock, out);
  const LoadedLog after = Load(check);
  FUZZ_CHECK(after.recordCount == kept + 1);
  bool clean = true;
  for (std::int64_t i = 1; i <= kept && clean; ++i)
    clean = SurvivesRewrite(loaded.Slot(i));
  if (clean) {
    FUZZ_CHECK(after.FilledSlots() == kept + 1);
    for (std::int64_t i = 1; i <= kept; ++i)
      FUZZ_CHECK(after.Slot(i) == loaded.Slot(i));
    FUZZ_CHECK(after.Slot(kept + 1) == kNewRecord);
  }
  return 0;
}
