// The options dialog's handlers: the load, which creates the settings file when it is
// missing; the settings shown; OK, Cancel and Close round trips; unit texts refused before
// the file is touched; a settings file that cannot be written.
#include "forms/formoption.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/forms/form_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace hakarin {
namespace {

using forms::BoxAnswer;
using forms::FormOption;
using test::FakeWindow;
using test::ReadBytes;

// The file system is a parameter so that the same helpers serve tests on the real one and tests
// that make a write fail. Because the base class depends on that parameter, its members are
// reached through this-> here; the tests themselves derive from a concrete type and can name them
// directly.
template <typename Files = platform::OsFileSystem>
class OptionTestOn : public test::FormTestOn<Files> {
 protected:
  FakeWindow& OpenOptions() { return this->Open(FormOption::kName); }
  FakeWindow& w() { return *this->opened.window; }
};
using OptionTest = OptionTestOn<>;

TEST_F(OptionTest, LoadCentresAndFillsTheUnitListWithSixtyTwoDigitItems) {
  FakeWindow& f = OpenOptions();
  EXPECT_EQ(f.centred, 1);
  const std::vector<std::string>& items = f.Items("combTani");
  // Fatal on failure, since the lines below index up to 59. Item i holds i + 1, so index 6, picked
  // in a later test, is "07".
  ASSERT_EQ(items.size(), 60u);
  EXPECT_EQ(items[0], "01");
  EXPECT_EQ(items[8], "09");
  EXPECT_EQ(items[9], "10");
  EXPECT_EQ(items[59], "60");
  // The unit box has the focus when the dialog opens.
  EXPECT_EQ(f.focus, "combTani");
}

TEST_F(OptionTest, NoFileCreatesTheDefaultsAndCancelLeavesThem) {
  FakeWindow& f = OpenOptions();
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");
  EXPECT_EQ(f.Text("combTani"), "15");
  // One name for each frame, in the order start rounding, end rounding, display, which is also the
  // order of the last three numbers in the file.
  EXPECT_EQ(f.Selected(), "optnStaSute,optnEndSute,optnSubete");
  f.Click("comdcancel");
  EXPECT_TRUE(f.unloaded);
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");
}

// The program settings test has structs with this name and with OkCase too. The unnamed namespaces
// keep them apart when both are linked into one program.
struct ShowCase {
  const char* name;
  const char* file;
  const char* unitText;
  const char* selected;
};

class ShowSettingsTest : public OptionTest, public ::testing::WithParamInterface<ShowCase> {};

// The file holds unit, start, end and display. In "5,2,3,2" the 2 selects optnStaAge, the 3
// optnEndTikai and the last 2 optnItibu. The unit appears as the plain number "5", although the
// list item for it is "05".
TEST_P(ShowSettingsTest, TheFileIsShown) {
  const ShowCase& c = GetParam();
  WriteSettings(c.file);
  FakeWindow& f = OpenOptions();
  EXPECT_EQ(f.Text("combTani"), c.unitText);
  EXPECT_EQ(f.Selected(), c.selected);
  EXPECT_TRUE(boxes.asked.empty());
}

// The load does not judge the unit: 0 and -5 are shown as they are, without a box, and it is OK
// that refuses such texts.
INSTANTIATE_TEST_SUITE_P(
    Files, ShowSettingsTest,
    ::testing::Values(
        ShowCase{"five_two_three_two", "5,2,3,2", "5", "optnStaAge,optnEndTikai,optnItibu"},
        ShowCase{"thirty_sixty", "60,3,2,1", "60", "optnStaTikai,optnEndAge,optnSubete"},
        // Values outside a frame's set select nothing there.
        ShowCase{"outside_the_sets", "15,0,7,9", "15", ""},
        ShowCase{"zero_unit", "0,1,1,1", "0", "optnStaSute,optnEndSute,optnSubete"},
        ShowCase{"negative_unit", "-5,1,1,1", "-5", "optnStaSute,optnEndSute,optnSubete"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionTest, OptionsExcludeOneAnotherWithinTheirFrameOnly) {
  FakeWindow& f = OpenOptions();
  ASSERT_EQ(f.Selected(), "optnStaSute,optnEndSute,optnSubete");
  f.Click("optnStaTikai");
  EXPECT_EQ(f.Selected(), "optnStaTikai,optnEndSute,optnSubete");
  // These two clicks go to the other frames, and the start option chosen above must survive them.
  f.Click("optnEndAge");
  f.Click("optnItibu");
  EXPECT_EQ(f.Selected(), "optnStaTikai,optnEndAge,optnItibu");
}

struct OkCase {
  const char* name;
  const char* file;
  // May be empty, which means that OK is clicked on the dialog just as it opened.
  std::function<void(FakeWindow&)> change;
  // Without the line end, which the test adds.
  const char* written;
  Settings settings;
};

class OkRoundTripTest : public OptionTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkRoundTripTest, OkStoresTheControlsAndWritesThem) {
  const OkCase& c = GetParam();
  WriteSettings(c.file);
  FakeWindow& f = OpenOptions();
  if (c.change)
    c.change(f);
  f.Click("comdok");
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(f.unloaded);
  EXPECT_EQ(ReadBytes(SettingsPath()), std::string(c.written) + "\r\n");
  // What the next window reads.
  EXPECT_EQ(module.LoadOrCreateSettings().values, c.settings);
}

// A picked "07" is stored as the number 7 and written without its zero. The cases with 0 or 7 in a
// rounding field show that OK does not replace a value the dialog has no option for.
INSTANTIATE_TEST_SUITE_P(
    Changes, OkRoundTripTest,
    ::testing::Values(
        OkCase{"unchanged", "5,2,3,2", nullptr, "5,2,3,2", {5, 2, 3, 2}},
        OkCase{"picked_07_from_the_list",
               "15,1,1,1",
               [](FakeWindow& f) { f.Pick("combTani", 6); },
               "7,1,1,1",
               {7, 1, 1, 1}},
        OkCase{"every_frame_changed",
               "15,1,1,1",
               [](FakeWindow& f) {
                 f.Type("combTani", "30");
                 f.Click("optnStaAge");
                 f.Click("optnEndTikai");
                 f.Click("optnItibu");
               },
               "30,2,3,2",
               {30, 2, 3, 2}},
        // A rounding frame with nothing selected keeps the value the settings hold.
        OkCase{"start_rounding_zero_kept", "15,0,1,1", nullptr, "15,0,1,1", {15, 0, 1, 1}},
        OkCase{"end_rounding_seven_kept", "15,1,7,1", nullptr, "15,1,7,1", {15, 1, 7, 1}},
        // No display option selected gives mode 2.
        OkCase{"display_zero_written_as_two", "15,1,1,0", nullptr, "15,1,1,2", {15, 1, 1, 2}},
        // Unit texts that are allowed: leading zeros, blanks, full-width digits.
        OkCase{"unit_with_leading_zeros",
               "15,1,1,1",
               [](FakeWindow& f) { f.Type("combTani", "007"); },
               "7,1,1,1",
               {7, 1, 1, 1}},
        OkCase{"unit_with_blanks",
               "15,1,1,1",
               [](FakeWindow& f) { f.Type("combTani", " 45 "); },
               "45,1,1,1",
               {45, 1, 1, 1}},
        OkCase{"unit_in_full_width_digits",
               "15,1,1,1",
               [](FakeWindow& f) { f.Type("combTani", "　６０"); },
               "60,1,1,1",
               {60, 1, 1, 1}},
        OkCase{"unit_one",
               "15,1,1,1",
               [](FakeWindow& f) { f.Type("combTani", "1"); },
               "1,1,1,1",
               {1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionTest, CancelAndCloseAfterChangesLeaveFileAndSettingsAsTheyWere) {
  for (const char* button : {"comdcancel", "cmndtojiru"}) {
    SCOPED_TRACE(button);
    WriteSettings("5,2,3,2");
    FakeWindow& f = OpenOptions();
    f.Type("combTani", "30");
    f.Click("optnStaSute");
    f.Click("optnSubete");
    f.Click(button);
    EXPECT_TRUE(f.unloaded);
    EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
    EXPECT_EQ(module.LoadOrCreateSettings().values, (Settings{5, 2, 3, 2}));
  }
}

class RefusedUnitTest : public OptionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedUnitTest, RefusedBeforeTheFileIsTouchedAndTheDialogStaysWithTheUsersValues) {
  WriteSettings("5,2,3,2");
  FakeWindow& f = OpenOptions();
  f.Click("optnEndSute");  // a change the user made besides the unit
  f.Type("combTani", GetParam());
  f.focus.clear();
  f.Click("comdok");

  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0], forms::UnitRefusedMessage());
  EXPECT_NE(boxes.asked[0].prompt.find("1 から 60"), std::string::npos);
  EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");  // no new file begun beside it
  EXPECT_EQ(module.LoadOrCreateSettings().values, (Settings{5, 2, 3, 2}));
  EXPECT_FALSE(f.unloaded);
  EXPECT_EQ(f.focus, "combTani");  // back in the unit box
  EXPECT_EQ(f.Text("combTani"), GetParam());
  EXPECT_EQ(f.Selected(), "optnStaAge,optnEndSute,optnItibu");
}

// Blanks are dropped at the ends only, so "1 5" is refused. A sign is refused even before a number
// within the limits, as in "+5". The last text is 61 behind many zeros: its length is no reason to
// refuse it, its value is.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedUnitTest,
                         ::testing::Values("", "   ", "abc", "0", "00", "61", "99", "100", "40000",
                                           "-5", "+5", "1.5", "1 5", "15分",
                                           "000000000000000000061"));

TEST(ParseUnitText, WholeNumbersFromOneToSixty) {
  // An empty optional stands for a refused text. The literals with \x escapes are split in two
  // because a hex escape takes in every hex digit that follows: "\xA0" and "7" written together
  // would be read as one escape.
  const std::map<std::string, std::optional<std::int16_t>> cases = {
      {"1", 1},
      {"01", 1},
      {"60", 60},
      {"060", 60},
      {"\t7\t", 7},
      {"\xC2\xA0"
       "7\xE2\x80\x83",
       7},  // a no-break space and an em space around it
      {"１５", 15},
      {"0", {}},
      {"61", {}},
      {"", {}},
      {"1e1", {}},
      {"0x10", {}},
      {"٣", {}},  // an Arabic-Indic digit is not one of the digits allowed
      {"①", {}},  // nor is a circled one
      {"\xFF"
       "5",
       {}},  // nor a byte that is not UTF-8
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(forms::ParseUnitText(text), expected) << text;
}

using FaultyOptionTest = OptionTestOn<test::FaultyFileSystem>;

TEST_F(FaultyOptionTest, SettingsThatCannotBeWrittenAreReportedAndStayInTheDialog) {
  WriteSettings("5,2,3,2");
  FakeWindow& f = OpenOptions();
  fs.failRename = true;
  f.Type("combTani", "30");
  f.Click("optnSubete");
  f.Click("comdok");

  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt.rfind("設定を保存できませんでした。", 0), 0u);
  EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  // Still open with the user's values, so OK can be tried again once the file can be
  // written.
  ASSERT_FALSE(f.unloaded);
  EXPECT_EQ(f.Text("combTani"), "30");
  fs.failRename = false;
  f.Click("comdok");
  EXPECT_TRUE(f.unloaded);
  EXPECT_EQ(ReadBytes(SettingsPath()), "30,2,3,1\r\n");
}

TEST_F(OptionTest, HkIniSavedButHakarinIniNotSaysWhichWasSaved) {
  WriteSettings("5,2,3,2");
  // hakarin.ini cannot be replaced (a directory in its place); HK.ini can.
  std::filesystem::create_directory(dir.path() / "hakarin.ini");
  FakeWindow& f = OpenOptions();
  boxes.asked.clear();
  f.Type("combTani", "30");
  f.Click("comdok");

  ASSERT_EQ(boxes.asked.size(), 1u);
  const std::string& said = boxes.asked[0].prompt;
  EXPECT_EQ(said.rfind("HK.ini は保存しましたが、hakarin.ini は保存できませんでした。\n", 0), 0u)
      << said;
  EXPECT_EQ(said.find("設定を保存できませんでした"), std::string::npos) << said;
  EXPECT_EQ(test::KindOf(boxes.asked[0]), test::kWarningBox);
  // What the box says is what the disk holds.
  EXPECT_EQ(ReadBytes(SettingsPath()), "30,2,3,2\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "hakarin.ini"));
  EXPECT_FALSE(f.unloaded);
}

TEST_F(OptionTest, ReadableSettingsAreSavedWithoutAQuestion) {
  // Also when the file was unreadable when the dialog opened but is readable at OK.
  std::filesystem::create_directory(SettingsPath());
  // The directory cannot be read as settings, so the load shows its box and fills the controls
  // with the defaults.
  FakeWindow& f = OpenOptions();
  ASSERT_EQ(boxes.asked.size(), 1u);
  std::filesystem::remove(SettingsPath());
  WriteSettings("5,2,3,2");
  f.Click("comdok");
  // Still only the box from the load: whether to ask is decided by the state of the file at OK,
  // not by what the load found.
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_TRUE(f.unloaded);
  // OK writes what the controls show, here the defaults from the load, so the 5,2,3,2 that
  // appeared in the meantime is overwritten.
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");
}

}  // namespace
}  // namespace hakarin
