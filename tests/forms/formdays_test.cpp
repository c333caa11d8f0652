// The window of the dates' totals: on the months kept for hakarin-report, its rows and
// the month's total are what --days writes, its picture is the document --format svg
// writes, and CSVで保存 saves the rows and the totals as the tool's CSV writes them behind
// a byte-order mark; the month without a log, the save cancelled and a save that fails.
#include "forms/formdays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "report/month.h"
#include "tests/forms/form_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tools/report_svg.h"

namespace hakarin {
namespace {

using forms::FormDays;
using test::FakeWindow;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Falls back to the working directory when HAKARIN_SOURCE_DIR is unset, so the tests then have to
// run from the top of the source tree.
std::filesystem::path FixturesDir() {
  const char* source = std::getenv("HAKARIN_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "tools" / "report_fixtures";
}

// One directory for each kept month. A missing fixtures directory throws from directory_iterator;
// an existing but empty one gives an empty list, which the caller has to check.
std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> dirs;
  for (const auto& entry : std::filesystem::directory_iterator(FixturesDir())) {
    if (entry.is_directory())
      dirs.push_back(entry.path());
  }
  // The iterator's order is unspecified; sorting makes the fixtures run in the same order
  // everywhere.
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

// The names of the files in `dir`.
std::vector<std::string> Names(const std::filesystem::path& dir) {
  // Subdirectories are listed as well as files, so a comparison of two lists also notices a folder
  // that was created.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The file system is a parameter so that the same helpers serve the real one and the one with
// injected faults. The base class then depends on the parameter, which is why its members are
// reached through `this->`.
template <typename Files = platform::OsFileSystem>
class DaysTestOn : public test::FormTestOn<Files> {
 protected:
  // The fixture's log and settings as this test's files, the clock in its month.
  void UseFixture(const std::filesystem::path& fixture) {
    // Each file is removed before the copy because a fixture may lack one of them, and the
    // previous fixture's file would otherwise stay in the shared directory. Call this before
    // OpenDays(), which loads the window from these files.
    for (const char* name : {"HK202601.dat", "HK.ini"}) {
      std::filesystem::remove(this->dir / name);
      if (std::filesystem::exists(fixture / name))
        WriteBytes(this->dir / name, ReadBytes(fixture / name));
    }
  }
  FakeWindow& OpenDays() { return this->Open(FormDays::kName); }
  FormDays& Days() { return this->template Form<FormDays>(); }
};
using DaysTest = DaysTestOn<>;

TEST_F(DaysTest, EveryKeptMonthShowsTheTotalsOfItsDatesAndItsPictureAsTheToolWritesThem) {
  const std::vector<std::filesystem::path> fixtures = Fixtures();
  // Without this check an empty directory would let the loop below pass without testing anything.
  ASSERT_FALSE(fixtures.empty()) << FixturesDir().string();
  for (const std::filesystem::path& fixture : fixtures) {
    SCOPED_TRACE(fixture.filename().string());
    UseFixture(fixture);
    FakeWindow& w = OpenDays();
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(Days().shownMonth(), "202601");
    EXPECT_TRUE(w.IsEnabled(FormDays::kSaveButton));

    const nlohmann::json days = nlohmann::json::parse(ReadBytes(fixture / "days.json"));
    // Entries of days.json that are not dates of January are summed here and take no row, so `row`
    // counts only real dates and stays in step with the window's rows.
    std::int64_t others = 0;
    int row = 0;
    for (const nlohmann::json& day : days["days"]) {
      const std::string date = day["date"];
      const std::int64_t minutes = day["minutes"];
      if (date.size() != 5 || date.substr(0, 3) != "01/") {
        others += minutes;  // a start cell of a damaged log that names no date
        continue;
      }
      EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kDateColumn, row)), date);
      EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kWeekdayColumn, row)),
                day["weekday"].get<std::string>());
      EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, row)), TotalText(minutes));
      ++row;
    }
    // January's 31 dates are all expected in days.json, including those without any use.
    EXPECT_EQ(row, 31);
    EXPECT_EQ(w.Text(FormDays::kMonthTotal), TotalText(days["totalMinutes"].get<std::int64_t>()));
    // The line appears for unreadable dates even when their minutes add up to 0: a 32nd entry is
    // enough. With 31 entries and no other minutes the cell is an empty string, not the blank " "
    // of the table.
    EXPECT_EQ(w.Text(FormDays::kOtherTotal), others != 0 || days["days"].size() > 31
                                                 ? "日付が読めない行 " + TotalText(others)
                                                 : "");

    // One model: the shapes the window draws make, as an SVG document, the picture the
    // tool writes for the same month.
    const FakeWindow::Picture& picture = w.pictures.at(FormDays::kPicture);
    // Compared byte for byte, so a change in the drawing or in the SVG writer needs month.svg to
    // be regenerated in every fixture.
    EXPECT_EQ(report_tool::SvgDocument(picture.width, picture.height, picture.shapes),
              ReadBytes(fixture / "month.svg"));
  }
}

// The shapes of `style` in a picture.
std::vector<PictureShape> ShapesOf(const FakeWindow::Picture& picture, ShapeStyle style) {
  std::vector<PictureShape> found;
  for (const PictureShape& s : picture.shapes) {
    if (s.style == style)
      found.push_back(s);
  }
  return found;
}

TEST_F(DaysTest, TheRunningProgramsOwnPeriodIsDrawnRunningWithItsDatesTotalSoFar) {
  // An hour this morning, a START of yesterday that no END follows (a period of another
  // run, not this one's), then this run's START at 09:00; the window opened at 11:40.
  WriteLog("202601",
           {test::At(2026, 1, 19, "08:00", kStart), test::At(2026, 1, 20, "07:00", kStart),
            test::At(2026, 1, 20, "08:00", kEnd)});
  clock.Set({2026, 1, 20, 9, 0, 0});
  ASSERT_TRUE(module.BeginRun().started);
  clock.Set({2026, 1, 20, 11, 40, 0});
  const TempDir out;
  const std::filesystem::path file = out / "month.csv";

  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "this run's period open" : "ended");
    if (!running) {
      ASSERT_TRUE(module.RecordUsageEvent(kEnd));  // at 11:40: the row is an ordinary one
    }
    FakeWindow& w = OpenDays();
    const FakeWindow::Picture& picture = w.pictures.at(FormDays::kPicture);
    const std::vector<PictureShape> bars = ShapesOf(picture, ShapeStyle::kRunningPeriod);
    const std::vector<PictureShape> soFar = ShapesOf(picture, ShapeStyle::kRunningTotal);
    // Circles of a start without an end: yesterday's and the legend's, never this run's.
    const std::size_t openStarts = ShapesOf(picture, ShapeStyle::kOpenStart).size();
    if (running) {
      // The group with its bar from 09:00 to now (2 h 40 min of 30 pixels an hour), the
      // legend's swatch; the date's total so far: 01:00 saved and 02:30 after rounding.
      ASSERT_EQ(bars.size(), 4u);
      EXPECT_EQ(bars[0].kind, ShapeKind::kPeriodBegin);
      EXPECT_EQ(bars[1].kind, ShapeKind::kRect);
      EXPECT_DOUBLE_EQ(bars[1].width, 80);
      EXPECT_EQ(bars[2].kind, ShapeKind::kPeriodEnd);
      ASSERT_EQ(soFar.size(), 1u);
      EXPECT_EQ(soFar[0].text, "途中 03:30");
      EXPECT_NE(std::find_if(picture.shapes.begin(), picture.shapes.end(),
                             [](const PictureShape& s) { return s.text.starts_with("実行中"); }),
                picture.shapes.end());
      EXPECT_EQ(openStarts, 2u);  // yesterday's and the legend's
      // The list and what is saved keep the records' totals.
      EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, 19)), "01:00");
      EXPECT_EQ(w.Text(FormDays::kMonthTotal), "01:00");
      w.saveAnswers = {file.string()};
      w.Click(FormDays::kSaveButton);
      const std::string saved = ReadBytes(file);
      EXPECT_NE(saved.find("2026-01-20,火,09:00,,,,,0\r\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("2026-01-20,火,60,01:00\r\n"), std::string::npos) << saved;
    } else {
      EXPECT_TRUE(bars.empty());
      EXPECT_TRUE(soFar.empty());
      EXPECT_EQ(openStarts, 2u);
      EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, 19)), "03:30");
    }
  }
}

TEST_F(DaysTest, AShortMonthLeavesTheRowsAfterItsLastDateBlankAndRedisplayTakesTheBoxes) {
  clock.Set({2026, 2, 10, 12, 0, 0});
  WriteLog("202602",
           {test::At(2026, 2, 27, "22:00", kStart), test::At(2026, 2, 28, "01:30", kEnd)});
  WriteLog("202601", test::JanuaryPairs(2));
  FakeWindow& w = OpenDays();
  EXPECT_EQ(w.Text("combnen"), "2026");
  EXPECT_EQ(w.Text("combtuki"), "02");
  EXPECT_EQ(w.Items("combnen").front(), "1998");
  EXPECT_EQ(w.Items("combnen").back(), "2026");
  // A night counts on the evening's date.
  EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, 26)), "03:30");
  EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, 27)), "00:00");
  EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kDateColumn, 27)), "02/28");
  for (int r = 28; r < FormDays::kRows; ++r) {
    EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kDateColumn, r)), " ") << r;
    EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, r)), " ") << r;
  }
  EXPECT_EQ(w.Text(FormDays::kMonthTotal), "03:30");

  // CSVで保存 saves the month shown, not the one the boxes were changed to since.
  const TempDir out;
  w.saveAnswers = {(out / "shown.csv").string()};
  w.Click(FormDays::kSaveButton);
  w.Type("combtuki", "01");
  w.saveAnswers = {(out / "boxes-changed.csv").string()};
  w.Click(FormDays::kSaveButton);
  ASSERT_EQ(w.saveRequests.size(), 2u);
  EXPECT_EQ(w.saveRequests[1].proposedName, "hakarin-202602.csv");
  EXPECT_EQ(ReadBytes(out / "boxes-changed.csv"), ReadBytes(out / "shown.csv"));
  EXPECT_NE(ReadBytes(out / "shown.csv").find("03:30"), std::string::npos);

  w.Click("comdHyoji");
  EXPECT_EQ(Days().shownMonth(), "202601");
  EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kDateColumn, 30)), "01/31");
  EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, 4)), "09:00");
  EXPECT_EQ(w.Text(FormDays::kMonthTotal), "18:00");
  EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(DaysTest, AMonthWithoutALogOrWithAnUnreadableOneShowsNothingAndSavesNothing) {
  WriteLog("202601", test::JanuaryPairs(1));
  FakeWindow& w = OpenDays();
  ASSERT_EQ(Days().shownMonth(), "202601");

  const struct {
    const char* month;
    bool unreadable;
  } cases[] = {{"12", false}, {"1", false}, {"11", true}};
  std::filesystem::create_directory(LogPath("202611"));  // exists, but cannot be read
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month);
    boxes.asked.clear();
    w.Type("combtuki", c.month);
    w.Click("comdHyoji");
    ASSERT_EQ(boxes.asked.size(), 1u);
    if (c.unreadable) {
      EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
    } else {
      EXPECT_EQ(boxes.asked[0], forms::NoDataMessage());
    }
    EXPECT_EQ(Days().shownMonth(), "");
    EXPECT_EQ(w.Text(FormDays::CellName(FormDays::kTotalColumn, 4)), " ");
    EXPECT_EQ(w.Text(FormDays::kMonthTotal), " ");
    EXPECT_TRUE(w.pictures.at(FormDays::kPicture).shapes.empty());
    EXPECT_FALSE(w.IsEnabled(FormDays::kSaveButton));
  }
}

TEST_F(DaysTest, SaveWritesTheRowsAnEmptyLineAndTheTotalsBehindAByteOrderMark) {
  const TempDir out;
  for (const char* name : {"sleep_and_recovered", "comma_inside_quotes", "bytes_outside_ascii"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path fixture = FixturesDir() / name;
    UseFixture(fixture);
    FakeWindow& w = OpenDays();
    const std::filesystem::path file = out / (std::string(name) + ".csv");
    w.saveAnswers = {file.string()};
    w.Click(FormDays::kSaveButton);
    ASSERT_EQ(w.saveRequests.size(), 1u);
    EXPECT_EQ(w.saveRequests[0].proposedName, "hakarin-202601.csv");
    EXPECT_EQ(w.saveRequests[0].extension, "csv");
    EXPECT_TRUE(boxes.asked.empty());
    // The byte-order mark comes once, at the very start; the lone line break between the two
    // tables is the empty line.
    EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF" + ReadBytes(fixture / "all.csv") + "\r\n" +
                                   ReadBytes(fixture / "days.csv"));
  }
  // Cancelled: nothing written, nothing told.
  FakeWindow& w = OpenDays();
  // The window still shows the last fixture, so there is something to save; no answer is queued
  // for the save dialog this time, which counts as cancelling.
  const std::vector<std::string> before = Names(out.path());
  w.Click(FormDays::kSaveButton);
  EXPECT_EQ(w.saveRequests.size(), 1u);
  EXPECT_EQ(Names(out.path()), before);
  EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(DaysTest, SaveIntoAFolderThatIsNotThereIsToldAndLeavesNoFile) {
  WriteLog("202601", test::JanuaryPairs(3));
  FakeWindow& w = OpenDays();
  const TempDir out;
  w.saveAnswers = {(out / "missing" / "month.csv").string()};
  w.Click(FormDays::kSaveButton);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
  EXPECT_TRUE(boxes.asked[0].prompt.starts_with("CSVファイルを保存できませんでした。\n"))
      << boxes.asked[0].prompt;
  EXPECT_GT(boxes.asked[0].prompt.size(),
            std::string("CSVファイルを保存できませんでした。\n").size());
  EXPECT_TRUE(Names(out.path()).empty());
}

using FaultyDaysTest = DaysTestOn<test::FaultyFileSystem>;

TEST_F(FaultyDaysTest, AFailedSaveLeavesTheFileThatWasThereAsItWasAndNoPartOfTheNewOne) {
  WriteLog("202601", test::JanuaryPairs(3));
  FakeWindow& w = OpenDays();
  const TempDir out;
  const std::filesystem::path file = out / "month.csv";
  WriteBytes(file, "the file saved before\r\n");
  // The three passes fail a save at successive steps: 0 while writing, after 10 bytes; 1 at the
  // sync; 2 at the rename.
  for (int fault = 0; fault < 3; ++fault) {
    SCOPED_TRACE(fault);
    // Each pass clears the other faults, so exactly one is active.
    fs.failWriteAfterBytes.reset();
    if (fault == 0)
      fs.failWriteAfterBytes = 10;
    fs.failSync = fault == 1;
    fs.failRename = fault == 2;
    boxes.asked.clear();
    w.saveAnswers = {file.string()};
    w.Click(FormDays::kSaveButton);
    ASSERT_EQ(boxes.asked.size(), 1u);
    // The box passes on the file system's own reason.
    EXPECT_NE(boxes.asked[0].prompt.find("injected"), std::string::npos) << boxes.asked[0].prompt;
    EXPECT_EQ(ReadBytes(file), "the file saved before\r\n");
    // A single name also proves that no temporary file is left beside the old one.
    EXPECT_EQ(Names(out.path()), std::vector<std::string>{"month.csv"});
  }
}

}  // namespace
}  // namespace hakarin
