// holidays.csv: what each file reads as, in UTF-8 and in code page 932, and what it names
// as not reading.
#include "core/holidays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/text_encoding.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

// The header of the Cabinet Office's file.
const std::string kHeader = "国民の祝日・休日月日,国民の祝日・休日名称";

std::string ShiftJis(const std::string& utf8) {
  const std::optional<std::string> bytes = platform::Utf8ToShiftJis(utf8);
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or("");
}

struct HolidayCase {
  const char* name;
  std::string bytes;
  // "y/m/d" -> the name it has.
  std::map<std::string, std::string> days;
  // The numbers of the lines named as not reading, in order; -1 for the whole file.
  std::vector<int> told;
};

void PrintTo(const HolidayCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<HolidayCase> Cases() {
  return {
      {"utf8_crlf_header",
       kHeader + "\r\n2027/1/1,元日\r\n2027/1/11,成人の日\r\n",
       {{"2027/1/1", "元日"}, {"2027/1/11", "成人の日"}},
       {}},
      {"utf8_bom_lf",
       "\xEF\xBB\xBF" + kHeader + "\n2027/1/1,元日\n2027/1/11,成人の日",
       {{"2027/1/1", "元日"}, {"2027/1/11", "成人の日"}},
       {}},
      // As downloaded: code page 932 with CR LF.
      {"shift_jis",
       ShiftJis(kHeader + "\r\n2027/1/1,元日\r\n2027/1/11,成人の日\r\n"),
       {{"2027/1/1", "元日"}, {"2027/1/11", "成人の日"}},
       {}},
      {"shift_jis_lf_bad_line",
       ShiftJis("2027/1/1,元日\n元日\n2027/1/11,成人の日\n"),
       {{"2027/1/1", "元日"}, {"2027/1/11", "成人の日"}},
       {2}},
      // Without a header, with zeros, blanks, quotes, no name, empty lines.
      {"own_days_off",
       "2026/12/29\r\n 2026/12/30 , 年末 \r\n\r\n2027/01/02,\"年始\"\r\n2026/12/29,twice\r\n",
       {{"2026/12/29", ""}, {"2026/12/30", "年末"}, {"2027/1/2", "年始"}},
       {}},
      {"bad_lines_named",
       "date,name\r\n2027/2/29,no such day\r\n2028/2/29,leap\r\n2027-1-1\r\n27/1/1\r\n"
       "2027/13/1\r\n2027/1/1/1\r\n2027/1/+1\r\n2027/１/1\r\n2027/1/3,ok\r\n",
       {{"2028/2/29", "leap"}, {"2027/1/3", "ok"}},
       {2, 4, 5, 6, 7, 8, 9}},
      // A first line that begins as a date is one, and named when it does not read.
      {"first_line_a_bad_date", "2027/2/30,x\r\n2027/1/1,元日\r\n", {{"2027/1/1", "元日"}}, {1}},
      {"header_only", kHeader + "\r\n", {}, {}},
      {"empty", "", {}, {}},
      {"neither_utf8_nor_shift_jis", "2027/1/1,\x81\r\n2027/1/2\r\n", {}, {-1}},
  };
}

class HolidaysRead : public ::testing::TestWithParam<HolidayCase> {};

TEST_P(HolidaysRead, GivesTheDaysAndNamesWhatDoesNotRead) {
  const HolidayCase& c = GetParam();
  const HolidaysLoad load = ParseHolidays(c.bytes, platform::ShiftJisToUtf8, "holidays.csv");
  EXPECT_EQ(load.days.size(), c.days.size());
  for (const auto& [date, name] : c.days) {
    const std::size_t a = date.find('/');
    const std::size_t b = date.find('/', a + 1);
    const std::string* found =
        load.days.Find(std::stoi(date.substr(0, a)), std::stoi(date.substr(a + 1, b - a - 1)),
                       std::stoi(date.substr(b + 1)));
    ASSERT_NE(found, nullptr) << date;
    EXPECT_EQ(*found, name) << date;
  }
  ASSERT_EQ(load.problems.size(), c.told.size());
  for (std::size_t i = 0; i < c.told.size(); ++i) {
    EXPECT_NE(load.problems[i].find("holidays.csv"), std::string::npos) << load.problems[i];
    if (c.told[i] > 0) {
      EXPECT_NE(load.problems[i].find(" " + std::to_string(c.told[i]) + " 行目"), std::string::npos)
          << load.problems[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HolidaysRead, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HolidaysFile, IsReadFromTheDirectoryAndNeverWritten) {
  test::TempDir dir;
  platform::OsFileSystem fs;
  // No file: no days off, nothing told.
  HolidaysLoad load = LoadHolidays(fs, dir.path(), platform::ShiftJisToUtf8);
  EXPECT_TRUE(load.days.empty());
  EXPECT_TRUE(load.problems.empty());
  EXPECT_EQ(load.outcome, ReadOutcome::kNotFound);

  const std::string bytes = ShiftJis(kHeader + "\r\n2027/1/1,元日\r\n");
  test::WriteBytes(dir / "holidays.csv", bytes);
  load = LoadHolidays(fs, dir.path(), platform::ShiftJisToUtf8);
  ASSERT_NE(load.days.Find(2027, 1, 1), nullptr);
  EXPECT_EQ(*load.days.Find(2027, 1, 1), "元日");
  EXPECT_EQ(load.days.Find(2027, 1, 2), nullptr);
  EXPECT_EQ(test::ReadBytes(dir / "holidays.csv"), bytes);
  EXPECT_EQ(test::ListDir(dir.path()), "holidays.csv\n");

  // Without a decoder for code page 932 the file is told as not reading.
  load = LoadHolidays(fs, dir.path(), {});
  EXPECT_TRUE(load.days.empty());
  ASSERT_EQ(load.problems.size(), 1u);
  EXPECT_NE(load.problems[0].find("holidays.csv"), std::string::npos);
}

TEST(HolidaysFile, ADirectoryInItsPlaceIsToldAndGivesNoDays) {
  test::TempDir dir;
  platform::OsFileSystem fs;
  std::filesystem::create_directory(dir / "holidays.csv");
  const HolidaysLoad load = LoadHolidays(fs, dir.path(), platform::ShiftJisToUtf8);
  EXPECT_TRUE(load.days.empty());
  EXPECT_EQ(load.outcome, ReadOutcome::kUnreadable);
  ASSERT_EQ(load.problems.size(), 1u);
  EXPECT_NE(load.problems[0].find("holidays.csv"), std::string::npos) << load.problems[0];
}

}  // namespace
}  // namespace hakarin
