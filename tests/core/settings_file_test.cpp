// The settings file: reading rules, the load-or-create step and the bytes written.
#include <gtest/gtest.h>

#include <optional>

#include "tests/core/module_fixture.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Fixture for the tests below: module works in the fixture's own directory, and ini() names the
// settings file there, so a test can plant or inspect the bytes that the module reads and writes.
class SettingsFileTest : public test::CoreTest {
 protected:
  std::filesystem::path ini() const { return dir / "HK.ini"; }
};

// One file content and the values a load must give. A before equal to Settings{} means no earlier
// load is made.
struct ReadCase {
  const char* name;
  std::string bytes;
  Settings before;
  Settings after;
};

class SettingsReadTable : public SettingsFileTest,
                          public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTable, LoadOrCreateReadsAndLeavesTheFileAlone) {
  const ReadCase& c = GetParam();
  // The values before: none at the first load, else those an earlier load read.
  if (!(c.before == Settings{})) {
    // Loading this line first makes c.before the module's previous values, which the second load
    // falls back on for fields the file does not supply.
    WriteBytes(ini(), SettingsFile::FormatLine(c.before));
    ASSERT_EQ(module.LoadOrCreateSettings().values, c.before);
  }
  WriteBytes(ini(), c.bytes);
  const SettingsFile::Loaded loaded = module.LoadOrCreateSettings();
  EXPECT_TRUE(loaded.status);
  EXPECT_EQ(loaded.outcome, ReadOutcome::kOk);
  EXPECT_EQ(loaded.values, c.after);
  // Even a short or malformed file must keep its bytes; only a missing one is created.
  EXPECT_EQ(ReadBytes(ini()), c.bytes);
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
}

const Settings kZero{};
const Settings kPrev{45, 3, 2, 1};

// A missing field keeps its previous value, while an empty or non-numeric one reads as 0. A number
// outside -32768 to 32767 ends the read: "20,40000,3,2" over 45,3,2,1 gives 20,3,2,1, so the later
// 3 and 2 are not taken. Reading goes on to the next line only while values are lacking:
// "\r\n2,3,1" gives 0 for the empty line, then 2, 3, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReadTable,
    ::testing::Values(
        ReadCase{"plain", "30,2,3,2\r\n", kZero, {30, 2, 3, 2}},
        ReadCase{"values_outside_their_sets", "5,0,7,9\r\n", kZero, {5, 0, 7, 9}},
        ReadCase{"empty_file_first_load", "", kZero, kZero},
        ReadCase{"empty_file_keeps_previous", "", kPrev, kPrev},
        ReadCase{"cut_short", "30,2\r\n", kPrev, {30, 2, 2, 1}},
        ReadCase{"extra_value_ignored", "30,2,3,2,99\r\n", kZero, {30, 2, 3, 2}},
        ReadCase{"second_line_ignored", "30,2,3,2\r\n1,1,1,1\r\n", kZero, {30, 2, 3, 2}},
        ReadCase{"not_a_number_reads_zero", "abc,2,3,2\r\n", kPrev, {0, 2, 3, 2}},
        ReadCase{"out_of_range_changes_nothing", "70000,2,3,2\r\n", kPrev, kPrev},
        ReadCase{"out_of_range_later_keeps_earlier", "20,40000,3,2\r\n", kPrev, {20, 3, 2, 1}},
        ReadCase{"negative_values", "-5,-1,1,1\r\n", kZero, {-5, -1, 1, 1}},
        ReadCase{"blanks_before_values", "  30, 2,\t3, 2\r\n", kZero, {30, 2, 3, 2}},
        ReadCase{"no_line_end", "30,2,3,2", kZero, {30, 2, 3, 2}},
        ReadCase{"empty_values", ",,,\r\n", kPrev, {0, 0, 0, 0}},
        ReadCase{"empty_line_then_values", "\r\n2,3,1\r\n", kPrev, {0, 2, 3, 1}},
        ReadCase{"limits", "32767,-32768,1,2\r\n", kZero, {32767, -32768, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, FirstRunWritesTheTenByteDefaults) {
  const SettingsFile::Loaded loaded = module.LoadOrCreateSettings();
  EXPECT_TRUE(loaded.status);
  // The outcome tells what the read found, so it stays kNotFound although creating the file
  // succeeded and status is true.
  EXPECT_EQ(loaded.outcome, ReadOutcome::kNotFound);
  EXPECT_EQ(loaded.values, (Settings{15, 1, 1, 1}));
  EXPECT_EQ(ReadBytes(ini()), "\x31\x35\x2C\x31\x2C\x31\x2C\x31\x0D\x0A");
}

TEST_F(SettingsFileTest, SavedLinesAreExact) {
  struct Case {
    Settings s;
    const char* line;
  };
  for (const Case& c : {Case{{5, 2, 3, 1}, "5,2,3,1\r\n"}, Case{{-5, 1, 1, 1}, "-5,1,1,1\r\n"},
                        Case{{32767, -32768, 0, 9}, "32767,-32768,0,9\r\n"}}) {
    ASSERT_TRUE(module.SaveSettings(c.s));
    EXPECT_EQ(ReadBytes(ini()), c.line);
    // A new module has no previous values to fall back on, so a match must come from the file.
    MainModule fresh(dir.path(), clock, fs);
    const SettingsFile::Loaded loaded = fresh.LoadOrCreateSettings();
    ASSERT_TRUE(loaded.status);
    EXPECT_TRUE(loaded.complete);
    EXPECT_EQ(loaded.values, c.s);
  }
}

TEST_F(SettingsFileTest, DefaultsStayInMemoryWhenTheyCannotBeWritten) {
  // The directory does not exist, so the file cannot be created in it.
  MainModule nowhere(dir / "missing", clock, fs);
  const SettingsFile::Loaded loaded = nowhere.LoadOrCreateSettings();
  EXPECT_FALSE(loaded.status);
  EXPECT_FALSE(loaded.status.message().empty());
  // A failed status still comes with usable values.
  EXPECT_EQ(loaded.values, kDefaultSettings);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace hakarin
