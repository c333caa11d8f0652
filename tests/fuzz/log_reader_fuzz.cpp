// Fuzz target: the log reader on arbitrary bytes, and the recorder's rewrite of them.
//
// Loading never writes and leaves the file as it was, and does not depend on what an
// earlier load left behind. The rewrite is the count line, then the old file's lines in
// their order (each with CR LF as its line end; empty lines are no records, and a count
// line is replaced), then the empty records that fill up a larger declared count, then the
// new record; the count is the number of record lines; and every old record reads back
// as it was loaded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
const std::string kNewLine = "\"2026/03/15\",1,\"12:34:56\",1";
const std::string kEmptyRecord = "\"\",0,\"\",0";
constexpr std::int64_t kMaxRewrite = 5000;

bool SameLog(const LoadedLog& a, const LoadedLog& b) {
  return a.recordCount == b.recordCount && a.slotCount == b.slotCount && a.dates == b.dates &&
         a.weekdays == b.weekdays && a.times == b.times && a.kinds == b.kinds &&
         a.lineText == b.lineText && a.lineEnds == b.lineEnds;
}

LoadedLog Load(MainModule& m) {
  hakarin::LogFile::Reading month = hakarin::LogFile(m.fileSystem(), m.programDir()).Read("202603");
  FUZZ_CHECK(month.outcome == hakarin::ReadOutcome::kOk);
  return std::move(month.log);
}

// The non-empty lines of a text: CR LF, LF and a lone CR each end a line.
std::vector<std::string_view> NonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n')
      continue;
    if (i > begin)
      lines.push_back(text.substr(begin, i - begin));
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
      ++i;
    begin = i + 1;
  }
  return lines;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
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
  FUZZ_CHECK(loaded.lineEnds.size() == loaded.kinds.size());
  FUZZ_CHECK(loaded.lineText.size() <= bytes.size());
  FUZZ_CHECK(loaded.slotCount >= filled);
  if (loaded.recordCount > 0)
    FUZZ_CHECK(loaded.slotCount >= std::int64_t{loaded.recordCount} + 1);
  FUZZ_CHECK(loaded.recordCount <= hakarin::LogFile::kMaxDeclaredCount);

  // The same bytes loaded after another month's log give the same LoadedLog.
  {
    MemoryFileSystem other;
    other.files[kLog] =
        "3\r\n\"2026/03/01\",1,\"08:00:00\",1\r\n\"2026/03/01\",1,\"17:00:00\",2\r\n";
    MainModule m(kDir, clock, other);
    Load(m);
    other.files[kLog] = bytes;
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
  const std::string& written = out.files[kLog];

  // Every line of the new file ends with CR LF; the first is the number of the others.
  FUZZ_CHECK(written.size() >= 2 && written.substr(written.size() - 2) == "\r\n");
  const std::vector<std::string_view> lines = NonEmptyLines(written);
  FUZZ_CHECK(std::count(written.begin(), written.end(), '\n') ==
             static_cast<std::ptrdiff_t>(lines.size()));
  FUZZ_CHECK(lines.size() >= 2);
  FUZZ_CHECK(lines.front() == std::to_string(lines.size() - 1));
  FUZZ_CHECK(lines.back() == kNewLine);

  // Then the old lines, the count line among them only when it was a record line.
  const std::vector<std::string_view> old = NonEmptyLines(bytes);
  const std::size_t body = lines.size() - 2;  // the old lines and the padding
  std::size_t from = 0;                       // the first old line written back
  if (!old.empty() &&
      !(old.size() <= body && std::equal(old.begin(), old.end(), lines.begin() + 1)))
    from = 1;
  FUZZ_CHECK(old.size() - from <= body);
  FUZZ_CHECK(
      std::equal(old.begin() + static_cast<std::ptrdiff_t>(from), old.end(), lines.begin() + 1));
  // A count line is never written back, a line of several plain values always is.
  if (!old.empty() && AllDigits(old.front()) && old.front().size() < 7)
    FUZZ_CHECK(from == 1);
  if (!old.empty() && old.front().find(',') != std::string_view::npos &&
      old.front().find('"') == std::string_view::npos)
    FUZZ_CHECK(from == 0);
  // The padding, only up to a count the first line declared.
  const std::size_t padding = body - (old.size() - from);
  for (std::size_t i = lines.size() - 1 - padding; i + 1 < lines.size(); ++i)
    FUZZ_CHECK(lines[i] == kEmptyRecord);
  if (padding > 0)
    FUZZ_CHECK(from == 1 && static_cast<std::int64_t>(padding) ==
                                loaded.recordCount - static_cast<std::int64_t>(old.size() - 1));
  FUZZ_CHECK(written.size() <= bytes.size() + 2 * old.size() + 11 * padding + 64);

  // Read back, every old record is as it was loaded.
  MainModule check(kDir, clock, out);
  const LoadedLog after = Load(check);
  FUZZ_CHECK(after.recordCount == kept + 1);
  FUZZ_CHECK(after.FilledSlots() == kept + 1);
  for (std::int64_t i = 1; i <= filled; ++i) {
    FUZZ_CHECK(after.Slot(i) == loaded.Slot(i));
    FUZZ_CHECK(after.Line(i) == loaded.Line(i));
  }
  for (std::int64_t i = filled + 1; i <= kept; ++i)
    FUZZ_CHECK(after.Slot(i) == LogRecord{});
  FUZZ_CHECK(after.Slot(kept + 1) == kNewRecord);
  return 0;
}
