// The options dialog's own settings (hakarin.ini): shown as the file holds them, the away
// minutes checked only while their check box is on, OK writing the file and the running
// program following at once, Cancel and Close writing nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "forms/options_dialog.h"
#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using forms::OptionsDialog;
using test::FakeWindow;
using test::ReadBytes;
using test::WriteBytes;

// Runs the options dialog on a fake window and follows three program settings, sleep, away and
// idle, from hakarin.ini to the controls and from the controls back to the file and
// module.programSettings(). Away and idle work alike: a check box switches the setting on, and its
// own minutes box gives the value. A test prepares the file before it opens the dialog, changes
// controls by name, then clicks comdok to save or one of the other two buttons to leave. The
// fixture's directory, message boxes and module last for the whole test, so a second open sees
// what the first one did.
class ProgramOptionTest : public test::FormTest {
 protected:
  std::filesystem::path ProgramIni() const { return dir / "hakarin.ini"; }
  FakeWindow& OpenOptions() { return Open(OptionsDialog::kName); }
};

// One hakarin.ini and the controls it must give. The idle members have initializers, so a case
// that leaves them out still checks that idle is off and its disabled box shows 10.
struct ShowCase {
  const char* name;
  const char* file;  // nullptr: no hakarin.ini
  bool sleep;
  bool away;
  const char* minutes;
  bool idle = false;
  const char* idleMinutes = "10";
};

class ProgramShowTest : public ProgramOptionTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ProgramShowTest, TheFileIsShownAndNotMade) {
  const ShowCase& c = GetParam();
  if (c.file != nullptr)
    WriteBytes(ProgramIni(), c.file);
  // The file has to be in place by now, because the controls are compared with it straight after
  // the open.
  FakeWindow& f = OpenOptions();
  EXPECT_EQ(f.IsChecked("chekSleep"), c.sleep);
  EXPECT_EQ(f.IsChecked("chekAway"), c.away);
  EXPECT_EQ(f.Text("combAway"), c.minutes);
  EXPECT_EQ(f.IsEnabled("combAway"), c.away);
  EXPECT_EQ(f.IsChecked("chekIdle"), c.idle);
  EXPECT_EQ(f.Text("combIdle"), c.idleMinutes);
  EXPECT_EQ(f.IsEnabled("combIdle"), c.idle);
  // Showing the settings must not write them: no file is made, and a present one keeps its bytes,
  // even those the dialog could not use.
  EXPECT_EQ(std::filesystem::exists(ProgramIni()), c.file != nullptr);
  if (c.file != nullptr) {
    EXPECT_EQ(ReadBytes(ProgramIni()), c.file);
  }
}

// A minutes value of 0 or a missing line means off, and the box then shows its default, 30 for
// away and 10 for idle. The two settings are read apart: idle_after_minutes=7 alone turns on idle
// and leaves away off with 30. An unusable value such as x or lunch is shown as the default too.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramShowTest,
    ::testing::Values(
        ShowCase{"no_file", nullptr, true, false, "30"},
        ShowCase{"away_and_no_sleep", "away_after_minutes=45\r\nsleep_records=0\r\n", false, true,
                 "45"},
        ShowCase{"off", "away_after_minutes=0\r\n", true, false, "30"},
        ShowCase{"idle_alone", "idle_after_minutes=7\r\n", true, false, "30", true, "7"},
        ShowCase{"idle_and_away", "away_after_minutes=45\r\nidle_after_minutes=1440\r\n", true,
                 true, "45", true, "1440"},
        ShowCase{"idle_bad_shows_the_default", "idle_after_minutes=x\r\n", true, false, "30", false,
                 "10"},
        ShowCase{"bad_values_show_the_defaults", "away_after_minutes=lunch\r\nsleep_records=2\r\n",
                 true, false, "30"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramOptionTest, EachAwayCheckBoxEnablesItsOwnMinutesAndTheirLabels) {
  FakeWindow& f = OpenOptions();
  const std::vector<const char*> away = {"combAway", "lablAway", "lablAwayFun"};
  const std::vector<const char*> idle = {"combIdle", "lablIdle", "lablIdleFun"};
  const auto enabled = [&f](const std::vector<const char*>& controls, bool on) {
    for (const char* c : controls)
      EXPECT_EQ(f.IsEnabled(c), on) << c;
  };
  // Runs the same steps once for each check box, with the two control lists swapped. A round ends
  // with its own controls disabled again, which the next round needs, as there they are the other
  // list and must be off.
  for (const auto& [check, own, other] :
       {std::tuple{"chekAway", away, idle}, std::tuple{"chekIdle", idle, away}}) {
    SCOPED_TRACE(check);
    enabled(own, false);
    f.Click(check);
    EXPECT_TRUE(f.IsChecked(check));
    enabled(own, true);
    // Fails if the two check boxes were wired to each other's controls or to one shared state.
    enabled(other, false);
    f.Click(check);
    enabled(own, false);
  }
}

// A change made in the dialog and the settings that OK must then produce. Cases that name only
// idleAfterMinutes leave the other members at their defaults, away off and sleep on, which match
// the seeded file.
struct OkCase {
  const char* name;
  std::function<void(FakeWindow&)> change;
  ProgramSettings values;
};

class ProgramOkTest : public ProgramOptionTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(ProgramOkTest, OkWritesTheFileKeepingOtherLinesAndTheProgramFollows) {
  const OkCase& c = GetParam();
  // Seeded with a comment, bare \n line ends and only one of the three keys, so that keeping,
  // changing and adding lines are all seen in one save.
  WriteBytes(ProgramIni(), "# mine\nsleep_records=1\n");
  FakeWindow& f = OpenOptions();
  c.change(f);
  f.Click("comdok");
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(f.unloaded);
  // The idle line is expected only when idle is on, while the away line is there even as
  // away_after_minutes=0. For idle_typed_beside_away the lines are "# mine", sleep_records=1,
  // away_after_minutes=30 and idle_after_minutes=1440, each ended by \r\n.
  EXPECT_EQ(ReadBytes(ProgramIni()),
            "# mine\r\nsleep_records=" + std::to_string(c.values.sleepRecords ? 1 : 0) +
                "\r\naway_after_minutes=" + std::to_string(c.values.awayAfterMinutes) + "\r\n" +
                (c.values.idleAfterMinutes > 0
                     ? "idle_after_minutes=" + std::to_string(c.values.idleAfterMinutes) + "\r\n"
                     : ""));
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
                 // The first list item is 5, which differs from the 30 shown before, so the saved
                 // value must come from the pick.
                 f.Pick("combAway", 0);
               },
               {5, true}},
        OkCase{"away_limits_and_full_width",
               [](FakeWindow& f) {
                 f.Click("chekAway");
                 // 1440 is the upper limit, here in full-width digits with blanks around them; the
                 // next case takes the lower limit, 1, with leading zeros.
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
        OkCase{"idle_on_as_shown",
               [](FakeWindow& f) { f.Click("chekIdle"); },
               {.idleAfterMinutes = 10}},
        OkCase{"idle_typed_beside_away",
               [](FakeWindow& f) {
                 f.Click("chekAway");
                 f.Click("chekIdle");
                 f.Type("combIdle", "１４４０");
               },
               {.awayAfterMinutes = 30, .idleAfterMinutes = 1440}},
        OkCase{"idle_picked",
               [](FakeWindow& f) {
                 f.Click("chekIdle");
                 f.Pick("combIdle", 0);
               },
               {.idleAfterMinutes = 5}},
        OkCase{"bad_minutes_while_off",
               [](FakeWindow& f) {
                 // Both texts would be refused with their check boxes on. With them off, OK saves
                 // 0 minutes for each and shows no box.
                 f.Type("combAway", "lunch");
                 f.Type("combIdle", "0");
               },
               {0, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each minutes box refuses the same texts, the away box's and the idle box's alike.
struct RefusedCase {
  const char* check;
  const char* box;
  std::string text;
};

class RefusedAwayTest : public ProgramOptionTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

// Each case turns on one check box only, so the other minutes box cannot be the cause of the
// refusal.
TEST_P(RefusedAwayTest, RefusedBeforeEitherFileIsTouched) {
  const RefusedCase& c = GetParam();
  WriteSettings("5,2,3,2");
  FakeWindow& f = OpenOptions();
  f.Click(c.check);
  f.Click("chekSleep");
  f.Type(c.box, c.text);
  // Emptied so that the focus found after the click on comdok was set by that click and not by an
  // earlier step.
  f.focus.clear();
  f.Click("comdok");
  ASSERT_EQ(boxes.asked.size(), 1u);
  // The case holds a plain char pointer, so it is made a string to compare the text and not the
  // address.
  EXPECT_EQ(boxes.asked[0], std::string(c.box) == "combAway" ? forms::AwayRefusedMessage()
                                                             : forms::IdleRefusedMessage());
  EXPECT_NE(boxes.asked[0].prompt.find("1 から 1440"), std::string::npos);
  EXPECT_FALSE(f.unloaded);
  EXPECT_EQ(f.focus, c.box);
  EXPECT_EQ(f.Text(c.box), c.text);
  EXPECT_FALSE(f.IsChecked("chekSleep"));  // what the user set stays
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  // HK.ini alone in the directory means that hakarin.ini was not made and no half-written file was
  // left.
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  EXPECT_EQ(module.programSettings(), ProgramSettings{});
}

// Builds 20 cases, ten texts for each of the two boxes, away first. 0 and 1441 are the nearest
// values outside 1 to 1440, and the twenty nines are too large for 64 bits.
std::vector<RefusedCase> RefusedCases() {
  std::vector<RefusedCase> cases;
  // The first pair sets the element type of the list; the second, a bare brace list, is converted
  // to it.
  for (const auto& [check, box] : {std::pair{"chekAway", "combAway"}, {"chekIdle", "combIdle"}}) {
    for (const char* text :
         {"", " ", "0", "1441", "10000", "-5", "1.5", "30分", "abc", "99999999999999999999"})
      cases.push_back({check, box, text});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedAwayTest, ::testing::ValuesIn(RefusedCases()));

// Both buttons run in one test on the same directory and module, so the second open starts from
// the defaults only if the first round changed nothing.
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
  // A directory under the file's name can be neither read as settings nor replaced by a file.
  std::filesystem::create_directory(ProgramIni());
  FakeWindow& f = OpenOptions();
  EXPECT_TRUE(f.IsChecked("chekSleep"));  // the defaults
  f.Click("chekAway");
  f.Click("comdok");
  // Counts the boxes since the start of the test: opening and OK together show just this one.
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_NE(boxes.asked[0].prompt.find("hakarin.ini"), std::string::npos);
  EXPECT_FALSE(f.unloaded);
  EXPECT_TRUE(std::filesystem::is_directory(ProgramIni()));
  // The running program follows what OK was given, as it does HK.ini's values.
  EXPECT_EQ(module.programSettings(), (ProgramSettings{30, true}));
}

}  // namespace
}  // namespace hakarin
