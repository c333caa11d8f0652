// The recorder's guards: one reading of the clock gives a record's month, date, weekday and
// time, even when the clock moves on between readings; a log that exists but cannot be
// read is never started afresh over its records.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ListDir;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A clock that moves on at every reading: each Now() answers the next instant of its list,
// and the last one again once the list is used up.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(std::vector<LocalDateTime> instants) : instants_(std::move(instants)) {}
  LocalDateTime Now() const override {
    const LocalDateTime t = instants_[std::min(next_, instants_.size() - 1)];
    ++next_;
    return t;
  }

 private:
  std::vector<LocalDateTime> instants_;
  mutable std::size_t next_ = 0;
};

std::string LineAt(const LocalDateTime& t, EventKind kind) {
  return LogFile::FormatRecordLine(FormatDate(t),
                                   static_cast<std::int16_t>(WeekdayOf(t.year, t.month, t.day)),
                                   FormatTime(t), kind);
}

struct TickCase {
  const char* name;
  LocalDateTime first;   // the clock's first reading
  LocalDateTime second;  // what every later reading gives
  bool logExists;        // whether the first reading's month has a log already
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class ClockTicksOver : public ::testing::TestWithParam<TickCase> {};

TEST_P(ClockTicksOver, TheRecordIsOfTheFirstReadingAlone) {
  const TickCase& c = GetParam();
  TempDir dir;
  const std::string key = MonthKeyOf(c.first);
  const std::string logName = *LogFile::FileNameForKey(key);
  LocalDateTime earlier = c.first;
  earlier.hour = 9;
  const std::string before = c.logExists ? "1\r\n" + LineAt(earlier, kStart) : "";
  if (c.logExists)
    WriteBytes(dir / logName, before);

  SteppingClock clock({c.first, c.second});
  platform::OsFileSystem fs;
  MainModule module(dir.path(), clock, fs);
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));

  const std::string after =
      (c.logExists ? "2\r\n" + LineAt(earlier, kStart) : "1\r\n") + LineAt(c.first, kEnd);
  EXPECT_EQ(ReadBytes(dir / logName), after);
  // Nothing went to the log of the second reading's month.
  EXPECT_EQ(ListDir(dir.path()), logName + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockTicksOver,
    ::testing::Values(
        TickCase{"month_end", {1998, 1, 31, 23, 59, 59}, {1998, 2, 1, 0, 0, 0}, true},
        TickCase{"month_end_first_record", {1998, 1, 31, 23, 59, 59}, {1998, 2, 1, 0, 0, 0}, false},
        TickCase{"year_end", {1998, 12, 31, 23, 59, 59}, {1999, 1, 1, 0, 0, 0}, true},
        // Within a month: the date and the time are still of one instant.
        TickCase{"midnight", {1998, 2, 3, 23, 59, 59}, {1998, 2, 4, 0, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The real file system, except that reading the log fails as a disk's I/O error would.
class UnreadableLogFileSystem final : public FileSystem {
 public:
  explicit UnreadableLogFileSystem(std::string logName) : logName_(std::move(logName)) {}

  ReadResult ReadAll(const std::filesystem::path& path, std::string& out) override {
    if (path.filename() == logName_)
      return {ReadOutcome::kUnreadable, "入出力エラー"};
    return real_.ReadAll(path, out);
  }
  Status CreateTemp(const std::filesystem::path& target, TempFile& out, FileOwner owner) override {
    return real_.CreateTemp(target, out, owner);
  }
  Status Write(TempFile& file, std::string_view bytes) override { return real_.Write(file, bytes); }
  Status Sync(TempFile& file) override { return real_.Sync(file); }
  Status Close(TempFile& file) override { return real_.Close(file); }
  Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return real_.Rename(from, to);
  }
  Status SyncDirectory(const std::filesystem::path& dir) override {
    return real_.SyncDirectory(dir);
  }
  void Remove(const std::filesystem::path& path) override { real_.Remove(path); }
  DirEntry Inspect(const std::filesystem::path& path) override { return real_.Inspect(path); }
  std::vector<std::string> ListNames(const std::filesystem::path& dir) override {
    return real_.ListNames(dir);
  }

 private:
  platform::OsFileSystem real_;
  std::string logName_;
};

TEST(UnreadableLog, AnIoErrorLeavesTheLogAsItWasAndIsReported) {
  TempDir dir;
  const LocalDateTime now{1998, 2, 3, 18, 3, 40};
  const std::string old =
      "2\r\n" + LineAt({1998, 2, 3, 8, 59, 12}, kStart) + LineAt({1998, 2, 3, 12, 0, 0}, kEnd);
  WriteBytes(dir / "HK199802.dat", old);
  FixedClock clock(now);
  UnreadableLogFileSystem fs("HK199802.dat");
  MainModule module(dir.path(), clock, fs);

  const Status st = module.RecordUsageEvent(kStart);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find("HK199802.dat"), std::string::npos) << st.message();
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), old);
  EXPECT_EQ(ListDir(dir.path()), "HK199802.dat\n");
}

}  // namespace
}  // namespace hakarin
