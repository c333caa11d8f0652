// Away by a locked screen and by time without input, one rule: the records and the alive
// note of a run whose screen is locked and unlocked, and whose idle source tells idle times
// and input, at chosen moments, alone, together and among sleeps and the run's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/alive_note.h"
#include "tests/core/module_fixture.h"

namespace hakarin {
namespace {

using test::ReadBytes;

// Plays a run's locks, sleeps, idle reports and input against a clock set by hand, then checks
// what reached the disk. Each table case is a list of steps that LockTable feeds to the module one
// at a time after starting a run at 09:00. The module answers through two kinds of files, the
// monthly logs and the alive note, and the helpers read both back as short strings to compare with
// the case. The tests after the table cover what a list of steps can't express: a second module
// finding the note of a run that never ended, settings changed in the middle of an absence, and
// the calls an idle source receives.
struct Step {
  // "lock", "unlock", "suspend", "resume", "touch", "end"; "idle" (the source tells no input
  // for `idleFor` seconds), "input" (the first input after it)
  const char* event;
  // The clock is set to this moment before the event is sent, so it is the time the module sees as
  // now. It may go backwards: one case unlocks at 11:00 after a lock at 12:00 and expects no
  // break.
  LocalDateTime at;
  // Counted back from `at`, this gives the last input: 600 at 12:10:00 means 12:00:00, which is
  // where the END belongs. A moment before the run's START is held at the START: 900 at 09:05
  // would give 08:50, yet the END expected is 09:00. Events other than "idle" ignore this field.
  int idleFor = 0;
};

// The cases fill this with designated initializers, which must follow the order of the fields
// here, so moving a field breaks the cases that name it. The defaults describe a run that follows
// locks of 30 minutes, records sleeps and ignores idle time; a case names only what differs.
struct LockCase {
  const char* name;
  // A lock exactly this long already counts: with 30, unlocking at 12:30:00 after 12:00:00 makes a
  // break and unlocking at 12:29:59 makes none. Zero turns the rule for locks off, but the module
  // must still know that the screen is locked, since input during a lock ends an idle time only at
  // the unlock.
  int awayAfter = 30;  // away_after_minutes
  std::vector<Step> steps;
  // Every record of every log, in the order of the months, as "date time kind".
  std::vector<std::string> records;
  // Holds just the second half of the note, the last moment seen, with its newline. Note() checks
  // the first half itself. A case whose steps finish with "end" expects "(none)", because a run
  // that ended properly leaves no note to recover from.
  std::string note;        // the alive note after the steps, "(none)" for none
  // Makes the numbers above and below count as seconds. With idleAfter 2, an idle report of 1
  // second at 12:00:01 is still use, while one of 2 seconds at 12:00:12 puts the END at 12:00:10.
  bool inSeconds = false;  // both times in seconds
  // When false, a suspend writes no END of its own and the absence runs on through the sleep: a
  // lock at 12:00, a sleep at 12:01 and an unlock at 13:05 give an END at 12:00, where the same
  // steps with sleep records give 12:01.
  bool sleepRecords = true;
  // Zero means idle reports change nothing, so the cases about locks alone needn't mention it.
  // Like the time for locks, the threshold is reached by an equal value: with 10, a report of 600
  // seconds counts and one of 599 doesn't.
  int idleAfter = 0;  // idle_after_minutes
};

// The month comes last because nearly all moments lie in February, and a March moment therefore
// has to spell out its seconds too: At(1, 0, 5, 0, 3) is 1 March, 00:05:00, while At(3, 12, 5) is
// 3 February, 12:05:00.
constexpr LocalDateTime At(int day, int hour, int minute, int second = 0, int month = 2) {
  return {1998, month, day, hour, minute, second};
}

// Reads the results from the directory and not from the module, so a case passes only when the
// records and the note were really written to their files.
class LockTable : public test::CoreTest, public ::testing::WithParamInterface<LockCase> {
 protected:
  // "\"1998/02/03\",3,\"09:00:00\",1" as "1998/02/03 09:00:00 1", for each log's records.
  std::vector<std::string> Records() const {
    // A directory is listed in no fixed order, so the paths are gathered first and sorted before
    // reading. The year and month in the names have fixed widths, as in HK199802.dat and
    // HK199803.dat, so sorting by name is sorting by time and a break across a month end comes out
    // as END, then START.
    std::vector<std::filesystem::path> logs;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // Both ends of the name are tested because the settings file HK.ini shares the first two
      // letters with the logs.
      if (name.starts_with("HK") && name.ends_with(".dat"))
        logs.push_back(e.path());
    }
    std::sort(logs.begin(), logs.end());
    std::vector<std::string> out;
    for (const auto& log : logs) {
      const std::string text = ReadBytes(log);
      // A log starts with a line holding its number of records: in "1\r\n..." the newline is at 2
      // and the first record at 3. The count isn't part of the result; the tests that compare a
      // whole log byte for byte cover it.
      std::size_t pos = text.find('\n') + 1;  // past the count
      while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        std::string line = text.substr(pos, end - pos);
        // The quotes go first so that the commas can be counted on bare text.
        // "1998/02/03,3,09:00:00,1" has them at 10, 12 and 21: the date is the first 10
        // characters, the time the 8 from 13, the kind what follows 21. The weekday between the
        // first two is dropped.
        std::erase(line, '"');
        // date,weekday,time,kind
        const std::size_t c1 = line.find(','), c2 = line.find(',', c1 + 1),
                          c3 = line.find(',', c2 + 1);
        out.push_back(line.substr(0, c1) + " " + line.substr(c2 + 1, c3 - c2 - 1) + " " +
                      line.substr(c3 + 1));
        pos = end + 2;
      }
    }
    return out;
  }
  // The last moment seen of the alive note, "(none)" for none. The note also names its
  // period, by the START that is the last one recorded.
  std::string Note() const {
    // No note is an ordinary answer here and not a failure, since ending a run removes it. The
    // text must match the one the cases use.
    if (!std::filesystem::exists(dir / AliveNote::kFileName))
      return "(none)";
    const std::string note = ReadBytes(dir / AliveNote::kFileName);
    const std::vector<std::string> records = Records();
    // Searched from the back, because a run with breaks has several STARTs and the note belongs to
    // the period opened by the latest. Kind 1 is a START, 2 an END.
    const auto start = std::find_if(records.rbegin(), records.rend(),
                                    [](const std::string& r) { return r.ends_with(" 1"); });
    EXPECT_TRUE(start != records.rend()) << "a note without a START: " << note;
    // The expectation above lets the test go on, so the iterator has to be checked again before it
    // is read.
    if (start != records.rend()) {
      // The note is two moments of 19 characters with a space between them, so its first 20
      // characters are the period's START and that space. A record has the same 19 characters
      // before its kind, which makes the two directly comparable.
      EXPECT_EQ(note.substr(0, 20), start->substr(0, 19) + " ") << note;
    }
    // A note too short to hold a second moment is returned whole. The comparison in the test then
    // fails and shows its text, where substr past the end would throw.
    return note.size() > 20 ? note.substr(20) : note;
  }
};

// The case's name isn't printed by hand anywhere: it is part of the test's name. Steps run in the
// order given, and files are read only after the last one, so a case that wants to see the note in
// between has to stop there.
TEST_P(LockTable, RecordsAndNote) {
  const LockCase& c = GetParam();
  // The settings go in before the run starts, so that the first START and all steps fall under
  // them. Sleep records are passed as true here and get the case's own value from the setter
  // below; swapping the two would lose it.
  module.UseProgramSettings(
      {.awayAfterMinutes = c.awayAfter, .sleepRecords = true, .idleAfterMinutes = c.idleAfter});
  module.setAwayInSeconds(c.inSeconds);
  module.setIdleInSeconds(c.inSeconds);
  module.setSleepRecords(c.sleepRecords);
  // The run's START at 09:00 on 3 February is the first record in the cases' expectations, written
  // there as kStart9.
  clock.Set(At(3, 9, 0));
  ASSERT_TRUE(module.BeginRun().started);
  for (const Step& s : c.steps) {
    clock.Set(s.at);
    const std::string event = s.event;
    // A touch returns nothing, so for that step the Status keeps its default value, and the check
    // after the branches relies on that default being success.
    Status st;
    if (event == "lock") {
      st = module.OnScreenLocked();
    } else if (event == "unlock") {
      st = module.OnScreenUnlocked();
    } else if (event == "suspend") {
      st = module.OnSuspend();
    } else if (event == "resume") {
      st = module.OnResume();
    } else if (event == "touch") {
      module.TouchAliveNote();
    } else if (event == "idle") {
      // Called at the moment the source notices, not at the last input. The module has to work
      // back by the given time to find where the END goes.
      st = module.OnIdle(std::chrono::seconds(s.idleFor));
    } else if (event == "input") {
      st = module.OnUserInput();
    } else {
      // The last branch names its event too, so a misspelled step stops the test instead of
      // quietly ending the run.
      ASSERT_EQ(event, "end");
      // The END may be written for an earlier moment than the clock shows. Stopping at 12:45 in a
      // lock since 12:00 gives 12:00, as 45 minutes reach the threshold of 30; stopping at 12:10
      // gives 12:10.
      st = module.RecordUsageEvent(kEnd);
    }
    // Stops at the first step that fails, since the records after it would only add misleading
    // differences.
    ASSERT_TRUE(st) << event << ": " << st.message();
  }
  EXPECT_EQ(Records(), c.records);
  EXPECT_EQ(Note(), c.note);
}

const std::string kStart9 = "1998/02/03 09:00:00 1";

// The END goes to the earliest moment of an absence, and the START waits until nothing holds the
// user away any more. In idle_during_a_short_lock_counts the lock is at 12:00, but a report of 600
// seconds at 12:09:50 puts the last input at 11:59:50, so the END is there; input at 12:12 comes
// while still locked, so the START is the unlock at 12:12:10. The names become test names: they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LockTable,
    ::testing::Values(
        LockCase{.name = "long_lock_ends_at_the_lock_and_starts_at_the_unlock",
                 .steps = {{"lock", At(3, 12, 0)}, {"unlock", At(3, 13, 0)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:00:00 1"},
                 .note = "1998/02/03 13:00:00\n"},
        LockCase{.name = "lock_of_exactly_the_away_time_counts",
                 .steps = {{"lock", At(3, 12, 0)}, {"unlock", At(3, 12, 30)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:30:00 1"},
                 .note = "1998/02/03 12:30:00\n"},
        LockCase{.name = "short_lock_records_nothing",
                 .steps = {{"lock", At(3, 12, 0)}, {"unlock", At(3, 12, 29, 59)}},
                 .records = {kStart9},
                 .note = "1998/02/03 12:29:59\n"},
        LockCase{.name = "note_keeps_the_lock_moment_while_locked",
                 .steps = {{"touch", At(3, 11, 55)},
                           {"lock", At(3, 12, 0, 30)},
                           {"touch", At(3, 12, 5)},
                           {"touch", At(3, 12, 45)}},
                 .records = {kStart9},
                 .note = "1998/02/03 12:00:30\n"},
        LockCase{
            .name = "note_goes_on_after_a_short_lock",
            .steps = {{"lock", At(3, 12, 0)}, {"unlock", At(3, 12, 5)}, {"touch", At(3, 12, 10)}},
            .records = {kStart9},
            .note = "1998/02/03 12:10:00\n"},
        LockCase{.name = "stop_during_a_long_lock_ends_at_the_lock",
                 .steps = {{"lock", At(3, 12, 0)}, {"end", At(3, 12, 45)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2"},
                 .note = "(none)"},
        LockCase{.name = "stop_during_a_short_lock_ends_now",
                 .steps = {{"lock", At(3, 12, 0)}, {"end", At(3, 12, 10)}},
                 .records = {kStart9, "1998/02/03 12:10:00 2"},
                 .note = "(none)"},
        LockCase{.name = "sleep_in_a_short_lock_ends_at_the_sleep_start_at_the_unlock",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"suspend", At(3, 12, 1)},
                           {"resume", At(3, 13, 0)},
                           {"touch", At(3, 13, 3)},
                           {"unlock", At(3, 13, 5)}},
                 .records = {kStart9, "1998/02/03 12:01:00 2", "1998/02/03 13:05:00 1"},
                 .note = "1998/02/03 13:05:00\n"},
        LockCase{.name = "sleep_in_a_long_lock_ends_at_the_lock",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"suspend", At(3, 12, 40)},
                           {"resume", At(3, 13, 0)},
                           {"unlock", At(3, 13, 5)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:05:00 1"},
                 .note = "1998/02/03 13:05:00\n"},
        LockCase{.name = "stop_after_a_wake_still_locked_ends_nothing_twice",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"suspend", At(3, 12, 1)},
                           {"resume", At(3, 13, 0)},
                           {"end", At(3, 13, 2)}},
                 .records = {kStart9, "1998/02/03 12:01:00 2"},
                 .note = "(none)"},
        LockCase{.name = "wake_after_the_unlock_starts_at_the_wake",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"suspend", At(3, 12, 1)},
                           {"unlock", At(3, 12, 59)},
                           {"resume", At(3, 13, 0)}},
                 .records = {kStart9, "1998/02/03 12:01:00 2", "1998/02/03 13:00:00 1"},
                 .note = "1998/02/03 13:00:00\n"},
        LockCase{.name = "without_sleep_records_the_lock_spans_the_sleep",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"suspend", At(3, 12, 1)},
                           {"resume", At(3, 13, 0)},
                           {"unlock", At(3, 13, 5)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:05:00 1"},
                 .note = "1998/02/03 13:05:00\n",
                 .sleepRecords = false},
        LockCase{.name = "across_midnight",
                 .steps = {{"lock", At(3, 23, 50)}, {"unlock", At(4, 0, 30)}},
                 .records = {kStart9, "1998/02/03 23:50:00 2", "1998/02/04 00:30:00 1"},
                 .note = "1998/02/04 00:30:00\n"},
        LockCase{.name = "across_a_month_end_each_record_in_its_month",
                 .steps = {{"lock", At(28, 23, 30)}, {"unlock", At(1, 0, 5, 0, 3)}},
                 .records = {kStart9, "1998/02/28 23:30:00 2", "1998/03/01 00:05:00 1"},
                 .note = "1998/03/01 00:05:00\n"},
        LockCase{.name = "short_across_midnight_measured_by_the_calendar",
                 .steps = {{"lock", At(28, 23, 50)}, {"unlock", At(1, 0, 10, 0, 3)}},
                 .records = {kStart9},
                 .note = "1998/03/01 00:10:00\n"},
        LockCase{.name = "off_follows_no_lock",
                 .awayAfter = 0,
                 .steps = {{"lock", At(3, 12, 0)},
                           {"touch", At(3, 12, 30)},
                           {"unlock", At(3, 14, 0)},
                           {"end", At(3, 15, 0)}},
                 .records = {kStart9, "1998/02/03 15:00:00 2"},
                 .note = "(none)"},
        LockCase{
            .name = "off_wake_while_locked_starts_at_the_wake",
            .awayAfter = 0,
            .steps = {{"lock", At(3, 12, 0)}, {"suspend", At(3, 12, 1)}, {"resume", At(3, 13, 0)}},
            .records = {kStart9, "1998/02/03 12:01:00 2", "1998/02/03 13:00:00 1"},
            .note = "1998/02/03 13:00:00\n"},
        LockCase{.name = "unlock_without_lock_does_nothing",
                 .steps = {{"unlock", At(3, 12, 0)}, {"touch", At(3, 12, 5)}},
                 .records = {kStart9},
                 .note = "1998/02/03 12:05:00\n"},
        LockCase{
            .name = "second_lock_keeps_the_first_moment",
            .steps = {{"lock", At(3, 12, 0)}, {"lock", At(3, 12, 20)}, {"unlock", At(3, 12, 40)}},
            .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:40:00 1"},
            .note = "1998/02/03 12:40:00\n"},
        LockCase{.name = "two_long_locks_two_breaks",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"unlock", At(3, 13, 0)},
                           {"lock", At(3, 15, 0)},
                           {"unlock", At(3, 15, 31)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:00:00 1",
                             "1998/02/03 15:00:00 2", "1998/02/03 15:31:00 1"},
                 .note = "1998/02/03 15:31:00\n"},
        LockCase{.name = "clock_set_back_during_the_lock_is_no_away",
                 .steps = {{"lock", At(3, 12, 0)}, {"unlock", At(3, 11, 0)}},
                 .records = {kStart9},
                 .note = "1998/02/03 11:00:00\n"},
        LockCase{.name = "away_time_in_seconds",
                 .steps = {{"lock", At(3, 12, 0, 0)},
                           {"unlock", At(3, 12, 0, 29)},
                           {"lock", At(3, 12, 1, 0)},
                           {"unlock", At(3, 12, 1, 30)}},
                 .records = {kStart9, "1998/02/03 12:01:00 2", "1998/02/03 12:01:30 1"},
                 .note = "1998/02/03 12:01:30\n",
                 .inSeconds = true},
        // Idle time (10 minutes) alone and with locks (30 minutes).
        LockCase{.name = "idle_ends_at_the_last_input_and_starts_at_the_input",
                 .steps = {{"idle", At(3, 12, 10), 600}, {"input", At(3, 12, 40)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:40:00 1"},
                 .note = "1998/02/03 12:40:00\n",
                 .idleAfter = 10},
        LockCase{.name = "idle_note_keeps_the_last_input",
                 .steps = {{"touch", At(3, 12, 5)},
                           {"idle", At(3, 12, 10, 30), 630},
                           {"touch", At(3, 12, 15)},
                           {"touch", At(3, 13, 0)}},
                 .records = {kStart9},
                 .note = "1998/02/03 12:00:00\n",
                 .idleAfter = 10},
        LockCase{.name = "shorter_idle_is_use",
                 .steps = {{"idle", At(3, 12, 10), 599},
                           {"input", At(3, 12, 12)},
                           {"touch", At(3, 12, 15)}},
                 .records = {kStart9},
                 .note = "1998/02/03 12:15:00\n",
                 .idleAfter = 10},
        LockCase{.name = "idle_told_twice_keeps_the_first_moment",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"idle", At(3, 12, 20), 1200},
                           {"input", At(3, 12, 30)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:30:00 1"},
                 .note = "1998/02/03 12:30:00\n",
                 .idleAfter = 10},
        LockCase{.name = "idle_off_is_use",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"input", At(3, 12, 20)},
                           {"touch", At(3, 12, 25)}},
                 .records = {kStart9},
                 .note = "1998/02/03 12:25:00\n"},
        LockCase{.name = "idle_then_lock_input_during_the_lock_waits_for_the_unlock",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"lock", At(3, 12, 15)},
                           {"input", At(3, 12, 20)},
                           {"touch", At(3, 12, 21)},
                           {"unlock", At(3, 12, 25)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:25:00 1"},
                 .note = "1998/02/03 12:25:00\n",
                 .idleAfter = 10},
        LockCase{.name = "input_during_a_lock_with_locks_off_waits_for_the_unlock",
                 .awayAfter = 0,
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"lock", At(3, 12, 15)},
                           {"input", At(3, 12, 20)},
                           {"unlock", At(3, 12, 21)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:21:00 1"},
                 .note = "1998/02/03 12:21:00\n",
                 .idleAfter = 10},
        LockCase{.name = "stop_after_input_during_the_lock_ends_at_the_last_input",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"lock", At(3, 12, 15)},
                           {"input", At(3, 12, 20)},
                           {"end", At(3, 12, 22)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2"},
                 .note = "(none)",
                 .idleAfter = 10},
        LockCase{.name = "unlock_without_input_waits_for_the_input",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"lock", At(3, 12, 15)},
                           {"unlock", At(3, 12, 20)},
                           {"touch", At(3, 12, 25)},
                           {"input", At(3, 12, 30)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:30:00 1"},
                 .note = "1998/02/03 12:30:00\n",
                 .idleAfter = 10},
        LockCase{.name = "idle_during_a_short_lock_counts",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"idle", At(3, 12, 9, 50), 600},
                           {"input", At(3, 12, 12)},
                           {"unlock", At(3, 12, 12, 10)}},
                 .records = {kStart9, "1998/02/03 11:59:50 2", "1998/02/03 12:12:10 1"},
                 .note = "1998/02/03 12:12:10\n",
                 .idleAfter = 10},
        LockCase{.name = "note_during_a_lock_keeps_the_earlier_last_input",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"idle", At(3, 12, 9, 50), 600},
                           {"touch", At(3, 12, 15)}},
                 .records = {kStart9},
                 .note = "1998/02/03 11:59:50\n",
                 .idleAfter = 10},
        LockCase{.name = "long_lock_then_idle_away_from_the_earlier_moment",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"input", At(3, 12, 2)},
                           {"idle", At(3, 12, 12), 600},
                           {"input", At(3, 12, 44)},
                           {"unlock", At(3, 12, 45)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:45:00 1"},
                 .note = "1998/02/03 12:45:00\n",
                 .idleAfter = 10},
        LockCase{.name = "long_lock_unlocked_while_still_idle_waits_for_the_input",
                 .steps = {{"lock", At(3, 12, 0)},
                           {"input", At(3, 12, 1)},
                           {"idle", At(3, 12, 6), 300},
                           {"unlock", At(3, 12, 50)},
                           {"touch", At(3, 12, 52)},
                           {"input", At(3, 12, 55)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 12:55:00 1"},
                 .note = "1998/02/03 12:55:00\n",
                 .idleAfter = 5},
        LockCase{.name = "idle_across_midnight",
                 .steps = {{"idle", At(4, 0, 5), 900}, {"input", At(4, 0, 30)}},
                 .records = {kStart9, "1998/02/03 23:50:00 2", "1998/02/04 00:30:00 1"},
                 .note = "1998/02/04 00:30:00\n",
                 .idleAfter = 10},
        LockCase{.name = "idle_across_the_month_end_each_record_in_its_month",
                 .steps = {{"idle", At(1, 0, 2, 0, 3), 600}, {"input", At(1, 0, 30, 0, 3)}},
                 .records = {kStart9, "1998/02/28 23:52:00 2", "1998/03/01 00:30:00 1"},
                 .note = "1998/03/01 00:30:00\n",
                 .idleAfter = 10},
        LockCase{.name = "stop_while_idle_ends_at_the_last_input",
                 .steps = {{"idle", At(3, 12, 10), 600}, {"end", At(3, 12, 30)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2"},
                 .note = "(none)",
                 .idleAfter = 10},
        LockCase{.name = "sleep_while_idle_ends_at_the_last_input_start_at_the_input",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"suspend", At(3, 12, 20)},
                           {"resume", At(3, 13, 0)},
                           {"touch", At(3, 13, 0, 30)},
                           {"input", At(3, 13, 1)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:01:00 1"},
                 .note = "1998/02/03 13:01:00\n",
                 .idleAfter = 10},
        LockCase{.name = "input_before_the_wake_starts_at_the_wake",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"suspend", At(3, 12, 20)},
                           {"input", At(3, 13, 0)},
                           {"resume", At(3, 13, 0, 1)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:00:01 1"},
                 .note = "1998/02/03 13:00:01\n",
                 .idleAfter = 10},
        LockCase{.name = "without_sleep_records_idle_spans_the_sleep",
                 .steps = {{"idle", At(3, 12, 10), 600},
                           {"suspend", At(3, 12, 20)},
                           {"resume", At(3, 13, 0)},
                           {"input", At(3, 13, 1)}},
                 .records = {kStart9, "1998/02/03 12:00:00 2", "1998/02/03 13:01:00 1"},
                 .note = "1998/02/03 13:01:00\n",
                 .sleepRecords = false,
                 .idleAfter = 10},
        LockCase{.name = "idle_before_the_start_counts_from_the_start",
                 .steps = {{"idle", At(3, 9, 5), 900}, {"input", At(3, 9, 30)}},
                 .records = {kStart9, "1998/02/03 09:00:00 2", "1998/02/03 09:30:00 1"},
                 .note = "1998/02/03 09:30:00\n",
                 .idleAfter = 10},
        LockCase{.name = "idle_time_in_seconds",
                 .steps = {{"idle", At(3, 12, 0, 1), 1},
                           {"input", At(3, 12, 0, 1)},
                           {"idle", At(3, 12, 0, 12), 2},
                           {"input", At(3, 12, 0, 15)}},
                 .records = {kStart9, "1998/02/03 12:00:10 2", "1998/02/03 12:00:15 1"},
                 .note = "1998/02/03 12:00:15\n",
                 .inSeconds = true,
                 .idleAfter = 2}),
    [](const auto& info) { return std::string(info.param.name); });

using LockRun = test::CoreTest;

// Locks are off here, so the recovered END can only come from the idle time. It must carry the
// last input, 12:00, and not the 12:55 of the last touch.
TEST_F(LockRun, PowerLossWhileIdleRecoversTheEndAtTheLastInput) {
  module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = true, .idleAfterMinutes = 10});
  clock.Set(At(3, 9, 0));
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set(At(3, 12, 10));
  ASSERT_TRUE(module.OnIdle(std::chrono::minutes(10)));
  clock.Set(At(3, 12, 55));
  // While the user is idle a touch must not move the note on to the present: the next run has
  // nothing else to learn the last input from.
  module.TouchAliveNote();
  // A second module on the same directory stands for the next start of the program. The first one
  // is never told to end, so its note is still there to be found.
  MainModule next(dir.path(), clock, fs);
  clock.Set(At(3, 14, 0));
  const MainModule::RunStart run = next.BeginRun();
  ASSERT_TRUE(run.recovered);
  ASSERT_TRUE(run.started);
  const std::string log = ReadBytes(dir / "HK199802.dat");
  // The recovered END has kind 3, unlike the 2 of an END recorded by the run itself, and comes
  // directly before the new START.
  EXPECT_NE(log.find("\"1998/02/03\",3,\"12:00:00\",3\r\n\"1998/02/03\",3,\"14:00:00\",1\r\n"),
            std::string::npos)
      << log;
}

// The idle time already under way is dropped with the setting. Were it still followed, the 30
// minutes from 12:00 to 12:30 would give an END and a START; instead the period from 09:00 simply
// goes on, and the note may move to 12:30 again.
TEST_F(LockRun, IdleSwitchedOffWhileIdleCountsForNothing) {
  module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = true, .idleAfterMinutes = 10});
  clock.Set(At(3, 9, 0));
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set(At(3, 12, 10));
  ASSERT_TRUE(module.OnIdle(std::chrono::minutes(10)));
  module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = true, .idleAfterMinutes = 0});
  clock.Set(At(3, 12, 30));
  ASSERT_TRUE(module.OnUserInput());
  module.TouchAliveNote();
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), "1998/02/03 09:00:00 1998/02/03 12:30:00\n");
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n\"1998/02/03\",3,\"09:00:00\",1\r\n");
}

// The source is told the time it is to watch for, again at each change, zero when off.
TEST_F(LockRun, IdleSourceIsToldEveryChangeOfTheThreshold) {
  // Keeps the seconds of each call in order, so the comparison at the end also catches a call too
  // many.
  struct Source : IdleSource {
    void Watch(std::chrono::seconds after) override { told.push_back(after.count()); }
    std::vector<std::int64_t> told;
  } source;
  module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = true, .idleAfterMinutes = 10});
  // Setting the source tells it the current threshold at once, 10 minutes as 600, although that
  // was chosen before there was a source.
  module.setIdleSource(&source);
  // Changes only the time for locks, which is no concern of the source, so no call is expected.
  module.UseProgramSettings({.awayAfterMinutes = 5, .sleepRecords = true, .idleAfterMinutes = 10});
  module.UseProgramSettings({.awayAfterMinutes = 5, .sleepRecords = true, .idleAfterMinutes = 3});
  // The threshold stays 3 but now means seconds, so the source hears 3 after the 180 of the line
  // before.
  module.setIdleInSeconds(true);
  module.UseProgramSettings({.awayAfterMinutes = 5, .sleepRecords = false, .idleAfterMinutes = 0});
  EXPECT_EQ(source.told, (std::vector<std::int64_t>{600, 180, 3, 0}));
}

// The counterpart of the idle case for a locked screen: the touch at 12:55 leaves the note at the
// lock, 12:00, and the next start takes its END from there.
TEST_F(LockRun, PowerLossDuringALongLockRecoversTheEndAtTheLock) {
  module.UseProgramSettings({.awayAfterMinutes = 30, .sleepRecords = true});
  clock.Set(At(3, 9, 0));
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set(At(3, 12, 0));
  ASSERT_TRUE(module.OnScreenLocked());
  clock.Set(At(3, 12, 55));
  module.TouchAliveNote();
  // The run stops here without its END; the next start finds the note.
  MainModule next(dir.path(), clock, fs);
  clock.Set(At(3, 14, 0));
  const MainModule::RunStart run = next.BeginRun();
  ASSERT_TRUE(run.recovered);
  ASSERT_TRUE(run.started);
  const std::string log = ReadBytes(dir / "HK199802.dat");
  EXPECT_NE(log.find("\"1998/02/03\",3,\"12:00:00\",3\r\n\"1998/02/03\",3,\"14:00:00\",1\r\n"),
            std::string::npos)
      << log;
}

// Unlocking after an hour would make a break under the 30 minutes the lock began with. The setting
// in force at the unlock decides, and since no END had been written yet, the log keeps its single
// START.
TEST_F(LockRun, SwitchedOffDuringALockTheLockCountsForNothing) {
  module.UseProgramSettings({.awayAfterMinutes = 30, .sleepRecords = true});
  clock.Set(At(3, 9, 0));
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set(At(3, 12, 0));
  ASSERT_TRUE(module.OnScreenLocked());
  module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = true});
  clock.Set(At(3, 13, 0));
  ASSERT_TRUE(module.OnScreenUnlocked());
  module.TouchAliveNote();
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), "1998/02/03 09:00:00 1998/02/03 13:00:00\n");
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n\"1998/02/03\",3,\"09:00:00\",1\r\n");
}

// Differs from the test before in that the sleep has already written an END at 12:01. Dropping the
// lock along with the setting would then leave the run without a START, so the one owed has to
// come at the unlock all the same.
TEST_F(LockRun, AStartWaitingForTheUnlockComesAlsoWhenLocksWereSwitchedOffMeanwhile) {
  module.UseProgramSettings({.awayAfterMinutes = 30, .sleepRecords = true});
  clock.Set(At(3, 9, 0));
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set(At(3, 12, 0));
  ASSERT_TRUE(module.OnScreenLocked());
  clock.Set(At(3, 12, 1));
  ASSERT_TRUE(module.OnSuspend());
  clock.Set(At(3, 13, 0));
  ASSERT_TRUE(module.OnResume());  // still locked: no START yet
  module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = true});
  clock.Set(At(3, 13, 5));
  ASSERT_TRUE(module.OnScreenUnlocked());
  // The whole file is compared, with its count of 3. The START is at 13:05, the unlock, and not at
  // 13:00, when the machine woke with the screen still locked.
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"),
            "3\r\n\"1998/02/03\",3,\"09:00:00\",1\r\n\"1998/02/03\",3,\"12:01:00\",2\r\n"
            "\"1998/02/03\",3,\"13:05:00\",1\r\n");
}

}  // namespace
}  // namespace hakarin
