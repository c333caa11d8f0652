// The options dialog's daily target and working days: shown as hakarin.ini holds them,
// enabled with their check box, checked on OK like the unit box, and written with the rest.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "forms/options_dialog.h"
#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using forms::OptionsDialog;
using test::FakeWindow;
using test::ReadBytes;
using test::WriteBytes;

// Monday to Sunday in order: the box at index d stands for day digit d + 1, the digit that
// work_days uses in hakarin.ini, so reordering the names would break DaysShown.
constexpr std::array<const char*, 7> kDays = {"chekKinmu1", "chekKinmu2", "chekKinmu3",
                                              "chekKinmu4", "chekKinmu5", "chekKinmu6",
                                              "chekKinmu7"};

class TargetOptionTest : public test::FormTest {
 protected:
  // A different file from the one SettingsPath() names; the dialog's OK can write both, so the
  // refusal tests look at each.
  std::filesystem::path ProgramIni() const { return dir / "hakarin.ini"; }
  FakeWindow& OpenOptions() { return Open(OptionsDialog::kName); }
  // The working days as the seven boxes show them: "1234500" for Monday to Friday.
  static std::string DaysShown(const FakeWindow& f) {
    std::string shown;
    // A box that is not ticked leaves a 0 in its place, so the text is always seven characters
    // long. work_days=6123 therefore reads "1230060", whatever the order of the digits in the
    // file.
    for (std::size_t d = 0; d < kDays.size(); ++d)
      shown.push_back(f.IsChecked(kDays[d]) ? static_cast<char>('1' + d) : '0');
    return shown;
  }
};

struct ShowCase {
  const char* name;
  const char* file;  // nullptr: no hakarin.ini
  bool on;
  // Expected even when the target is off, because the disabled box still shows a time.
  const char* target;
  const char* days;
};

class TargetShowTest : public TargetOptionTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(TargetShowTest, TheFileIsShown) {
  const ShowCase& c = GetParam();
  // The file has to be there before the dialog opens, since the test reads what the dialog shows
  // on opening.
  if (c.file != nullptr)
    WriteBytes(ProgramIni(), c.file);
  FakeWindow& f = OpenOptions();
  EXPECT_EQ(f.IsChecked("chekTarget"), c.on);
  EXPECT_EQ(f.Text("combTarget"), c.target);
  EXPECT_EQ(DaysShown(f), c.days);
  EXPECT_EQ(f.IsEnabled("combTarget"), c.on);
  for (const char* d : kDays)
    EXPECT_EQ(f.IsEnabled(d), c.on) << d;
}

// 465 minutes are 7 * 60 + 45, shown as 7:45. A target of 0 means off: the box falls back to 8:00,
// while the stored days stay visible though disabled. Neither "8h" nor day 9 is accepted, so both
// settings show their defaults.
INSTANTIATE_TEST_SUITE_P(
    Files, TargetShowTest,
    ::testing::Values(
        ShowCase{"no_file", nullptr, false, "8:00", "1234500"},
        ShowCase{"set", "target_minutes=465\r\nwork_days=6123\r\n", true, "7:45", "1230060"},
        ShowCase{"off_with_days", "target_minutes=0\r\nwork_days=7\r\n", false, "8:00", "0000007"},
        ShowCase{"bad_values_show_the_defaults", "target_minutes=8h\r\nwork_days=9\r\n", false,
                 "8:00", "1234500"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no hakarin.ini the target starts off, so the first click turns it on and the second turns
// it off again.
TEST_F(TargetOptionTest, TheCheckBoxEnablesTheTargetAndTheDays) {
  FakeWindow& f = OpenOptions();
  f.Click("chekTarget");
  EXPECT_TRUE(f.IsEnabled("combTarget"));
  EXPECT_TRUE(f.IsEnabled("chekKinmu7"));
  f.Click("chekTarget");
  EXPECT_FALSE(f.IsEnabled("combTarget"));
  EXPECT_FALSE(f.IsEnabled("chekKinmu1"));
}

struct OkCase {
  const char* name;
  const char* file;
  std::function<void(FakeWindow&)> change;
  const char* written;
  int target;
  // One bit for each day digit, with bit 0 unused: days 23456 set bits 2 to 6, which is 0b1111100.
  WorkDays days;
};

class TargetOkTest : public TargetOptionTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(TargetOkTest, OkWritesHakarinIniAndTheProgramFollows) {
  const OkCase& c = GetParam();
  WriteBytes(ProgramIni(), c.file);
  FakeWindow& f = OpenOptions();
  c.change(f);
  f.Click("comdok");
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(f.unloaded);
  // Compared byte for byte, so the order of the lines, their CR LF and the user's own comment line
  // all count.
  EXPECT_EQ(ReadBytes(ProgramIni()), c.written);
  EXPECT_EQ(module.programSettings().targetMinutes, c.target);
  EXPECT_EQ(module.programSettings().workDays, c.days);
}

constexpr const char* kPlain = "# mine\r\n";
constexpr const char* kAfter = "# mine\r\naway_after_minutes=0\r\nsleep_records=1\r\n";

// A key the file already has keeps its line and only its value changes; missing keys are appended.
// So "target_minutes=1" becomes "target_minutes=1440" (24:00, the longest target) on the first
// line, with the other settings after it. Turning the target off writes 0 there instead of
// dropping the line.
INSTANTIATE_TEST_SUITE_P(
    Changes, TargetOkTest,
    ::testing::Values(
        // No target: the file gets no line of it.
        OkCase{"unchanged", kPlain, [](FakeWindow&) {}, kAfter, 0, kMondayToFriday},
        OkCase{"on_as_shown", kPlain, [](FakeWindow& f) { f.Click("chekTarget"); },
               "# mine\r\naway_after_minutes=0\r\nsleep_records=1\r\ntarget_minutes=480\r\n"
               "work_days=12345\r\n",
               480, kMondayToFriday},
        OkCase{"full_width_hours_and_days_changed", kPlain,
               [](FakeWindow& f) {
                 // Turned on first, because the target and the day boxes are disabled until then.
                 f.Click("chekTarget");
                 f.Type("combTarget", " ７：４５ ");
                 // The days start as 12345: this click clears Monday and the next one adds
                 // Saturday, giving 23456.
                 f.Click("chekKinmu1");
                 f.Click("chekKinmu6");
               },
               "# mine\r\naway_after_minutes=0\r\nsleep_records=1\r\ntarget_minutes=465\r\n"
               "work_days=23456\r\n",
               465, 0b1111100},
        OkCase{"minutes_alone_and_a_whole_day", "target_minutes=1\r\n",
               [](FakeWindow& f) { f.Type("combTarget", "24:00"); },
               "target_minutes=1440\r\naway_after_minutes=0\r\nsleep_records=1\r\n"
               "work_days=12345\r\n",
               1440, kMondayToFriday},
        OkCase{"minutes", "target_minutes=1\r\n",
               [](FakeWindow& f) { f.Type("combTarget", "４５０"); },
               "target_minutes=450\r\naway_after_minutes=0\r\nsleep_records=1\r\n"
               "work_days=12345\r\n",
               450, kMondayToFriday},
        // Turned off: the target is 0, the working days stay as they were.
        OkCase{"turned_off", "work_days=6\r\ntarget_minutes=480\r\n",
               [](FakeWindow& f) { f.Click("chekTarget"); },
               "work_days=6\r\ntarget_minutes=0\r\naway_after_minutes=0\r\nsleep_records=1\r\n", 0,
               0b1000000},
        // The other settings of the dialog leave a target as the file holds it.
        OkCase{"away_changed_target_kept", "target_minutes=420\r\nwork_days=1234567\r\n",
               [](FakeWindow& f) { f.Click("chekAway"); },
               "target_minutes=420\r\nwork_days=1234567\r\naway_after_minutes=30\r\n"
               "sleep_records=1\r\n",
               420, 0b11111110}),
    [](const auto& info) { return std::string(info.param.name); });

class RefusedTargetTest : public TargetOptionTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedTargetTest, RefusedBeforeEitherFileIsTouched) {
  // Gives HK.ini known contents, so that a write to it before the refusal would show.
  WriteSettings("5,2,3,2");
  FakeWindow& f = OpenOptions();
  f.Click("chekTarget");
  f.Type("combTarget", GetParam());
  // Emptied so that the focus check below can only pass if OK itself moves the focus to the
  // target.
  f.focus.clear();
  f.Click("comdok");
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0], forms::TargetRefusedMessage());
  EXPECT_FALSE(f.unloaded);
  EXPECT_EQ(f.focus, "combTarget");
  // The refused text stays exactly as typed, ready to be corrected.
  EXPECT_EQ(f.Text("combTarget"), GetParam());
  EXPECT_EQ(ReadBytes(SettingsPath()), "5,2,3,2\r\n");
  // The listing would also reveal a new hakarin.ini or a leftover temp file.
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\n");
  EXPECT_EQ(module.programSettings(), ProgramSettings{});
}

// Zero and anything above 1440 minutes are out of range, so 24:01 and 1441 fail just past the
// limit. After a colon exactly two digits below 60 are needed, which rules out 8:5, 8:60 and
// 8:000. Full-width digits are accepted elsewhere, but a full-width full stop is no colon.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedTargetTest,
                         ::testing::Values("", " ", "0", "0:00", "24:01", "25:00", "8:5", "8:60",
                                           "8:000", "1441", "-1", "8時間", "8:00:00", ":30",
                                           "8:", "８．００"));

TEST_F(TargetOptionTest, ATargetWithoutAWorkingDayIsRefused) {
  FakeWindow& f = OpenOptions();
  f.Click("chekTarget");
  for (const char* d : kDays) {
    // A click toggles, so clicking every box would tick Saturday and Sunday instead of leaving the
    // week empty.
    if (f.IsChecked(d))
      f.Click(d);
  }
  f.Click("comdok");
  ASSERT_EQ(boxes.asked.size(), 1u);
  // The target still shows its valid 8:00, so the missing days alone cause the refusal.
  EXPECT_EQ(boxes.asked[0], forms::WorkDaysRefusedMessage());
  EXPECT_FALSE(f.unloaded);
  EXPECT_FALSE(std::filesystem::exists(ProgramIni()));
}

}  // namespace
}  // namespace hakarin
