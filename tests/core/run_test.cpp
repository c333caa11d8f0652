// One run of the program as the core sees it: the alive note, the END recovered at the
// next start after a run that stopped without one, and the records around sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/alive_note.h"
#include "tests/core/module_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::WriteBytes;

std::string Line(const std::string& date, int weekday, const std::string& time, int kind) {
  return "\"" + date + "\"," + std::to_string(weekday) + ",\"" + time + "\"," +
         std::to_string(kind) + "\r\n";
}
// The fixture's clock reads 1998/02/03 18:03:40, a Tuesday.
const std::string kStartNow = Line("1998/02/03", 3, "18:03:40", 1);
const std::string kNoteNow = "1998/02/03 18:03:40 1998/02/03 18:03:40\n";

TEST(AliveNoteText, ReadsOnlyWhatItWritesAndTheNoteOfTheVersionBefore) {
  const LocalDateTime start{1998, 2, 3, 8, 5, 9};
  const LocalDateTime seen{1998, 2, 4, 0, 0, 1};
  const AliveNote::Contents both{start, seen};
  EXPECT_EQ(AliveNote::Format(start, seen), "1998/02/03 08:05:09 1998/02/04 00:00:01\n");
  EXPECT_EQ(AliveNote::Parse(AliveNote::Format(start, seen)), both);
  for (const char* good :
       {"1998/02/03 08:05:09 1998/02/04 00:00:01\r\n", "1998/02/03 08:05:09 1998/02/04 00:00:01"}) {
    EXPECT_EQ(AliveNote::Parse(good), both) << good;
  }
  // The one moment of the version before is the last moment seen; its START is unknown.
  const AliveNote::Contents old{std::nullopt, start};
  for (const char* good :
       {"1998/02/03 08:05:09\n", "1998/02/03 08:05:09\r\n", "1998/02/03 08:05:09"}) {
    EXPECT_EQ(AliveNote::Parse(good), old) << good;
  }
  EXPECT_EQ(AliveNote::Parse("2024/02/29 23:59:59\n"),
            (AliveNote::Contents{std::nullopt, {2024, 2, 29, 23, 59, 59}}));
  for (const char* bad :
       {"", "\n", "1998/02/03 08:05:09\n\n", " 1998/02/03 08:05:09\n", "1998/02/03  08:05:09\n",
        "1998/02/03T08:05:09\n", "1998/2/3 8:05:09\n", "1998/02/03 08:05:09 x\n",
        "1998/02/30 08:05:09\n", "1998/13/03 08:05:09\n", "2023/02/29 08:05:09\n",
        "1998/02/03 24:00:00\n", "1998/02/03 08:60:09\n", "1998/02/03 08:05:60\n",
        "1998/02/03 -8:05:09\n", "1998/02/03 08:05:0a\n", "1998-02-03 08:05:09\n",
        "\"1998/02/03\",3,\"08:05:09\"\n", "1998/02/03 08:05:09\r",
        // Two moments: both must read, one blank between them.
        "1998/02/03 08:05:09  1998/02/04 00:00:01\n", "1998/02/03 08:05:09\t1998/02/04 00:00:01\n",
        "1998/02/03 08:05:09 1998/02/30 00:00:01\n", "1998/02/03 25:05:09 1998/02/04 00:00:01\n",
        "1998/02/03 08:05:09 1998/02/04 00:00:01 1998/02/04 00:00:02\n",
        "1998/02/03 08:05:09\n1998/02/04 00:00:01\n"}) {
    EXPECT_EQ(AliveNote::Parse(bad), std::nullopt) << bad;
  }
}

class RunTest : public test::CoreTest {
 protected:
  RunTest() {
    module.setNoticeSink([this](const std::string& m) { notices.push_back(m); });
  }
  std::string Note() const {
    return std::filesystem::exists(dir / AliveNote::kFileName)
               ? ReadBytes(dir / AliveNote::kFileName)
               : "(none)";
  }
  // How many records the log of the fixture's month holds.
  std::int64_t Records() { return module.LoadMonthForReport("199802").log.FilledSlots(); }
  std::vector<std::string> notices;
};

struct RecoveryCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // files in the directory
  std::vector<std::pair<std::string, std::string>> after;   // the logs after the start
  const char* notice;                                       // part of what is told
};

class RecoveryTable : public RunTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTable, StartEndsTheRunBeforeOnlyWhenItsNoteSaysSo) {
  const RecoveryCase& c = GetParam();
  for (const auto& [name, bytes] : c.before)
    WriteBytes(dir / name, bytes);
  const MainModule::RunStart run = module.BeginRun();
  EXPECT_TRUE(run.recovered) << run.recovered.message();
  EXPECT_TRUE(run.started) << run.started.message();
  for (const auto& [name, bytes] : c.after)
    EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
  // The note now holds this run's START.
  EXPECT_EQ(Note(), kNoteNow);
  if (c.notice == nullptr) {
    EXPECT_TRUE(notices.empty()) << notices.front();
  } else {
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(c.notice), std::string::npos) << notices[0];
  }
}

const std::string kMorning = Line("1998/02/03", 3, "08:59:12", 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryTable,
    ::testing::Values(
        RecoveryCase{"no_note", {}, {{"HK199802.dat", "1\r\n" + kStartNow}}, nullptr},
        RecoveryCase{
            "note_ends_the_run_at_its_moment",
            {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, "1998/02/03 12:00:00\n"}},
            {{"HK199802.dat",
              "3\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 3) + kStartNow}},
            "1998/02/03 12:00:00 を終了として記録しました"},
        RecoveryCase{"note_of_the_month_before_goes_into_its_log",
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {AliveNote::kFileName, "1998/01/31 23:55:00\r\n"}},
                     {{"HK199801.dat", "2\r\n" + Line("1998/01/31", 7, "22:00:00", 1) +
                                           Line("1998/01/31", 7, "23:55:00", 3)},
                      {"HK199802.dat", "1\r\n" + kStartNow}},
                     "1998/01/31 23:55:00"},
        RecoveryCase{
            "note_at_the_moment_of_the_start",
            {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, "1998/02/03 08:59:12\n"}},
            {{"HK199802.dat",
              "3\r\n" + kMorning + Line("1998/02/03", 3, "08:59:12", 3) + kStartNow}},
            "08:59:12"},
        // A note of the version before whose month has no log, nor the month before one
        // that a period runs on from: no run was seen then, and no log is made for it.
        RecoveryCase{
            "old_note_of_a_month_without_a_log",
            {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, "1990/01/01 00:00:00\n"}},
            {{"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
            "記録がないため"},
        RecoveryCase{
            "old_note_of_year_one",
            {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, "0001/01/01 00:00:00\n"}},
            {{"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
            "記録がないため"},
        RecoveryCase{"old_note_after_a_month_whose_log_ends_with_its_end",
                     {{"HK199801.dat", "2\r\n" + Line("1998/01/31", 7, "22:00:00", 1) +
                                           Line("1998/01/31", 7, "23:00:00", 2)},
                      {AliveNote::kFileName, "1998/02/01 00:03:00\n"}},
                     {{"HK199802.dat", "1\r\n" + kStartNow}},
                     "記録がないため"},
        // Killed after midnight of the month's last day, before the new month had a log.
        RecoveryCase{"old_note_of_a_period_run_on_from_the_month_before",
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {AliveNote::kFileName, "1998/02/01 00:03:00\n"}},
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {"HK199802.dat", "2\r\n" + Line("1998/02/01", 1, "00:03:00", 3) + kStartNow}},
                     "1998/02/01 00:03:00 を終了として記録しました"},
        RecoveryCase{"damaged_note_records_nothing",
                     {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, "\x01garbage"}},
                     {{"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
                     "壊れている"},
        RecoveryCase{"empty_note_as_a_power_loss_may_leave_it",
                     {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, ""}},
                     {{"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
                     "壊れている"},
        RecoveryCase{
            "note_from_the_future_records_nothing",
            {{"HK199802.dat", "1\r\n" + kMorning}, {AliveNote::kFileName, "1998/02/03 18:03:41\n"}},
            {{"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
            "現在の時刻より後"},
        // Stopped after its END was saved, before the note was removed.
        RecoveryCase{"end_saved_after_the_note",
                     {{"HK199802.dat", "2\r\n" + kMorning + Line("1998/02/03", 3, "12:04:00", 2)},
                      {AliveNote::kFileName, "1998/02/03 12:00:00\n"}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "12:04:00", 2) + kStartNow}},
                     nullptr},
        RecoveryCase{"end_saved_at_the_moment_of_the_note",
                     {{"HK199802.dat", "2\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 2)},
                      {AliveNote::kFileName, "1998/02/03 12:00:00\n"}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 2) + kStartNow}},
                     nullptr},
        // An old note beside a later run's START, whose own note was never written.
        RecoveryCase{"note_older_than_the_last_start",
                     {{"HK199802.dat", "3\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 2) +
                                           Line("1998/02/03", 3, "13:00:00", 1)},
                      {AliveNote::kFileName, "1998/02/03 11:55:00\n"}},
                     {{"HK199802.dat", "4\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 2) +
                                           Line("1998/02/03", 3, "13:00:00", 1) + kStartNow}},
                     nullptr},
        // A last line that does not read as a moment does not stop the recovery.
        RecoveryCase{"damaged_last_line",
                     {{"HK199802.dat", "2\r\n" + kMorning + "garbage\r\n"},
                      {AliveNote::kFileName, "1998/02/03 12:00:00\n"}},
                     {{"HK199802.dat", "4\r\n" + kMorning + "garbage\r\n" +
                                           Line("1998/02/03", 3, "12:00:00", 3) + kStartNow}},
                     "12:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, RecoveredEndThatCannotBeSavedIsReportedAndTheStartGoesOn) {
  // The log of the note's month cannot be read: nothing is added to it.
  std::filesystem::create_directory(dir / "HK199801.dat");
  WriteBytes(dir / AliveNote::kFileName, "1998/01/31 23:55:00\n");
  const MainModule::RunStart run = module.BeginRun();
  EXPECT_FALSE(run.recovered);
  EXPECT_NE(run.recovered.message().find("1998/01/31 23:55:00"), std::string::npos)
      << run.recovered.message();
  EXPECT_TRUE(run.started);
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n" + kStartNow);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "HK199801.dat"));
}

// Notes of the period they end: its START and the last moment seen.
std::string NoteOf(const std::string& start, const std::string& seen) {
  return start + " " + seen + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    PeriodNotes, RecoveryTable,
    ::testing::Values(
        RecoveryCase{"open_period_ends_at_the_last_moment_seen",
                     {{"HK199802.dat", "1\r\n" + kMorning},
                      {AliveNote::kFileName, NoteOf("1998/02/03 08:59:12", "1998/02/03 12:00:00")}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 3) + kStartNow}},
                     "1998/02/03 12:00:00 を終了として記録しました"},
        // Stopped between its note and its START: no period to end.
        RecoveryCase{"start_never_saved",
                     {{"HK199802.dat", "2\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 2)},
                      {AliveNote::kFileName, NoteOf("1998/02/03 13:00:00", "1998/02/03 13:00:00")}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "12:00:00", 2) + kStartNow}},
                     "記録がないため"},
        // A START saved after the period's (an earlier version's run) does not end it.
        RecoveryCase{"later_start_is_no_end",
                     {{"HK199802.dat", "2\r\n" + kMorning + Line("1998/02/03", 3, "13:00:00", 1)},
                      {AliveNote::kFileName, NoteOf("1998/02/03 08:59:12", "1998/02/03 12:00:00")}},
                     {{"HK199802.dat", "4\r\n" + kMorning + Line("1998/02/03", 3, "13:00:00", 1) +
                                           Line("1998/02/03", 3, "12:00:00", 3) + kStartNow}},
                     "12:00:00 を終了として記録しました"},
        RecoveryCase{"end_saved_before_the_note_was_removed",
                     {{"HK199802.dat", "2\r\n" + kMorning + Line("1998/02/03", 3, "12:04:00", 2)},
                      {AliveNote::kFileName, NoteOf("1998/02/03 08:59:12", "1998/02/03 12:00:00")}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "12:04:00", 2) + kStartNow}},
                     nullptr},
        // Two periods began in the same second: the note is of the later one, still open.
        RecoveryCase{
            "last_start_of_that_second",
            {{"HK199802.dat", "3\r\n" + kMorning + Line("1998/02/03", 3, "08:59:12", 2) + kMorning},
             {AliveNote::kFileName, NoteOf("1998/02/03 08:59:12", "1998/02/03 09:30:00")}},
            {{"HK199802.dat", "5\r\n" + kMorning + Line("1998/02/03", 3, "08:59:12", 2) + kMorning +
                                  Line("1998/02/03", 3, "09:30:00", 3) + kStartNow}},
            "09:30:00 を終了として記録しました"},
        // The clock went back during the period: its END is its START, and it is told.
        RecoveryCase{"clock_set_back_during_the_period",
                     {{"HK199802.dat", "1\r\n" + Line("1998/02/03", 3, "12:00:00", 1)},
                      {AliveNote::kFileName, NoteOf("1998/02/03 12:00:00", "1998/02/03 11:05:00")}},
                     {{"HK199802.dat", "3\r\n" + Line("1998/02/03", 3, "12:00:00", 1) +
                                           Line("1998/02/03", 3, "12:00:00", 3) + kStartNow}},
                     "時計が戻されました"},
        // The clock went back since the period: its moments lie after this start's clock.
        // The END is never before its START, and no later than the clock allows.
        RecoveryCase{"period_after_the_clock_of_this_start",
                     {{"HK199802.dat", "1\r\n" + Line("1998/02/03", 3, "19:00:00", 1)},
                      {AliveNote::kFileName, NoteOf("1998/02/03 19:00:00", "1998/02/03 20:30:00")}},
                     {{"HK199802.dat", "3\r\n" + Line("1998/02/03", 3, "19:00:00", 1) +
                                           Line("1998/02/03", 3, "19:00:00", 3) + kStartNow}},
                     "1998/02/03 20:30:00 が現在の時刻より後のため、1998/02/03 19:00:00 を終了"},
        // A moment seen after the clock (set forward, then back), far or near: the END is
        // at the clock, never after the START that follows it.
        RecoveryCase{"last_moment_seen_far_in_the_future",
                     {{"HK199802.dat", "1\r\n" + kMorning},
                      {AliveNote::kFileName, NoteOf("1998/02/03 08:59:12", "2099/12/31 23:59:59")}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "18:03:40", 3) + kStartNow}},
                     "2099/12/31 23:59:59 が現在の時刻より後のため"},
        RecoveryCase{"last_moment_seen_the_next_night",
                     {{"HK199802.dat", "1\r\n" + kMorning},
                      {AliveNote::kFileName, NoteOf("1998/02/03 08:59:12", "1998/02/04 03:00:00")}},
                     {{"HK199802.dat",
                       "3\r\n" + kMorning + Line("1998/02/03", 3, "18:03:40", 3) + kStartNow}},
                     "1998/02/04 03:00:00 が現在の時刻より後のため"},
        RecoveryCase{"period_over_the_month_end_killed_in_the_new_month",
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {AliveNote::kFileName, NoteOf("1998/01/31 22:00:00", "1998/02/01 00:03:00")}},
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {"HK199802.dat", "2\r\n" + Line("1998/02/01", 1, "00:03:00", 3) + kStartNow}},
                     "1998/02/01 00:03:00"},
        // Ended cleanly after midnight into February's log, stopped before the note went.
        RecoveryCase{"clean_end_in_the_next_months_log",
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {"HK199802.dat", "1\r\n" + Line("1998/02/01", 1, "00:01:00", 2)},
                      {AliveNote::kFileName, NoteOf("1998/01/31 22:00:00", "1998/02/01 00:00:00")}},
                     {{"HK199801.dat", "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1)},
                      {"HK199802.dat", "2\r\n" + Line("1998/02/01", 1, "00:01:00", 2) + kStartNow}},
                     nullptr},
        // A later month whose log begins with a START: the period had no END there.
        RecoveryCase{"next_months_log_begins_with_a_start",
                     {{"HK199712.dat", "1\r\n" + Line("1997/12/31", 4, "22:00:00", 1)},
                      {"HK199802.dat", "1\r\n" + kMorning},
                      {AliveNote::kFileName, NoteOf("1997/12/31 22:00:00", "1997/12/31 23:00:00")}},
                     {{"HK199712.dat", "2\r\n" + Line("1997/12/31", 4, "22:00:00", 1) +
                                           Line("1997/12/31", 4, "23:00:00", 3)},
                      {"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
                     "1997/12/31 23:00:00"},
        // Moments no run of this directory had: nothing recorded, no log made for them.
        RecoveryCase{"year_one",
                     {{"HK199802.dat", "1\r\n" + kMorning},
                      {AliveNote::kFileName, NoteOf("0001/01/01 00:00:00", "0001/01/01 00:00:00")}},
                     {{"HK199802.dat", "2\r\n" + kMorning + kStartNow}},
                     "記録がないため"},
        RecoveryCase{"month_with_a_log_without_that_start",
                     {{"HK199001.dat", "1\r\n" + Line("1990/01/01", 2, "09:00:00", 2)},
                      {AliveNote::kFileName, NoteOf("1990/01/01 00:00:00", "1990/01/01 00:05:00")}},
                     {{"HK199001.dat", "1\r\n" + Line("1990/01/01", 2, "09:00:00", 2)},
                      {"HK199802.dat", "1\r\n" + kStartNow}},
                     "記録がないため"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, NoteWhoseRunIsNotInTheLogsLeavesNoLogBehind) {
  // Either form of the note, moments no run had, and moments after the clock.
  for (const std::string& note :
       {NoteOf("1990/01/01 00:00:00", "1990/01/01 00:00:00"), std::string("1990/01/01 00:00:00\n"),
        std::string("0001/01/01 00:00:00\n"), std::string("2099/12/31 23:59:59\n"),
        NoteOf("1998/02/03 18:00:00", "2099/12/31 23:59:59")}) {
    SCOPED_TRACE(note);
    WriteBytes(dir / "HK199802.dat", "1\r\n" + Line("1998/02/03", 3, "18:00:00", 1));
    WriteBytes(dir / AliveNote::kFileName, note);
    MainModule run(dir.path(), clock, fs);
    ASSERT_TRUE(run.BeginRun().started);
    EXPECT_EQ(test::ListDir(dir.path()), std::string(AliveNote::kFileName) + "\nHK199802.dat\n");
  }
}

TEST_F(RunTest, NoteOfAPeriodWhoseLogCannotBeReadIsKeptUntilItsEndIsRecorded) {
  const std::string january = "1\r\n" + Line("1998/01/31", 7, "22:00:00", 1);
  const std::string keptName = AliveNote::kKeptFileName;
  for (const std::string& note : {NoteOf("1998/01/31 22:00:00", "1998/01/31 23:55:00"),
                                  std::string("1998/01/31 23:55:00\n")}) {
    SCOPED_TRACE(note);
    notices.clear();
    std::filesystem::remove(dir / "HK199802.dat");
    std::filesystem::create_directory(dir / "HK199801.dat");  // January's log cannot be read
    WriteBytes(dir / AliveNote::kFileName, note);
    clock.Set({1998, 2, 3, 18, 3, 40});
    {
      MainModule first(dir.path(), clock, fs);
      first.setNoticeSink([this](const std::string& m) { notices.push_back(m); });
      const MainModule::RunStart run = first.BeginRun();
      EXPECT_FALSE(run.recovered);
      EXPECT_NE(run.recovered.message().find("HK199801.dat"), std::string::npos)
          << run.recovered.message();
      // The START is not held back, and its note does not take the old one's place.
      EXPECT_TRUE(run.started);
      EXPECT_EQ(Note(), kNoteNow);
      EXPECT_EQ(ReadBytes(dir / keptName), note);
      ASSERT_FALSE(notices.empty());
      EXPECT_NE(notices.back().find(keptName + " に残しました"), std::string::npos)
          << notices.back();
      clock.Set({1998, 2, 3, 19, 0, 0});
      ASSERT_TRUE(first.RecordUsageEvent(kEnd));
    }
    // Still unreadable at the next start: the note stays kept, once.
    clock.Set({1998, 2, 3, 20, 0, 0});
    {
      MainModule second(dir.path(), clock, fs);
      second.setNoticeSink([this](const std::string& m) { notices.push_back(m); });
      EXPECT_TRUE(second.BeginRun().started);
      EXPECT_EQ(ReadBytes(dir / keptName), note);
      EXPECT_NE(notices.back().find("に残し、次の起動で記録します"), std::string::npos)
          << notices.back();
      ASSERT_TRUE(second.RecordUsageEvent(kEnd));
    }
    // Readable again: the period gets its END, and the kept note goes.
    std::filesystem::remove(dir / "HK199801.dat");
    WriteBytes(dir / "HK199801.dat", january);
    clock.Set({1998, 2, 3, 21, 0, 0});
    {
      MainModule third(dir.path(), clock, fs);
      third.setNoticeSink([this](const std::string& m) { notices.push_back(m); });
      const MainModule::RunStart run = third.BeginRun();
      EXPECT_TRUE(run.recovered) << run.recovered.message();
      EXPECT_TRUE(run.started);
      ASSERT_TRUE(third.RecordUsageEvent(kEnd));
    }
    EXPECT_EQ(ReadBytes(dir / "HK199801.dat"), "2\r\n" + Line("1998/01/31", 7, "22:00:00", 1) +
                                                   Line("1998/01/31", 7, "23:55:00", 3));
    EXPECT_EQ(test::ListDir(dir.path()), "HK199801.dat\nHK199802.dat\n");
    std::filesystem::remove(dir / "HK199801.dat");
  }
}

TEST_F(RunTest, PeriodWhoseLogCannotBeReadIsReportedAndTheStartGoesOn) {
  std::filesystem::create_directory(dir / "HK199801.dat");
  WriteBytes(dir / AliveNote::kFileName, NoteOf("1998/01/31 22:00:00", "1998/01/31 23:55:00"));
  const MainModule::RunStart run = module.BeginRun();
  EXPECT_FALSE(run.recovered);
  EXPECT_NE(run.recovered.message().find("HK199801.dat"), std::string::npos)
      << run.recovered.message();
  EXPECT_TRUE(run.started);
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n" + kStartNow);
}

TEST_F(RunTest, DirectoryInThePlaceOfTheNoteIsRemovedWhenItCanBe) {
  std::filesystem::create_directory(dir / AliveNote::kFileName);
  const MainModule::RunStart run = module.BeginRun();
  EXPECT_TRUE(run.recovered);
  EXPECT_TRUE(run.started);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("フォルダです（プログラムのファイルではないため削除しました）"),
            std::string::npos)
      << notices[0];
  EXPECT_EQ(Note(), kNoteNow);
}

TEST_F(RunTest, NoteThatCannotBeWrittenIsToldOnce) {
  // A directory that holds a file is never removed with what it holds.
  std::filesystem::create_directory(dir / AliveNote::kFileName);
  WriteBytes(dir / AliveNote::kFileName / "keep", "x");
  const MainModule::RunStart run = module.BeginRun();
  EXPECT_TRUE(run.recovered);
  EXPECT_TRUE(run.started);
  ASSERT_GE(notices.size(), 3u);
  EXPECT_NE(notices[0].find("削除できません"), std::string::npos) << notices[0];
  EXPECT_NE(notices.back().find("書き込めません"), std::string::npos) << notices.back();
  const std::size_t told = notices.size();
  module.TouchAliveNote();
  module.TouchAliveNote();
  // What stands in the note's place is told at each attempt; the failure to write once.
  for (std::size_t i = told; i < notices.size(); ++i)
    EXPECT_EQ(notices[i].find("書き込めません"), std::string::npos) << notices[i];
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName / "keep"), "x");
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n" + kStartNow);
}

TEST_F(RunTest, NoteFollowsTheRunFromStartToCleanEnd) {
  // Before a run begins, records leave no note (the harnesses and the report record so).
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  EXPECT_EQ(Note(), "(none)");
  ASSERT_TRUE(module.BeginRun().started);
  EXPECT_EQ(Note(), kNoteNow);
  clock.Set({1998, 2, 3, 18, 8, 40});
  module.TouchAliveNote();
  EXPECT_EQ(Note(), "1998/02/03 18:03:40 1998/02/03 18:08:40\n");
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(Note(), "(none)");
  // No period is open: the timer writes nothing.
  module.TouchAliveNote();
  EXPECT_EQ(Note(), "(none)");
  EXPECT_EQ(test::ListDir(dir.path()), "HK199802.dat\n");
}

using RunWithFaults = test::ModuleTest<test::FaultyFileSystem>;

// A note that cannot be written is told once while it keeps failing, and told again when
// it fails once more after it could be written in between.
TEST_F(RunWithFaults, NoteFailureIsToldAgainAfterASuccess) {
  std::vector<std::string> notices;
  module.setNoticeSink([&notices](const std::string& m) { notices.push_back(m); });
  ASSERT_TRUE(module.BeginRun().started);
  ASSERT_TRUE(notices.empty()) << notices.front();
  const auto failures = [&notices] {
    return std::count_if(notices.begin(), notices.end(), [](const std::string& m) {
      return m.find("稼働メモを書き込めません") != std::string::npos;
    });
  };
  fs.failCreate = true;
  module.TouchAliveNote();
  module.TouchAliveNote();
  EXPECT_EQ(failures(), 1);
  fs.failCreate = false;
  clock.Set({1998, 2, 3, 18, 8, 40});
  module.TouchAliveNote();
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), "1998/02/03 18:03:40 1998/02/03 18:08:40\n");
  EXPECT_EQ(failures(), 1);
  fs.failCreate = true;
  module.TouchAliveNote();
  module.TouchAliveNote();
  EXPECT_EQ(failures(), 2);
}

TEST_F(RunWithFaults, EndThatCannotBeSavedKeepsTheNoteAndTheNoteIsNeverFlushed) {
  ASSERT_TRUE(module.BeginRun().started);
  // Flushing fails from here on: the log cannot be rewritten, the note can.
  fs.failSync = true;
  fs.failSyncDirectory = true;
  clock.Set({1998, 2, 3, 19, 0, 0});
  module.TouchAliveNote();
  const std::string note = "1998/02/03 18:03:40 1998/02/03 19:00:00\n";
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), note);
  EXPECT_FALSE(module.RecordUsageEvent(kEnd));
  // The next start can still end this run.
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), note);
}

TEST_F(RunWithFaults, NoteOfAPeriodIsInPlaceBeforeItsStart) {
  // A kill between any two renames leaves no START without the note of its period.
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set({1998, 2, 3, 19, 0, 0});
  ASSERT_TRUE(module.OnSuspend());
  clock.Set({1998, 2, 3, 20, 0, 0});
  ASSERT_TRUE(module.OnResume());
  EXPECT_EQ(fs.renamedNames,
            (std::vector<std::string>{".hakarin-alive", "HK199802.dat", "HK199802.dat",
                                      ".hakarin-alive", "HK199802.dat"}));
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), "1998/02/03 20:00:00 1998/02/03 20:00:00\n");
}

TEST_F(RunWithFaults, StartNotSavedTakesItsNoteAwayUnlessTheLogHoldsIt) {
  fs.failRenameNamed = "HK199802.dat";
  EXPECT_FALSE(module.BeginRun().started);
  EXPECT_FALSE(std::filesystem::exists(dir / AliveNote::kFileName));
  // Renamed into place, but the directory's flush failed: the START may well be on the
  // disk, and its note stays to end it.
  fs.failRenameNamed.clear();
  fs.failSyncDirectory = true;
  MainModule next(dir.path(), clock, fs);
  EXPECT_FALSE(next.BeginRun().started);
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n" + kStartNow);
  EXPECT_EQ(ReadBytes(dir / AliveNote::kFileName), kNoteNow);
}

// A log of `n` record lines, each a damaged one of one letter.
std::string LogOfLines(std::int64_t n) {
  std::string bytes = std::to_string(n) + "\r\n";
  for (std::int64_t i = 0; i < n; ++i)
    bytes += "x\r\n";
  return bytes;
}

// A log of `size` bytes in long damaged lines, written back as they are: the bytes run out
// before the lines.
std::string LogOfBytes(std::int64_t size) {
  std::string text = "64\r\n";
  const std::string line(std::size_t{1} << 20, 'x');
  while (static_cast<std::int64_t>(text.size() + line.size()) + 2 <= size)
    text += line + "\r\n";
  return text + std::string(static_cast<std::size_t>(size) - text.size() - 2, 'x') + "\r\n";
}

TEST_F(RunWithFaults, StartThatLeavesNoRoomForItsEndIsRefused) {
  // At the reader's limits a START is refused unless its END fits after it in the same
  // log: a START that no record can follow opens a period nothing ever ends.
  const std::string end = Line("1998/02/03", 3, "18:03:40", 2);
  const auto record = static_cast<std::int64_t>(end.size());
  const auto maxBytes = static_cast<std::int64_t>(kMaxReadBytes);
  struct Case {
    const char* name;
    std::string (*make)(std::int64_t);
    std::int64_t full;   // START would fit, its END after it would not: an END alone
                         // takes the log to exactly the reader's limit
    std::int64_t roomy;  // one record's worth less: START and its END fit
  };
  const Case cases[] = {
      {"lines", LogOfLines, LogFile::kMaxLines - 2, LogFile::kMaxLines - 3},
      {"bytes", LogOfBytes, maxBytes - record, maxBytes - 2 * record - 1},
  };
  const std::filesystem::path log = dir / "HK199802.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string full = c.make(c.full);
    WriteBytes(log, full);
    const int renames = fs.renames;
    const Status refused = module.RecordUsageEvent(kStart);
    EXPECT_FALSE(refused);
    // The message of any record refused at the limits.
    EXPECT_NE(refused.message().find("HK199802.dat がこれ以上大きくなると"), std::string::npos)
        << refused.message();
    EXPECT_EQ(fs.renames, renames);
    EXPECT_EQ(ReadBytes(log), full);
    // An END needs no room after it, and a log of exactly the limit is still written.
    EXPECT_TRUE(module.RecordUsageEvent(kEnd));
    EXPECT_EQ(ReadBytes(log).substr(full.size()), end);

    WriteBytes(log, c.make(c.roomy));
    ASSERT_TRUE(module.RecordUsageEvent(kStart));
    ASSERT_TRUE(module.RecordUsageEvent(kEnd));
    const std::string after = ReadBytes(log);
    EXPECT_EQ(after.substr(after.size() - end.size()), end);
  }
}

struct SleepCase {
  const char* name;
  bool sleepRecords;
  std::vector<const char*> events;  // "suspend", "resume", "end"
  std::vector<int> kinds;           // of the log after BeginRun's START and the events
  bool noteAfter;
};

class SleepTable : public RunTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepTable, EndBeforeSleepAndStartAfterIt) {
  const SleepCase& c = GetParam();
  module.setSleepRecords(c.sleepRecords);
  ASSERT_TRUE(module.BeginRun().started);
  int minute = 10;
  for (const std::string event : c.events) {
    clock.Set({1998, 2, 3, 19, minute++, 0});
    if (event == "suspend") {
      ASSERT_TRUE(module.OnSuspend());
      // On the disk, and the note gone, before the system may sleep.
      EXPECT_EQ(Note(), c.sleepRecords ? "(none)" : kNoteNow);
    } else if (event == "resume") {
      ASSERT_TRUE(module.OnResume());
    } else {
      ASSERT_TRUE(module.RecordUsageEvent(kEnd));
    }
  }
  std::vector<int> kinds;
  const MainModule::MonthLoad month = module.LoadMonthForReport("199802");
  for (std::int64_t i = 1; i <= month.log.FilledSlots(); ++i)
    kinds.push_back(month.log.Slot(i).kind);
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(Note() != "(none)", c.noteAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SleepTable,
    ::testing::Values(
        SleepCase{"sleep_and_wake", true, {"suspend", "resume"}, {1, 2, 1}, true},
        SleepCase{
            "two_nights", true, {"suspend", "resume", "suspend", "resume"}, {1, 2, 1, 2, 1}, true},
        SleepCase{"switched_off", false, {"suspend", "resume"}, {1}, true},
        SleepCase{
            "asleep_twice_ends_once", true, {"suspend", "suspend", "resume"}, {1, 2, 1}, true},
        SleepCase{"wake_without_sleep_starts_nothing", true, {"resume"}, {1}, true},
        // The program ended while asleep, or before the wake was told: no START after.
        SleepCase{"end_before_the_wake", true, {"suspend", "end", "resume"}, {1, 2, 2}, false},
        SleepCase{"sleep_after_the_end", true, {"end", "suspend", "resume"}, {1, 2}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, SleepIsRecordedOnlyWhenTheCommandLineAndTheSettingsBothAllowIt) {
  struct Case {
    bool commandLine;
    bool settings;
  };
  int minute = 10;
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    module.setSleepRecords(c.commandLine);
    module.UseProgramSettings({.awayAfterMinutes = 0, .sleepRecords = c.settings});
    ASSERT_TRUE(module.BeginRun().started);
    const std::int64_t before = Records();
    clock.Set({1998, 2, 3, 19, minute++, 0});
    ASSERT_TRUE(module.OnSuspend());
    clock.Set({1998, 2, 3, 19, minute++, 0});
    ASSERT_TRUE(module.OnResume());
    const std::int64_t added = Records() - before;
    EXPECT_EQ(added, c.commandLine && c.settings ? 2 : 0) << c.commandLine << " " << c.settings;
    ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  }
}

}  // namespace
}  // namespace hakarin
