// A wall clock set forward or back during a period (by hand, by the network, a change of
// daylight saving time): the recorder reads a clock that runs on through sleep beside it,
// and where the two part by a minute or more it splits the period, so that its records add
// up to the time really used and no END lies before its START.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/alive_note.h"
#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ReadBytes;

constexpr LocalDateTime At(int hour, int minute, int second = 0) {
  return {1998, 2, 3, hour, minute, second};
}

// The running clock of a case: seconds since the run's START, or none (cannot be read).
class StepRunningClock final : public RunningClock {
 public:
  std::optional<std::int64_t> Milliseconds() const override {
    if (!seconds_)
      return std::nullopt;
    return *seconds_ * 1000 + 123;  // a part of a second, as a real clock has
  }
  void Set(std::optional<std::int64_t> seconds) { seconds_ = seconds; }

 private:
  std::optional<std::int64_t> seconds_ = 0;
};

constexpr std::int64_t kUnreadable = -1;
constexpr std::int64_t Minutes(std::int64_t m) {
  return m * 60;
}

struct Event {
  // "touch" (the alive timer), "lock", "unlock", "idle" (ten minutes without input told),
  // "input", "suspend", "resume", "end"
  const char* what;
  LocalDateTime wall;
  std::int64_t ran;  // the running clock's seconds since the START at 09:00; kUnreadable
};

struct StepCase {
  const char* name;
  std::vector<Event> events;
  // The records of the log, as "hh:mm:ss kind", in the order written.
  std::vector<std::string> records;
  // The seconds the periods add up to (each END minus its START), and a part of what the
  // program says, when it says anything.
  std::int64_t usedSeconds;
  const char* told = "";
  bool sleepRecords = true;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class ClockStepTable : public ::testing::TestWithParam<StepCase> {
 protected:
  test::TempDir dir;
  FixedClock clock{At(9, 0)};
  StepRunningClock running;
  test::FaultyFileSystem fs;
  MainModule module{dir.path(), clock, fs, &running};
  std::string told;

  void SetUp() override {
    module.setNoticeSink([this](const std::string& m) { told += m + "\n"; });
    module.UseProgramSettings(
        {.awayAfterMinutes = 30, .sleepRecords = true, .idleAfterMinutes = 10});
  }

  // The log's records as "hh:mm:ss kind".
  std::vector<std::string> Records() const {
    const std::string text = ReadBytes(dir / "HK199802.dat");
    std::vector<std::string> out;
    std::size_t pos = text.find('\n') + 1;
    while (pos < text.size()) {
      const std::size_t end = text.find("\r\n", pos);
      const std::string line = text.substr(pos, end - pos);  // "yyyy/mm/dd",w,"hh:mm:ss",k
      out.push_back(line.substr(16, 8) + " " + line.substr(26));
      pos = end + 2;
    }
    return out;
  }

  static std::int64_t Seconds(const std::string& record) {
    return std::stoi(record.substr(0, 2)) * 3600 + std::stoi(record.substr(3, 2)) * 60 +
           std::stoi(record.substr(6, 2));
  }

  Status Run(const Event& e) {
    clock.Set(e.wall);
    running.Set(e.ran == kUnreadable ? std::nullopt : std::optional<std::int64_t>(e.ran));
    const std::string what = e.what;
    if (what == "touch") {
      module.TouchAliveNote();
      return Status::Ok();
    }
    if (what == "lock")
      return module.OnScreenLocked();
    if (what == "unlock")
      return module.OnScreenUnlocked();
    if (what == "idle")
      return module.OnIdle(std::chrono::minutes(10));
    if (what == "input")
      return module.OnUserInput();
    if (what == "suspend")
      return module.OnSuspend();
    if (what == "resume")
      return module.OnResume();
    EXPECT_EQ(what, "end");
    return module.RecordUsageEvent(kEnd);
  }
};

TEST_P(ClockStepTable, PeriodsSplitAtTheStep) {
  const StepCase& c = GetParam();
  module.setSleepRecords(c.sleepRecords);
  ASSERT_TRUE(module.BeginRun().started);
  for (const Event& e : c.events) {
    const Status st = Run(e);
    ASSERT_TRUE(st) << e.what << ": " << st.message();
  }
  const std::vector<std::string> records = Records();
  EXPECT_EQ(records, c.records);
  // Every END at or after its START, and the periods add up to the time used.
  std::int64_t used = 0;
  for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
    ASSERT_TRUE(records[i].ends_with(" 1") && !records[i + 1].ends_with(" 1")) << i;
    EXPECT_GE(Seconds(records[i + 1]), Seconds(records[i])) << records[i];
    used += Seconds(records[i + 1]) - Seconds(records[i]);
  }
  EXPECT_EQ(used, c.usedSeconds);
  if (*c.told == 0) {
    EXPECT_EQ(told.find("時計が"), std::string::npos) << told;
  } else {
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockStepTable,
    ::testing::Values(
        // The clock set back an hour at about 10:30; the alive timer sees it at 10:35 (09:35
        // now), the stop comes at 10:00 of the new clock.
        StepCase{.name = "set_back_seen_by_the_alive_timer",
                 .events = {{"touch", At(10, 0), Minutes(60)},
                            {"touch", At(9, 35), Minutes(95)},
                            {"touch", At(9, 40), Minutes(100)},
                            {"end", At(10, 0), Minutes(120)}},
                 .records = {"09:00:00 1", "10:35:00 2", "09:35:00 1", "10:00:00 2"},
                 .usedSeconds = Minutes(120),
                 .told = "時計が 1998/02/03 10:35:00 から 1998/02/03 09:35:00 に変わったため"},
        // START 09:00, the clock set back, the stop at 08:40 after 30 minutes: no longer an
        // END at 08:40 for -20 minutes.
        StepCase{.name = "set_back_seen_at_the_stop",
                 .events = {{"end", At(8, 40), Minutes(30)}},
                 .records = {"09:00:00 1", "09:30:00 2", "08:40:00 1", "08:40:00 2"},
                 .usedSeconds = Minutes(30),
                 .told = "期間を 1998/02/03 09:30:00 で終了し"},
        StepCase{.name = "set_forward",
                 .events = {{"touch", At(10, 0), Minutes(60)},
                            {"touch", At(12, 5), Minutes(65)},
                            {"end", At(13, 0), Minutes(120)}},
                 .records = {"09:00:00 1", "10:05:00 2", "12:05:00 1", "13:00:00 2"},
                 .usedSeconds = Minutes(120),
                 .told = "12:05:00 から次の期間を記録しました"},
        StepCase{.name = "set_back_twice",
                 .events = {{"touch", At(9, 30), Minutes(30)},
                            {"touch", At(8, 35), Minutes(35)},
                            {"touch", At(8, 45), Minutes(45)},
                            {"end", At(7, 50), Minutes(50)}},
                 .records = {"09:00:00 1", "09:35:00 2", "08:35:00 1", "08:50:00 2", "07:50:00 1",
                             "07:50:00 2"},
                 .usedSeconds = Minutes(50),
                 .told = "時計が 1998/02/03 08:50:00 から 1998/02/03 07:50:00"},
        StepCase{.name = "under_a_minute_is_no_step",
                 .events = {{"touch", At(10, 0), Minutes(60)}, {"end", At(10, 4, 1), Minutes(65)}},
                 .records = {"09:00:00 1", "10:04:01 2"},
                 .usedSeconds = Minutes(64) + 1},
        // Set back by less than a step, but past the START: its END is the START.
        StepCase{.name = "small_step_back_past_the_start_ends_at_the_start",
                 .events = {{"end", At(8, 59, 30), 10}},
                 .records = {"09:00:00 1", "09:00:00 2"},
                 .usedSeconds = Minutes(0)},
        StepCase{.name = "without_a_running_clock_the_end_is_the_start_at_the_earliest",
                 .events = {{"touch", At(10, 0), kUnreadable}, {"end", At(8, 40), kUnreadable}},
                 .records = {"09:00:00 1", "09:00:00 2"},
                 .usedSeconds = Minutes(0)},
        // The running clock runs on through the sleep, as the wall clock does: no step.
        StepCase{.name = "a_sleep_without_sleep_records_is_no_step",
                 .events = {{"touch", At(12, 0), Minutes(180)},
                            {"suspend", At(12, 1), Minutes(181)},
                            {"resume", At(14, 0), Minutes(300)},
                            {"end", At(15, 0), Minutes(360)}},
                 .records = {"09:00:00 1", "15:00:00 2"},
                 .usedSeconds = Minutes(360),
                 .sleepRecords = false},
        // The lock at 12:00; set back two hours; unlocked at 10:45 (12:45 on the old clock):
        // a lock of 45 minutes, away; the period ends at the lock.
        StepCase{.name = "set_back_during_an_away_lock_seen_at_the_unlock",
                 .events = {{"lock", At(12, 0), Minutes(180)},
                            {"unlock", At(10, 45), Minutes(225)},
                            {"end", At(11, 45), Minutes(285)}},
                 .records = {"09:00:00 1", "12:00:00 2", "10:45:00 1", "11:45:00 2"},
                 .usedSeconds = Minutes(240),
                 .told = "期間はロックの時刻 1998/02/03 12:00:00 で終了し"},
        // No input since 11:50, told at 12:00; the clock set back two hours; the period ends
        // at the last input and the next starts at the input on the new clock.
        StepCase{.name = "set_back_while_away_without_input",
                 .events = {{"idle", At(12, 0), Minutes(180)},
                            {"touch", At(10, 35), Minutes(215)},
                            {"input", At(10, 45), Minutes(225)},
                            {"end", At(11, 45), Minutes(285)}},
                 .records = {"09:00:00 1", "11:50:00 2", "10:45:00 1", "11:45:00 2"},
                 .usedSeconds = Minutes(230),
                 .told = "期間は最後の操作の時刻 1998/02/03 11:50:00 で終了し"},
        StepCase{.name = "set_back_during_an_away_lock_seen_by_the_alive_timer",
                 .events = {{"lock", At(12, 0), Minutes(180)},
                            {"touch", At(10, 35), Minutes(215)},
                            {"unlock", At(10, 45), Minutes(225)},
                            {"end", At(11, 45), Minutes(285)}},
                 .records = {"09:00:00 1", "12:00:00 2", "10:45:00 1", "11:45:00 2"},
                 .usedSeconds = Minutes(240),
                 .told = "12:35:00 から 1998/02/03 10:35:00 に変わりました"},
        StepCase{.name = "set_back_during_an_away_lock_then_the_stop",
                 .events = {{"lock", At(12, 0), Minutes(180)}, {"end", At(10, 45), Minutes(225)}},
                 .records = {"09:00:00 1", "12:00:00 2"},
                 .usedSeconds = Minutes(180),
                 .told = "ロックの解除から次の期間を記録します"},
        // Seen 10 minutes into the lock, before it counts as away: the period goes on from
        // the lock's moment on the new clock (10:00), and the lock stays a short one.
        StepCase{.name = "set_back_during_a_short_lock",
                 .events = {{"lock", At(12, 0), Minutes(180)},
                            {"touch", At(10, 10), Minutes(190)},
                            {"unlock", At(10, 20), Minutes(200)},
                            {"end", At(11, 0), Minutes(240)}},
                 .records = {"09:00:00 1", "12:00:00 2", "10:00:00 1", "11:00:00 2"},
                 .usedSeconds = Minutes(240),
                 .told = "期間を 1998/02/03 12:00:00 で終了し、1998/02/03 10:00:00 "
                         "から次の期間を記録しました"},
        StepCase{.name = "set_back_early_in_a_lock_that_turns_out_away",
                 .events = {{"lock", At(12, 0), Minutes(180)},
                            {"touch", At(10, 10), Minutes(190)},
                            {"unlock", At(10, 40), Minutes(220)},
                            {"end", At(11, 0), Minutes(240)}},
                 .records = {"09:00:00 1", "12:00:00 2", "10:00:00 1", "10:00:00 2", "10:40:00 1",
                             "11:00:00 2"},
                 .usedSeconds = Minutes(200),
                 .told = "1998/02/03 10:00:00 から次の期間を記録しました"},
        // START 09:00; at 09:40 set back to 08:00; locked at 08:10 until 08:50; the stop at
        // 10:00: no more END at 08:10 before its START.
        StepCase{.name = "set_back_before_an_away_lock",
                 .events = {{"lock", At(8, 10), Minutes(50)},
                            {"unlock", At(8, 50), Minutes(90)},
                            {"end", At(10, 0), Minutes(160)}},
                 .records = {"09:00:00 1", "09:50:00 2", "08:10:00 1", "08:10:00 2", "08:50:00 1",
                             "10:00:00 2"},
                 .usedSeconds = Minutes(120),
                 .told = "期間を 1998/02/03 09:50:00 で終了し、1998/02/03 08:10:00 から"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClockStep, AnEndThatCannotBeSavedLeavesTheStepToTheNextReading) {
  test::TempDir dir;
  FixedClock clock{At(9, 0)};
  StepRunningClock running;
  test::FaultyFileSystem fs;
  MainModule module{dir.path(), clock, fs, &running};
  std::string told;
  module.setNoticeSink([&told](const std::string& m) { told += m + "\n"; });
  ASSERT_TRUE(module.BeginRun().started);
  const std::string before = ReadBytes(dir / "HK199802.dat");

  // Set back an hour; the log cannot be replaced when the alive timer sees it.
  fs.failRenameNamed = "HK199802.dat";
  clock.Set(At(9, 5));
  running.Set(Minutes(65));
  module.TouchAliveNote();
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), before);
  EXPECT_NE(told.find("その前の期間の終了を記録できません"), std::string::npos) << told;
  // The note still leads to the period's START.
  EXPECT_TRUE(ReadBytes(dir / AliveNote::kFileName).starts_with("1998/02/03 09:00:00 "));

  // At the next reading the step is seen again, from the reading before it.
  fs.failRenameNamed.clear();
  clock.Set(At(9, 10));
  running.Set(Minutes(70));
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  const std::string line = ReadBytes(dir / "HK199802.dat");
  EXPECT_NE(line.find("\"10:10:00\",2\r\n\"1998/02/03\",3,\"09:10:00\",1\r\n\"1998/02/03\",3,"
                      "\"09:10:00\",2\r\n"),
            std::string::npos)
      << line;
}

TEST(ClockStep, TheSystemsRunningClockReadsAndRunsOn) {
  const platform::SystemRunningClock running;
  const std::optional<std::int64_t> first = running.Milliseconds();
  ASSERT_TRUE(first.has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::optional<std::int64_t> second = running.Milliseconds();
  ASSERT_TRUE(second.has_value());
  EXPECT_GE(*second - *first, 30);
  EXPECT_LT(*second - *first, 60000);
}

TEST(ClockStep, AddSecondsWalksTheCalendar) {
  const struct {
    LocalDateTime from;
    std::int64_t seconds;
    LocalDateTime to;
  } cases[] = {
      {{1998, 2, 3, 9, 0, 0}, 0, {1998, 2, 3, 9, 0, 0}},
      {{1998, 2, 3, 9, 0, 0}, 5400, {1998, 2, 3, 10, 30, 0}},
      {{1998, 2, 28, 23, 59, 59}, 1, {1998, 3, 1, 0, 0, 0}},
      {{2024, 2, 28, 23, 0, 0}, 3600, {2024, 2, 29, 0, 0, 0}},
      {{2026, 1, 1, 0, 0, 0}, -1, {2025, 12, 31, 23, 59, 59}},
      {{1970, 1, 1, 0, 0, 30}, -60, {1969, 12, 31, 23, 59, 30}},
      {{1998, 2, 3, 9, 0, 0}, -86400 * 34, {1997, 12, 31, 9, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddSeconds(c.from, c.seconds), c.to) << FormatDate(c.from) << " " << c.seconds;
    EXPECT_EQ(SecondsBetween(c.from, AddSeconds(c.from, c.seconds)), c.seconds);
  }
}

}  // namespace
}  // namespace hakarin
