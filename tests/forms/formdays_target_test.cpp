// CSVで保存 of the dates' totals with a target in hakarin.ini: the dates' lines gain the
// columns target,difference exactly as hakarin-report --days --format csv writes them for
// the same directory and the same today, holidays.csv in code page 932 included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "forms/formdays.h"
#include "platform/text_encoding.h"
#include "report/day_targets.h"
#include "report/month_picture.h"
#include "tests/forms/form_fixture.h"
#include "tools/report_cli.h"

namespace hakarin {
namespace {

using forms::FormDays;
using nlohmann::json;
using test::FakeWindow;
using test::ReadBytes;
using test::WriteBytes;

class DaysTargetTest : public test::FormTest {
 protected:
  // hakarin-report --days --format csv 202601 on this test's directory and clock.
  std::string ToolCsv(const char* format) {
    report_tool::ParsedArguments parsed =
        report_tool::ParseArguments({"--days", "--format", format, "202601"}, "");
    parsed.request.decodeShiftJis = platform::ShiftJisToUtf8;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(report_tool::RunReport(module, parsed.request, 2026, out, err), 0) << err.str();
    return out.str();
  }
  std::string SavedCsv() {
    FakeWindow& w = Open(FormDays::kName);
    const std::filesystem::path file = out / "saved.csv";
    w.saveAnswers = {file.string()};
    w.Click(FormDays::kSaveButton);
    EXPECT_TRUE(boxes.asked.empty());
    return ReadBytes(file);
  }
  test::TempDir out;
};

TEST_F(DaysTargetTest, SavedDatesFollowTheToolsColumns) {
  module.setShiftJisDecoder(platform::ShiftJisToUtf8);
  // Today is 2026/01/20: use on the holiday of the 12th, a day over, a day under.
  WriteLog("202601", {{"2026/01/12", 2, "09:00:00", kStart},
                      {"2026/01/12", 2, "10:00:00", kEnd},
                      {"2026/01/13", 3, "09:00:00", kStart},
                      {"2026/01/13", 3, "18:00:00", kEnd},
                      {"2026/01/14", 4, "09:00:00", kStart},
                      {"2026/01/14", 4, "12:00:00", kEnd}});
  const std::string plain = SavedCsv();

  WriteBytes(dir / "hakarin.ini", "target_minutes=480\r\n");
  const std::optional<std::string> holidays =
      platform::Utf8ToShiftJis("2026/1/1,元日\r\n2026/1/12,成人の日\r\n");
  ASSERT_TRUE(holidays);
  WriteBytes(dir / "holidays.csv", *holidays);
  const std::string saved = SavedCsv();
  const std::string dates = ToolCsv("csv");
  ASSERT_TRUE(dates.starts_with("date,weekday,minutes,total,target,difference\r\n")) << dates;
  EXPECT_NE(dates.find("\r\n2026-01-12,月,60,01:00,00:00,+01:00\r\n"), std::string::npos) << dates;
  EXPECT_NE(dates.find("\r\n2026-01-13,火,540,09:00,08:00,+01:00\r\n"), std::string::npos) << dates;
  EXPECT_NE(dates.find("\r\n2026-01-21,水,0,00:00,,\r\n"), std::string::npos) << dates;
  // The rows as before, then the dates as the tool writes them.
  const std::size_t rowsEnd = plain.find("\r\n\r\n") + 4;
  EXPECT_EQ(saved, plain.substr(0, rowsEnd) + dates);

  // A target turned off again: the file as it was without one.
  WriteBytes(dir / "hakarin.ini", "target_minutes=0\r\n");
  EXPECT_EQ(SavedCsv(), plain);
}

std::filesystem::path FixturesDir() {
  const char* source = std::getenv("HAKARIN_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "tools" / "report_fixtures";
}

// The window made while a target is set: each row's difference and the month's line are
// those of hakarin-report --days --format json for the same directory and today, on every
// month kept for the tool, with the days off of a holiday file in code page 932; holidays'
// dates in the picture in a Sunday's colour.
TEST_F(DaysTargetTest, EveryKeptMonthShowsTheDifferencesTheToolGives) {
  module.setShiftJisDecoder(platform::ShiftJisToUtf8);
  WriteBytes(dir / "hakarin.ini", "target_minutes=450\r\nwork_days=12345\r\n");
  const std::optional<std::string> holidays = platform::Utf8ToShiftJis(
      "国民の祝日・休日月日,国民の祝日・休日名称\r\n2026/1/1,元日\r\n"
      "2026/1/12,成人の日\r\n");
  ASSERT_TRUE(holidays);
  WriteBytes(dir / "holidays.csv", *holidays);
  module.UseProgramSettings({.targetMinutes = 450});
  std::size_t fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FixturesDir())) {
    if (!entry.is_directory())
      continue;
    ++fixtures;
    SCOPED_TRACE(entry.path().filename().string());
    for (const char* name : {"HK202601.dat", "HK.ini"}) {
      std::filesystem::remove(dir / name);
      if (std::filesystem::exists(entry.path() / name))
        WriteBytes(dir / name, ReadBytes(entry.path() / name));
    }
    FakeWindow& w = Open(FormDays::kName);
    EXPECT_EQ(w.description().clientWidth, forms::FormDaysTargetDescription().clientWidth);
    const json tool = json::parse(ToolCsv("json"));
    for (int r = 0; r < FormDays::kRows; ++r) {
      const json& day = tool["days"][static_cast<std::size_t>(r)];
      const json& difference = day["differenceMinutes"];
      // Today's is marked as so far.
      const std::string mark = day["soFar"] == true ? " 途中" : "";
      EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kDifferenceColumn, r)),
                difference.is_null() ? " " : DifferenceText(difference.get<std::int64_t>()) + mark)
          << r;
      EXPECT_EQ(day["soFar"], r == 19);  // the clock's 2026/01/20
    }
    MonthTargets month;
    month.targetMinutes = tool["targetMinutes"];
    month.overMinutes = tool["overMinutes"];
    month.underMinutes = tool["underMinutes"];
    month.soFar = true;  // the clock is in January 2026
    EXPECT_EQ(w.Text(FormDays::kTargetLine), forms::TargetLineText(month));
    // The 1st and the 12th are holidays, the 13th a Tuesday.
    const auto styleOf = [&](const char* date) {
      for (const PictureShape& shape : w.pictures.at(FormDays::kPicture).shapes) {
        if (shape.kind == ShapeKind::kText && shape.text == date)
          return shape.style;
      }
      return ShapeStyle::kTitle;
    };
    EXPECT_EQ(styleOf("01/01"), ShapeStyle::kSunday);
    EXPECT_EQ(styleOf("01/12"), ShapeStyle::kSunday);
    EXPECT_EQ(styleOf("01/13"), ShapeStyle::kPlain);
  }
  EXPECT_GT(fixtures, 0u);
}

TEST_F(DaysTargetTest, WithoutATargetTheWindowIsAsItWas) {
  WriteLog("202601", {{"2026/01/12", 2, "09:00:00", kStart}, {"2026/01/12", 2, "10:00:00", kEnd}});
  WriteBytes(dir / "holidays.csv", "2026/1/12,成人の日\r\n");
  WriteBytes(dir / "hakarin.ini", "target_minutes=0\r\n");
  FakeWindow& w = Open(FormDays::kName);
  EXPECT_EQ(&w.description(), &forms::FormDaysDescription());
  EXPECT_EQ(w.description().Find(FormDays::CellName(FormDays::kDifferenceColumn, 0)), nullptr);
  EXPECT_EQ(w.description().Find(FormDays::kTargetLine), nullptr);
  for (const PictureShape& shape : w.pictures.at(FormDays::kPicture).shapes) {
    if (shape.text == "01/12") {
      EXPECT_EQ(shape.style, ShapeStyle::kPlain);
    }
  }
}

}  // namespace
}  // namespace hakarin
