// Reading and writing the monthly log: the reading rules, the slots a load makes, and the
// bytes each writer produces.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "tests/core/module_fixture.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Six digits, year then month. Every test that loads a file or appends successfully uses this one
// month.
constexpr const char* kKey = "199802";
// Must stay the name that FileNameForKey gives for kKey. The tests put bytes under this name and
// then read or append by key, so a mismatch would make the log look missing.
constexpr const char* kFileName = "HK199802.dat";

// Works on LogFile directly instead of through the module the base fixture also builds, so the
// tests choose the key and the record themselves and the stopped clock plays no part.
class LogFileTest : public test::CoreTest {
 protected:
  // Writes the bytes as the whole month file and reads them back by key. A failed outcome check is
  // recorded but does not stop the test, because the fatal ASSERT macros cannot be used in a
  // function that returns a value.
  LoadedLog LoadBytes(const std::string& bytes) {
    WriteBytes(dir / kFileName, bytes);
    LogFile::Reading month = logs.Read(kKey);
    EXPECT_EQ(month.outcome, ReadOutcome::kOk);
    // The log is a member of a local, so it would be copied without the explicit move.
    return std::move(month.log);
  }

  // Built from the base fixture's file system and directory, which exist by then because base
  // members are constructed first and destroyed last.
  LogFile logs{fs, dir.path()};
};

struct LoadCase {
  const char* name;
  // The whole file, count line included.
  std::string bytes;
  // The count the log ends up with, which need not match the lines present: a count of 5 over
  // three lines stays 5, and -3 stays -3.
  std::int32_t recordCount;
  // The larger of count + 1 and the number of record lines: count 5 with three lines gives 6,
  // count 1 with three lines gives 3, count -3 with one line gives 1. It is 0 when the file yields
  // neither a count nor a record.
  std::int64_t slotCount;
  std::vector<LogRecord> filled;  // slots 1..filled.size(), in order
};

// Date, weekday, time, kind. Weekdays run from Sunday as 1, so this Tuesday is 3. Kind 1 is a
// start and 2 an end.
const LogRecord kStartRec{"1998/02/03", 3, "08:59:12", 1};
const LogRecord kEndRec{"1998/02/03", 3, "18:03:40", 2};
// 29 bytes with its CR LF. The append cases cut it to 27 to drop just the line end, so a change of
// its length must be carried over there.
const std::string kStartLine = "\"1998/02/03\",3,\"08:59:12\",1\r\n";
const std::string kEndLine = "\"1998/02/03\",3,\"18:03:40\",2\r\n";

// The fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class LogLoadTable : public LogFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LogLoadTable, LoadsFieldsAndSlots) {
  const LoadCase& c = GetParam();
  const LoadedLog log = LoadBytes(c.bytes);
  EXPECT_EQ(log.recordCount, c.recordCount);
  EXPECT_EQ(log.slotCount, c.slotCount);
  // Fatal, so the loop below never compares slots that were not filled. It also tells a line of
  // blanks, which fills a slot with an empty record, from a slot that was never filled; the
  // records alone look the same.
  ASSERT_EQ(log.FilledSlots(), static_cast<std::int64_t>(c.filled.size()));
  for (std::size_t i = 0; i < c.filled.size(); ++i) {
    // Slots are numbered from 1, the expected records from 0.
    EXPECT_EQ(log.Slot(static_cast<std::int64_t>(i) + 1), c.filled[i]) << "slot " << i + 1;
  }
  // Every slot after the filled ones is fresh.
  EXPECT_EQ(log.Slot(log.FilledSlots() + 1), LogRecord{});
}

// Two kinds of bad number are told apart here. Text such as x reads as 0 and the values after it
// are still taken, while a weekday of 40000 ends the line's reading, so the date stays and the
// time and kind keep their defaults. For the count, 2147483648 is one past the 32-bit maximum, yet
// 999999999 would fit and is still replaced by the number of lines. A negative count is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogLoadTable,
    ::testing::Values(
        LoadCase{"two_records", "2\r\n" + kStartLine + kEndLine, 2, 3, {kStartRec, kEndRec}},
        LoadCase{"empty_file", "", 0, 0, {}}, LoadCase{"count_zero_alone", "0\r\n", 0, 1, {}},
        LoadCase{"fewer_lines_than_count",
                 "5\r\n" + kStartLine + kEndLine + kStartLine,
                 5,
                 6,
                 {kStartRec, kEndRec, kStartRec}},
        LoadCase{"one_line_more_than_count",
                 "2\r\n" + kStartLine + kEndLine + kStartLine,
                 2,
                 3,
                 {kStartRec, kEndRec, kStartRec}},
        LoadCase{"two_lines_more_than_count",
                 "1\r\n" + kStartLine + kEndLine + kStartLine,
                 1,
                 3,
                 {kStartRec, kEndRec, kStartRec}},
        LoadCase{"unquoted_line", "1\r\n1998/02/03,3,08:59:12,1\r\n", 1, 2, {kStartRec}},
        LoadCase{"blanks_before_values",
                 "  1\r\n \"1998/02/03\",  3, \"08:59:12\",\t1\r\n",
                 1,
                 2,
                 {kStartRec}},
        LoadCase{"non_numbers_read_as_zero",
                 "1\r\n\"1998/02/03\",x,\"08:59:12\",\r\n",
                 1,
                 2,
                 {{"1998/02/03", 0, "08:59:12", 0}}},
        // A count line that does not read, with record lines after it, is damage: the
        // count becomes the number of record lines, and every record line is kept.
        LoadCase{"count_not_a_number", "abc\r\n" + kStartLine, 1, 2, {kStartRec}},
        LoadCase{"count_out_of_range", "2147483648\r\n" + kStartLine, 1, 2, {kStartRec}},
        LoadCase{"count_far_out_of_range",
                 "99999999999999999999\r\n" + kStartLine + kEndLine,
                 2,
                 3,
                 {kStartRec, kEndRec}},
        LoadCase{"count_beyond_any_real_month", "999999999\r\n" + kStartLine, 1, 2, {kStartRec}},
        LoadCase{"byte_order_mark_before_the_count",
                 "\xEF\xBB\xBF"
                 "2\r\n" +
                     kStartLine + kEndLine,
                 2,
                 3,
                 {kStartRec, kEndRec}},
        // The count line was lost: the first line is a record line.
        LoadCase{"first_line_lost", kStartLine + kEndLine, 2, 3, {kStartRec, kEndRec}},
        LoadCase{"only_line_is_a_record", kStartLine, 1, 2, {kStartRec}},
        LoadCase{"count_unreadable_and_nothing_after_it", "abc\r\n", 0, 0, {}},
        LoadCase{"negative_count_keeps_lines", "-3\r\n" + kStartLine, -3, 1, {kStartRec}},
        LoadCase{"last_line_without_line_end",
                 "1\r\n\"1998/02/03\",3,\"08:59:12\",1",
                 1,
                 2,
                 {kStartRec}},
        // Every line end ends a record: LF, a lone CR, LF CR; empty lines are no records.
        LoadCase{"lone_lf_line_ends",
                 "2\n\"1998/02/03\",3,\"08:59:12\",1\n" + kEndLine,
                 2,
                 3,
                 {kStartRec, kEndRec}},
        LoadCase{"lone_cr_line_ends",
                 "2\r\"1998/02/03\",3,\"08:59:12\",1\r\"1998/02/03\",3,\"18:03:40\",2\r",
                 2,
                 3,
                 {kStartRec, kEndRec}},
        LoadCase{"lf_cr_line_ends",
                 "2\n\r\"1998/02/03\",3,\"08:59:12\",1\n\r\"1998/02/03\",3,\"18:03:40\",2\n\r",
                 2,
                 3,
                 {kStartRec, kEndRec}},
        LoadCase{"empty_lines_anywhere",
                 "\r\n2\r\n\r\n" + kStartLine + "\r\n\r\n" + kEndLine + "\r\n",
                 2,
                 3,
                 {kStartRec, kEndRec}},
        // A damaged line fills its own slot with what it holds and nothing else; the lines
        // around it read as they are.
        LoadCase{"weekday_out_of_range",
                 "3\r\n" + kEndLine + "\"1998/02/04\",40000,\"09:00:00\",1\r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {"1998/02/04", 0, "", 0}, kStartRec}},
        LoadCase{"kind_out_of_range",
                 "3\r\n" + kEndLine + "\"1998/02/04\",4,\"09:00:00\",99999\r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {"1998/02/04", 4, "09:00:00", 0}, kStartRec}},
        LoadCase{"three_values",
                 "3\r\n" + kEndLine + "\"1998/02/04\",4,\"09:00:00\"\r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {"1998/02/04", 4, "09:00:00", 0}, kStartRec}},
        LoadCase{"five_values",
                 "3\r\n" + kEndLine + "\"1998/02/04\",4,\"09:00:00\",1,7\r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {"1998/02/04", 4, "09:00:00", 1}, kStartRec}},
        LoadCase{"a_word",
                 "3\r\n" + kEndLine + "word\r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {"word", 0, "", 0}, kStartRec}},
        LoadCase{"nul_bytes",
                 "3\r\n" + kEndLine + std::string("\0\0\0", 3) + "\r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {std::string("\0\0\0", 3), 0, "", 0}, kStartRec}},
        LoadCase{"blanks_only",
                 "3\r\n" + kEndLine + "   \r\n" + kStartLine,
                 3,
                 4,
                 {kEndRec, {}, kStartRec}},
        // An unclosed quote ends with its line.
        LoadCase{"unclosed_quote",
                 "2\r\n\"1998/02/04,4,09:00:00,1\r\n" + kStartLine,
                 2,
                 3,
                 {{"1998/02/04,4,09:00:00,1", 0, "", 0}, kStartRec}},
        // The file ends inside a record: the slot holds what its line holds.
        LoadCase{"cut_inside_record",
                 "2\r\n" + kStartLine + "\"1998/02/04\",4",
                 2,
                 3,
                 {kStartRec, {"1998/02/04", 4, "", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFileTest, ReadingAMissingMonthFindsNothingAndCreatesNothing) {
  // A good key with no file, a key without digits and an empty key all give the same answer. Not
  // found is a normal outcome, so the error text stays empty.
  for (const char* key : {kKey, "abc", ""}) {
    const LogFile::Reading month = logs.Read(key);
    EXPECT_EQ(month.outcome, ReadOutcome::kNotFound) << key;
    EXPECT_EQ(month.error, "") << key;
    EXPECT_EQ(month.log.FilledSlots(), 0) << key;
  }
  EXPECT_EQ(test::ListDir(dir.path()), "");
}

TEST_F(LogFileTest, KeysNameFilesByTheirFirstSixDigits) {
  struct Case {
    const char* key;
    std::optional<std::string> name;
  };
  // A key longer than six digits is cut, and a shorter one is used whole. Anything but a digit
  // among the characters used gives no name, so a key cannot bring a separator or a dot into the
  // path.
  const Case cases[] = {
      {"199802", "HK199802.dat"}, {"19980299", "HK199802.dat"}, {"1998", "HK1998.dat"},
      {"", std::nullopt},         {"1998/5", std::nullopt},     {"../../x", std::nullopt},
      {"19980", "HK19980.dat"},   {"abcdef", std::nullopt},     {"1998.5", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogFile::FileNameForKey(c.key), c.name) << c.key;
}

TEST_F(LogFileTest, AppendToAMissingMonthWritesTheExactBytes) {
  ASSERT_TRUE(logs.Append(kKey, kStartRec));
  // The record is spelt out in bytes instead of using kStartLine or FormatRecordLine, so an error
  // in either cannot hide itself here.
  const std::string expected =
      "1\r\n"
      "\x22\x31\x39\x39\x38\x2F\x30\x32\x2F\x30\x33\x22\x2C\x33\x2C\x22\x30\x38\x3A\x35\x39\x3A"
      "\x31\x32\x22\x2C\x31\x0D\x0A";
  EXPECT_EQ(ReadBytes(dir / kFileName), expected);
  // 12 for the quoted date, 10 for the quoted time, 1 for each number, 3 commas and 2 for CR LF
  // make 29.
  EXPECT_EQ(LogFile::FormatRecordLine("1998/02/03", 3, "08:59:12", 1).size(), 29u);
  // The formatter does not check its values: empty texts become bare quotes and negative numbers
  // keep their sign.
  EXPECT_EQ(LogFile::FormatRecordLine("", -1, "", -2), "\"\",-1,\"\",-2\r\n");
}

struct AppendCase {
  const char* name;
  std::string before;
  std::string after;  // with kEndRec appended
};

class LogAppendTable : public LogFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(LogAppendTable, WritesBackEveryLineThenTheRecord) {
  const AppendCase& c = GetParam();
  WriteBytes(dir / kFileName, c.before);
  ASSERT_TRUE(logs.Append(kKey, kEndRec));
  EXPECT_EQ(ReadBytes(dir / kFileName), c.after);
  // The log is the only entry left, so the rewrite leaves no temporary file behind.
  EXPECT_EQ(test::ListDir(dir.path()), std::string(kFileName) + "\n");
}

// A default record as it is written. It fills the gap when the count promises more records than
// the file has lines.
const std::string kEmptySlot = "\"\",0,\"\",0\r\n";

// In these cases the new count is the larger of the old count and the number of lines, plus one.
// Count 5 with three lines becomes 6: slots 4 and 5 are written empty and the new record takes
// slot 6. Count 2 with three lines becomes 4, with nothing to fill.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogAppendTable,
    ::testing::Values(
        AppendCase{"empty_file", "", "1\r\n" + kEndLine},
        AppendCase{"count_alone", "0\r\n", "1\r\n" + kEndLine},
        // The fresh slots up to the count are written as empty records.
        AppendCase{
            "fewer_lines_than_count", "5\r\n" + kStartLine + kEndLine + kStartLine,
            "6\r\n" + kStartLine + kEndLine + kStartLine + kEmptySlot + kEmptySlot + kEndLine},
        // Lines beyond the count are records too.
        AppendCase{"more_lines_than_count", "2\r\n" + kStartLine + kEndLine + kStartLine,
                   "4\r\n" + kStartLine + kEndLine + kStartLine + kEndLine},
        AppendCase{"count_that_does_not_read", "x\r\n" + kStartLine,
                   "2\r\n" + kStartLine + kEndLine},
        // LF and lone CR line ends become CR LF; empty lines go.
        AppendCase{"other_line_ends", "1\n\n" + kStartLine.substr(0, 27) + "\r",
                   "2\r\n" + kStartLine + kEndLine},
        // A line that reads as no record is written back as it was.
        AppendCase{"damaged_line_kept", "1\r\ngarbage,,\"\r\n", "2\r\ngarbage,,\"\r\n" + kEndLine},
        // Without a line end after the last line.
        AppendCase{"no_last_line_end", "1\r\n" + kStartLine.substr(0, 27),
                   "2\r\n" + kStartLine + kEndLine}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFileTest, ProgramWrittenLogRoundTripsByteForByte) {
  const std::string first =
      "3\r\n" + kStartLine + kEndLine + LogFile::FormatRecordLine("1998/02/28", 7, "23:59:59", 1);
  WriteBytes(dir / kFileName, first);
  ASSERT_TRUE(logs.Append(kKey, {"1998/02/28", 7, "23:59:59", 2}));
  // Only the count line and the added last line differ from the first content.
  const std::string bytes = "4\r\n" + kStartLine + kEndLine +
                            LogFile::FormatRecordLine("1998/02/28", 7, "23:59:59", 1) +
                            LogFile::FormatRecordLine("1998/02/28", 7, "23:59:59", 2);
  EXPECT_EQ(ReadBytes(dir / kFileName), bytes);
  // Read back, each record as it was written.
  const LoadedLog log = LoadBytes(bytes);
  ASSERT_EQ(log.FilledSlots(), 4);
  EXPECT_EQ(log.Slot(1), kStartRec);
  // The extra parentheses keep the macro from splitting the braced values at their commas.
  EXPECT_EQ(log.Slot(4), (LogRecord{"1998/02/28", 7, "23:59:59", 2}));
}

TEST_F(LogFileTest, AppendToAKeyThatNamesNoFileFailsAndWritesNothing) {
  // The slash falls within the first six characters, so the key gives no file name. Reading by
  // such a key quietly finds nothing, but an append has to fail, or the record would be lost
  // unnoticed.
  const Status st = logs.Append("1998/2", kStartRec);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find("1998/2"), std::string::npos);
  EXPECT_EQ(test::ListDir(dir.path()), "");
}

TEST_F(LogFileTest, LoadingNeverChangesTheFile) {
  // The count is too high, one line has missing values and one has an unclosed quote. The reader
  // copes with all of this in memory only; the file is rewritten when a record is appended.
  const std::string bytes = "7\r\ngarbage,,\r\n\"unterminated\r\n" + kStartLine;
  LoadBytes(bytes);
  EXPECT_EQ(ReadBytes(dir / kFileName), bytes);
  EXPECT_EQ(test::ListDir(dir.path()), "HK199802.dat\n");
}

}  // namespace
}  // namespace hakarin
