// The options dialog's own settings (hakarin.ini): shown as the file holds them, the away
// minutes checked only while their check box is on, OK writing the file and the running
// program following at once, Cancel and Close writing nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/formoption.h"
#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using forms::FormOption;
using test::FakeWindow;
using test::ReadBytes;
using test::WriteBytes;

// Drives the options dialog through a fake window and checks the program settings in three places:
// the controls, the bytes of hakarin.ini and module.programSettings(). A test puts hakarin.ini in
// the fixture's directory first and opens the dialog after that, since the controls are compared
// with the file as soon as the dialog is open. It then clicks and types by control name, and a
// click on comdok runs the save. The directory, the recorded message boxes and the module belong
// to the fixture, so what one open leaves behind is still there for a second open in the same
// test.
class ProgramOptionTest : public test::FormTest {
 protected:
  std::filesystem::path ProgramIni() const { return dir / "hakarin.ini"; }
  FakeWindow& OpenOptions() { return Open(FormOption::kName); }
};

// One hakarin.ini and the controls it must give. The minutes text is checked even when away is
// false: the disabled box then shows 30, ready for the check box to be turned on.
struct ShowCase {
  const char* name;
  const char* file;  // nullptr: no hakarin.ini
  bool sleep;
  bool away;
  const char* minutes;
};

class ProgramShowTest : public ProgramOptionTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ProgramShowTest, TheFileIsShownAndNotMade) {
  const ShowCase& c = GetParam();
  if (c.file != nullptr)
    WriteBytes(ProgramIni(), c.file);
  FakeWindow& f = OpenOptions();
  EXPECT_EQ(f.IsChecked("chekSleep"), c.sleep);
  EXPECT_EQ(f.IsChecked("chekAway"), c.away);
  EXPECT_EQ(f.Text("combAway"), c.minutes);
  EXPECT_EQ(f.IsEnabled("combAway"), c.away);
  // Opening must leave the disk as it was: a missing file stays missing, and a present one keeps
  // its bytes, bad values included.
  EXPECT_EQ(std::filesystem::exists(ProgramIni()), c.file != nullptr);
  if (c.file != nullptr) {
    EXPECT_EQ(ReadBytes(ProgramIni()), c.file);
  }
}

// In the file 0 minutes means off, so the check box is clear and the box shows 30, not 0. Values
// that cannot be used give the defaults: lunch is no number and sleep_records=2 is neither 0 nor
// 1.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramShowTest,
    ::testing::Values(ShowCase{"no_file", nullptr, true, false, "30"},
                      ShowCase{"away_and_no_sleep", "away_after_minutes=45\r\nsleep_records=0\r\n",
                               false, true, "45"},
                      ShowCase{"off", "away_after_minutes=0\r\n", true, false, "30"},
                      ShowCase{"bad_values_show_the_defaults",
                               "away_after_minutes=lunch\r\nsleep_records=2\r\n", true, false,
                               "30"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a file the away setting starts off. The second click shows that the controls follow the
// check box both ways.
TEST_F(ProgramOptionTest, TheAwayCheckBoxEnablesItsMinutesAndTheirLabels) {
  FakeWindow& f = OpenOptions();
  const auto enabled = [&f](bool on) {
    for (const char* c : {"combAway", "lablAway", "lablAwayFun"})
      EXPECT_EQ(f.IsEnabled(c), on) << c;
  };
  enabled(false);
  f.Click("chekAway");
  EXPECT_TRUE(f.IsChecked("chekAway"));
  enabled(true);
  f.Click("chekAway");
  enabled(false);
}

struct OkCase {
  const char* name;
  std::function<void(FakeWindow&)> change;
  // The values are given as awayAfterMinutes, then sleepRecords; 0 minutes stands for a clear away
  // check box.
  ProgramSettings values;
};

class ProgramOkTest : public ProgramOptionTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(ProgramOkTest, OkWritesTheFileKeepingOtherLinesAndTheProgramFollows) {
  const OkCase& c = GetParam();
  // The seed has a comment, bare \n line ends and no away_after_minutes line, so the result shows
  // what is kept, what is changed in place and what is added.
  WriteBytes(ProgramIni(), "# mine\nsleep_records=1\n");
  FakeWindow& f = OpenOptions();
  c.change(f);
  f.Click("comdok");
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(f.unloaded);
  // For away_picked this is "# mine", sleep_records=1 and away_after_minutes=5, each ended by
  // \r\n. The away line is written even when its value is 0.
  EXPECT_EQ(ReadBytes(ProgramIni()),
            "# mine\r\nsleep_records=" + std::to_string(c.values.sleepRecords ? 1 : 0) +
                "\r\naway_after_minutes=" + std::to_string(c.values.awayAfterMinutes) + "\r\n");
  EXPECT_EQ(module.programSettings(), c.values);
  EXPECT_EQ(ReadBytes(SettingsPath()), "15,1,1,1\r\n");  // HK.ini saved as well
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ProgramOkTest,
    ::testing::Values(
        OkCase{"unchanged", [](FakeWindow&) {}, {0, true}},
        OkCase{"away_on_as_shown", [](FakeWindow& f) { f.Click("chekAway"); }, {30, true}},
        OkCase{"away_picked",
               [](FakeWindow& f) {
                 f.Click("chekAway");
                 f.Pick("combAway", 0);
               },
               {5, true}},
        OkCase{"away_limits_and_full_width",
               [](FakeWindow& f) {
                 f.Click("chekAway");
                 f.Type("combAway", " １４４０ ");
               },
               {1440, true}},
        OkCase{"away_one_with_zeros",
               [](FakeWindow& f) {
                 f.Click("chekAway");
                 f.Type("combAway", "0001");
               },
               {1, true}},
        OkCase{"sleep_off", [](FakeWindow& f) { f.Click("chekSleep"); }, {0, false}},
        // With its check box off the minutes are not looked at.
        OkCase{"bad_minutes_while_off",
               [](FakeWindow& f) { f.Type("combAway", "lunch"); },
               {0, true}}),
    [](const auto& info) { return std::string(info.param.name); });

class RefusedAwayTest : public ProgramOptionTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedAwayTest, RefusedBeforeEitherFileIsTouched) {
  WriteSettings("5,2,3,2");
  FakeWindow& f = OpenOptions();
  f.Click("chekAway");
  // A second, valid change: the refusal must neither apply it to the program nor undo it in the
  // dialog.
  f.Click("chekSleep");
  f.Type("combAway", GetParam());
  // Emptied so that the focus checked below can only have been set by the click on comdok.
  f.focus.clear();
  f.Click("comdok");
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0], forms::AwayRefusedMessage());
  EXPECT_NE(boxes.asked[0].prompt.find("1 から 1440"), std::string::npos);
  EXPECT_FALSE(f.unloaded);
  EXPECT_EQ(f.focus, "combAway");
  EXPECT_EQ(f.Text("combAway"), GetParam());
  EXPECT_FALSE(f.IsChecked("chekSleep"));  // what the user set stays
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  EXPECT_EQ(module.programSettings(), ProgramSettings{});
}

// 0 and 1441 lie just outside the range of 1 to 1440, and the twenty nines do not fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedAwayTest,
                         ::testing::Values("", " ", "0", "1441", "10000", "-5", "1.5", "30分",
                                           "abc", "99999999999999999999"));

TEST_F(ProgramOptionTest, CancelAndCloseWriteNothingAndChangeNothing) {
  for (const char* button : {"comdcancel", "cmndtojiru"}) {
    SCOPED_TRACE(button);
    FakeWindow& f = OpenOptions();
    f.Click("chekAway");
    f.Click("chekSleep");
    f.Click(button);
    EXPECT_TRUE(f.unloaded);
    EXPECT_FALSE(std::filesystem::exists(ProgramIni()));
    EXPECT_EQ(module.programSettings(), ProgramSettings{});
  }
}

TEST_F(ProgramOptionTest, AFileThatCannotBeReadIsNotReplacedAndTheDialogStays) {
  std::filesystem::create_directory(ProgramIni());
  FakeWindow& f = OpenOptions();
  EXPECT_TRUE(f.IsChecked("chekSleep"));  // the defaults
  f.Click("chekAway");
  f.Click("comdok");
  // The list is not cleared after the open, so this one box is all that opening and OK show
  // together.
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_NE(boxes.asked[0].prompt.find("hakarin.ini"), std::string::npos);
  EXPECT_FALSE(f.unloaded);
  EXPECT_TRUE(std::filesystem::is_directory(ProgramIni()));
  // The running program follows what OK was given, as it does HK.ini's values.
  EXPECT_EQ(module.programSettings(), (ProgramSettings{30, true}));
}

}  // namespace
}  // namespace hakarin
