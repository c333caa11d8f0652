// hakarin.ini: what each text reads as, what a rewrite keeps, and the file's guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_settings.h"
#include "platform/os.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ListDir;
using test::ReadBytes;
using test::WriteBytes;

// These tests pin down how the settings text is parsed, how it is rewritten, and how the file on
// disk is loaded and saved. Two tables of named cases drive Parse and Rewrite on plain strings,
// and each rewritten text is parsed again to show that the values survive. The fixture tests then
// run Load and Save in a temporary directory through a file system that can be told to fail. They
// compare the bytes of the file and the directory listing afterwards, so a changed file or a
// leftover beside it shows up. The default-constructed settings are the expected result wherever a
// value is absent or does not read.
constexpr ProgramSettings kDefaults{};

// A case's values are mostly given by position, the minutes first and then the sleep flag, so
// reordering the fields of ProgramSettings would change what the cases mean. Fields left out keep
// their defaults.
struct ReadCase {
  const char* name;
  std::string text;
  ProgramSettings values;
  // The names of the values told as not reading, in order.
  std::vector<std::string> told;
};

class ProgramSettingsRead : public ::testing::TestWithParam<ReadCase> {};

// The problems must come in the order of the told names, one for each entry. A name that fails on
// several lines is therefore listed once per line.
TEST_P(ProgramSettingsRead, GivesTheValuesAndTellsWhatDoesNotRead) {
  const ReadCase& c = GetParam();
  std::vector<std::string> problems;
  EXPECT_EQ(ProgramSettingsFile::Parse(c.text, &problems), c.values);
  // This has to stop the test when the counts differ, because the loop below uses one index for
  // both lists.
  ASSERT_EQ(problems.size(), c.told.size());
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_NE(problems[i].find("hakarin.ini"), std::string::npos) << problems[i];
    EXPECT_NE(problems[i].find(c.told[i]), std::string::npos) << problems[i];
  }
}

// In work_days each digit d sets bit d and the order of the digits does not matter: 61234 sets
// bits 6, 1, 2, 3 and 4, giving 0b1011110. A later line for the same name wins even when it is
// bad, so 30 followed by x gives the default, not 30. The byte order mark is a literal of its own
// because a hex escape takes in every hex digit after it, and the "a" of away_after_minutes is
// one. Case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramSettingsRead,
    ::testing::Values(
        ReadCase{"empty", "", kDefaults, {}},
        ReadCase{"both_crlf", "away_after_minutes=30\r\nsleep_records=0\r\n", {30, false}, {}},
        ReadCase{"both_lf", "away_after_minutes=30\nsleep_records=0\n", {30, false}, {}},
        ReadCase{"both_cr_alone", "away_after_minutes=5\rsleep_records=0\r", {5, false}, {}},
        ReadCase{"line_ends_mixed",
                 "sleep_records=0\r\raway_after_minutes=7\n\r\nx=1\r",
                 {7, false},
                 {}},
        ReadCase{"no_last_line_end", "sleep_records=0\r\naway_after_minutes=1", {1, false}, {}},
        ReadCase{"blanks_around", " away_after_minutes =\t45 \r\n", {45, true}, {}},
        ReadCase{"byte_order_mark",
                 "\xEF\xBB\xBF"
                 "away_after_minutes=60\r\n",
                 {60, true},
                 {}},
        ReadCase{"limits", "away_after_minutes=1440\r\nsleep_records=1\r\n", {1440, true}, {}},
        ReadCase{"leading_zeros", "away_after_minutes=0007\r\n", {7, true}, {}},
        ReadCase{"zero_is_off", "away_after_minutes=0\r\n", {0, true}, {}},
        ReadCase{"last_of_two_counts",
                 "away_after_minutes=5\r\naway_after_minutes=9\r\n",
                 {9, true},
                 {}},
        ReadCase{"unknown_and_other_lines",
                 "# mine\r\ncolour=red\r\n\r\nsleep_records=0\r\n",
                 {0, false},
                 {}},
        ReadCase{
            "names_are_exact", "Away_After_Minutes=30\r\nsleep_records_x=0\r\n", kDefaults, {}},
        ReadCase{"too_large", "away_after_minutes=1441\r\n", kDefaults, {"away_after_minutes"}},
        ReadCase{"negative", "away_after_minutes=-5\r\n", kDefaults, {"away_after_minutes"}},
        ReadCase{"fraction", "away_after_minutes=1.5\r\n", kDefaults, {"away_after_minutes"}},
        ReadCase{"empty_value", "away_after_minutes=\r\n", kDefaults, {"away_after_minutes"}},
        ReadCase{
            "full_width_digits", "away_after_minutes=３０\r\n", kDefaults, {"away_after_minutes"}},
        ReadCase{"huge",
                 "away_after_minutes=99999999999999999999\r\n",
                 kDefaults,
                 {"away_after_minutes"}},
        ReadCase{"sleep_two", "sleep_records=2\r\n", kDefaults, {"sleep_records"}},
        ReadCase{"sleep_word", "sleep_records=off\r\n", kDefaults, {"sleep_records"}},
        ReadCase{"bad_later_gives_default",
                 "away_after_minutes=30\r\naway_after_minutes=x\r\n",
                 kDefaults,
                 {"away_after_minutes"}},
        ReadCase{"each_bad_told",
                 "away_after_minutes=x\r\nsleep_records=y\r\n",
                 kDefaults,
                 {"away_after_minutes", "sleep_records"}},
        ReadCase{"one_bad_other_kept",
                 "away_after_minutes=x\r\nsleep_records=0\r\n",
                 {0, false},
                 {"away_after_minutes"}},
        // The target and the working days (1 = Monday ... 7 = Sunday).
        ReadCase{"target_and_days",
                 "target_minutes=480\r\nwork_days=61234\r\n",
                 {.targetMinutes = 480, .workDays = 0b1011110},
                 {}},
        ReadCase{"target_limits_days_all",
                 "target_minutes=1440\nwork_days=7654321\n",
                 {.targetMinutes = 1440, .workDays = 0b11111110},
                 {}},
        ReadCase{"target_bad_values",
                 "target_minutes=1441\r\nwork_days=1234\r\n",
                 {.workDays = 0b0011110},
                 {"target_minutes"}},
        ReadCase{
            "work_days_that_do_not_read",
            "target_minutes=8:00\r\nwork_days=\r\nwork_days=0\r\nwork_days=118\r\n"
            "work_days=12 3\r\nwork_days=１２\r\n",
            kDefaults,
            {"target_minutes", "work_days", "work_days", "work_days", "work_days", "work_days"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RewriteCase {
  const char* name;
  std::string old;
  ProgramSettings values;
  std::string written;
};

class ProgramSettingsRewrite : public ::testing::TestWithParam<RewriteCase> {};

// The exact text is checked first, then a round trip. The second check also covers lines that
// Rewrite leaves out: a file without the target's lines must read back as the default target and
// days.
TEST_P(ProgramSettingsRewrite, KeepsEveryOtherLineAndWritesCrLf) {
  const RewriteCase& c = GetParam();
  const std::string written = ProgramSettingsFile::Rewrite(c.old, c.values);
  EXPECT_EQ(written, c.written);
  // Parse takes a null list when the caller does not want the problems.
  EXPECT_EQ(ProgramSettingsFile::Parse(written, nullptr), c.values);
}

// Names already present are rewritten where they stand, and missing ones follow at the end in a
// fixed order: away_after_minutes, sleep_records, target_minutes, work_days. The days are written
// in ascending order from the bits, so 0b1111110, with bits 1 to 6 set, becomes 123456. An old
// last line without a line end gains CR LF, which keeps an added line from running into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramSettingsRewrite,
    ::testing::Values(
        RewriteCase{"new_file", "", {0, true}, "away_after_minutes=0\r\nsleep_records=1\r\n"},
        RewriteCase{"in_place_lf_becomes_crlf",
                    "sleep_records=1\nx=y\naway_after_minutes=5\n",
                    {30, false},
                    "sleep_records=0\r\nx=y\r\naway_after_minutes=30\r\n"},
        // Each line once, in place: not the old text kept whole with new lines after it.
        RewriteCase{"in_place_cr_alone_becomes_crlf",
                    "x=y\raway_after_minutes=5\rsleep_records=1\r",
                    {30, false},
                    "x=y\r\naway_after_minutes=30\r\nsleep_records=0\r\n"},
        RewriteCase{"unknown_kept_missing_added",
                    "# note\r\n\r\ncolour = red \r\n",
                    {10, true},
                    "# note\r\n\r\ncolour = red \r\naway_after_minutes=10\r\nsleep_records=1\r\n"},
        RewriteCase{"bad_value_replaced",
                    "away_after_minutes=abc\r\nsleep_records=1",
                    {15, true},
                    "away_after_minutes=15\r\nsleep_records=1\r\n"},
        RewriteCase{"every_copy_of_a_name",
                    "away_after_minutes=1\r\naway_after_minutes=2\r\n",
                    {3, true},
                    "away_after_minutes=3\r\naway_after_minutes=3\r\nsleep_records=1\r\n"},
        RewriteCase{"byte_order_mark_kept",
                    "\xEF\xBB\xBF"
                    "sleep_records=1\r\n",
                    {0, false},
                    "\xEF\xBB\xBF"
                    "sleep_records=0\r\naway_after_minutes=0\r\n"},
        // No target: a file without the target's lines gets none; a set target adds both.
        RewriteCase{"target_added_when_set",
                    "away_after_minutes=0\r\nsleep_records=1\r\n",
                    {.targetMinutes = 450},
                    "away_after_minutes=0\r\nsleep_records=1\r\ntarget_minutes=450\r\n"
                    "work_days=12345\r\n"},
        RewriteCase{"work_days_alone_adds_both",
                    "",
                    {.workDays = 0b1111110},
                    "away_after_minutes=0\r\nsleep_records=1\r\ntarget_minutes=0\r\n"
                    "work_days=123456\r\n"},
        RewriteCase{"target_turned_off_stays_written",
                    "work_days=6\ntarget_minutes=480\n",
                    {},
                    "work_days=12345\r\ntarget_minutes=0\r\naway_after_minutes=0\r\n"
                    "sleep_records=1\r\n"},
        RewriteCase{"bytes_outside_utf8_kept",
                    "name=\xFF\xFE\r\n",
                    {0, true},
                    "name=\xFF\xFE\r\naway_after_minutes=0\r\nsleep_records=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class ProgramSettingsFileTest : public ::testing::Test {
 protected:
  // The name is spelled out here because ProgramSettingsFile is given only the directory and picks
  // the file name itself.
  std::filesystem::path ini() const { return dir / "hakarin.ini"; }

  // Members are initialised in the order they are declared, so dir and fs must stay above file,
  // which is built from both. Each test gets a new fixture and with it an empty directory.
  test::TempDir dir;
  // Tests switch faults on after file has been built, so Save has to work through this very object
  // for them to take effect.
  test::FaultyFileSystem fs;
  ProgramSettingsFile file{fs, dir.path()};
};

TEST_F(ProgramSettingsFileTest, MissingFileGivesDefaultsAndIsNotMade) {
  const ProgramSettingsFile::Loaded loaded = file.Load();
  EXPECT_EQ(loaded.values, kDefaults);
  // The outcome is what tells a missing file from one that holds only defaults; absence by itself
  // is not reported as a problem.
  EXPECT_EQ(loaded.outcome, ReadOutcome::kNotFound);
  EXPECT_TRUE(loaded.problems.empty());
  EXPECT_EQ(ListDir(dir.path()), "");
}

TEST_F(ProgramSettingsFileTest, BadValueIsToldAndTheFileStays) {
  const std::string bytes = "away_after_minutes=lunch\r\n";
  WriteBytes(ini(), bytes);
  const ProgramSettingsFile::Loaded loaded = file.Load();
  EXPECT_EQ(loaded.values, kDefaults);
  ASSERT_EQ(loaded.problems.size(), 1u);
  // The message must quote the text that did not read, not just the name of the setting.
  EXPECT_NE(loaded.problems[0].find("lunch"), std::string::npos);
  // Loading never repairs the file: the bad line stays for the user to correct.
  EXPECT_EQ(ReadBytes(ini()), bytes);
  EXPECT_EQ(ListDir(dir.path()), "hakarin.ini\n");
}

TEST_F(ProgramSettingsFileTest, SaveMakesTheFileThenKeepsWhatOthersWroteSince) {
  ASSERT_TRUE(file.Save({20, false}));
  EXPECT_EQ(ReadBytes(ini()), "away_after_minutes=20\r\nsleep_records=0\r\n");
  // Lines added by hand after the last save are still there after the next one.
  WriteBytes(ini(), ReadBytes(ini()) + "theme=dark\n");
  // Save has to read the file again at this point. Writing from what it knew after the first save
  // would lose the theme line, whose lone LF also becomes CR LF here.
  ASSERT_TRUE(file.Save({0, true}));
  EXPECT_EQ(ReadBytes(ini()), "away_after_minutes=0\r\nsleep_records=1\r\ntheme=dark\r\n");
  // These values equal the defaults, target and days included, because neither save wrote lines
  // for those two.
  EXPECT_EQ(file.Load().values, kDefaults);
  EXPECT_EQ(ListDir(dir.path()), "hakarin.ini\n");
}

TEST_F(ProgramSettingsFileTest, FailedSaveLeavesTheOldFileAndNoNewOne) {
  const std::string bytes = "away_after_minutes=30\r\nmine=1\r\n";
  // Each pointer to member selects one fault switch, so the same checks run for a failure at
  // creating, syncing, renaming and closing the new file.
  for (bool test::FaultyFileSystem::*fault :
       {&test::FaultyFileSystem::failCreate, &test::FaultyFileSystem::failSync,
        &test::FaultyFileSystem::failRename, &test::FaultyFileSystem::failClose}) {
    // The old content is put back each round, so damage done by one fault cannot spill into the
    // checks for the next.
    WriteBytes(ini(), bytes);
    fs.*fault = true;
    EXPECT_FALSE(file.Save({5, false}));
    // Without this reset the next round would run with two faults on and no longer show which step
    // was at fault.
    fs.*fault = false;
    EXPECT_EQ(ReadBytes(ini()), bytes);
    // The listing shows that the half-made new file was removed as well.
    EXPECT_EQ(ListDir(dir.path()), "hakarin.ini\n");
  }
}

TEST_F(ProgramSettingsFileTest, FileWithNulBytesIsToldAndNeverReplaced) {
  // Saved as UTF-16 by an editor: every other byte is NUL.
  static constexpr char kUtf16[] = "a\0w\0a\0y\0=\0\x35\0\r\0\n\0";
  // The length is passed explicitly because a string built from the bare pointer would end at the
  // first NUL, after "a". The array has 17 bytes, and taking off the terminator the compiler adds
  // leaves 16, the last of them the NUL that belongs to the line feed. The digit 5 is written as
  // \x35 since \0 followed by 5 would be read as one octal escape.
  const std::string bytes(kUtf16, sizeof kUtf16 - 1);
  WriteBytes(ini(), bytes);
  const ProgramSettingsFile::Loaded loaded = file.Load();
  EXPECT_EQ(loaded.values, kDefaults);
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_NE(loaded.problems[0].find("hakarin.ini"), std::string::npos);
  EXPECT_NE(loaded.problems[0].find("テキストではありません"), std::string::npos);
  // The values to save are valid, so the refusal comes from the old content alone. Rewriting such
  // a file as lines of text would spoil what the user has in it.
  const Status saved = file.Save({30, true});
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.message().find("置き換えません"), std::string::npos) << saved.message();
  EXPECT_EQ(ReadBytes(ini()), bytes);
  EXPECT_EQ(ListDir(dir.path()), "hakarin.ini\n");
}

TEST_F(ProgramSettingsFileTest, UnreadableFileIsToldAndNeverReplaced) {
  // A directory in the file's place cannot be read on every system.
  std::filesystem::create_directory(ini());
  const ProgramSettingsFile::Loaded loaded = file.Load();
  // The values are the same defaults a missing file gives, so only the outcome and the problem
  // tell the caller that something is there.
  EXPECT_EQ(loaded.outcome, ReadOutcome::kUnreadable);
  EXPECT_EQ(loaded.values, kDefaults);
  ASSERT_EQ(loaded.problems.size(), 1u);
  EXPECT_NE(loaded.problems[0].find("hakarin.ini"), std::string::npos);
  // Save must not treat an unreadable file as a missing one, or it would start a new file in its
  // place.
  const Status saved = file.Save({30, true});
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.message().find("hakarin.ini"), std::string::npos);
  // The listing below shows only names and would look the same if a regular file had taken the
  // directory's place, so the type is checked too.
  EXPECT_TRUE(std::filesystem::is_directory(ini()));
  EXPECT_EQ(ListDir(dir.path()), "hakarin.ini\n");
}

}  // namespace
}  // namespace hakarin
