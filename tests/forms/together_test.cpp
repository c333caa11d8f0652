// The report window beside the options dialog and the about window: settings saved in
// the options show in the report at its next page, all three are open at once, and the
// End command takes them along.
#include <gtest/gtest.h>

#include "forms/options_dialog.h"
#include "forms/report_window.h"
#include "forms/tray_form.h"
#include "tests/forms/form_fixture.h"

namespace hakarin {
namespace {

using test::FakeWindow;
using test::JanuaryPairs;

struct PageButtonCase {
  const char* name;
  const char* button;
  bool fromPageTwo;  // first page is usable only from page two
  const char* rowZeroDate;
};

class SavedOptionsTest : public test::FormTest,
                         public ::testing::WithParamInterface<PageButtonCase> {};

TEST_P(SavedOptionsTest, ShowAtTheReportsNextPage) {
  const PageButtonCase& c = GetParam();
  // 08:07 to 17:53: 09:45 truncated on both sides, 10:00 to the nearer quarter.
  WriteLog("202601", JanuaryPairs(11, "08:07", "17:53"));
  FakeWindow& report = Open(forms::ReportWindow::kName);
  if (c.fromPageTwo)
    report.Click("comdnext");

  test::OpenWindow options = test::Open(forms::OptionsDialog::kName, module, boxes);
  options.window->Click("optnStaTikai");
  options.window->Click("optnEndTikai");
  options.window->Click("comdok");
  ASSERT_TRUE(options.window->unloaded);
  ASSERT_EQ(test::ReadBytes(SettingsPath()), "15,3,3,1\r\n");

  // Nothing is rebuilt until a page is.
  EXPECT_EQ(report.Text("lablktime_0"), "09:45");
  report.Click(c.button);
  EXPECT_EQ(report.Text("lablsdate_0"), c.rowZeroDate);
  EXPECT_EQ(report.Text("lablktime_0"), "10:00");
  EXPECT_TRUE(boxes.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, SavedOptionsTest,
                         ::testing::Values(PageButtonCase{"redisplay", "comdHyoji", false, "01/05"},
                                           PageButtonCase{"first_page", "comdtop", true, "01/05"},
                                           PageButtonCase{"next_page", "comdnext", false, "01/15"}),
                         [](const auto& info) { return std::string(info.param.name); });

class AllWindowsTest : public test::FormTestOn<> {
 protected:
  AllWindowsTest() {
    clock.Set({1998, 2, 3, 18, 3, 40});
    test::WriteBytes(LogPath("199802"), test::LogBytes(2, {test::At(1998, 2, 3, "08:59", kStart),
                                                           test::At(1998, 2, 3, "18:03", kEnd)}));
  }
  test::FakeShell shell{module, boxes};
  forms::TrayForm tray{module, shell};
};

TEST_F(AllWindowsTest, ReportOptionsAndAboutOpenTogetherAndEndTakesThemAlong) {
  tray.FormLoad();
  tray.OnShowReport();
  tray.OnShowOptions();
  tray.OnShowAbout();
  FakeWindow* report = shell.Window("formjoho");
  FakeWindow* options = shell.Window("formoption");
  ASSERT_TRUE(report && options && shell.Window("formversion"));
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(report->Text("lablktime_0"), "09:15");  // 08:45 to 18:00, both truncated

  // Each keeps working while the others are open: the start rounded up instead.
  options->Click("optnStaAge");
  options->Click("comdok");
  EXPECT_EQ(shell.Window("formoption"), nullptr);
  report->Click("comdHyoji");
  EXPECT_EQ(report->Text("lablktime_0"), "09:00");  // 09:00 to 18:00
  // Shown again while open: the same window, not loaded again.
  tray.OnShowReport();
  EXPECT_EQ(shell.Window("formjoho"), report);
  tray.OnShowOptions();
  ASSERT_NE(shell.Window("formoption"), nullptr);

  tray.OnEnd();
  for (const char* name : {"formjoho", "formoption", "formversion"})
    EXPECT_EQ(shell.Window(name), nullptr) << name;
  EXPECT_EQ(test::RecordedKinds(LogPath("199802")), (std::vector<int>{1, 2, 2}));
}

}  // namespace
}  // namespace hakarin
