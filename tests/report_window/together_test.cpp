// The report window beside the options dialog and the about window: settings saved in
// the options show in the report at its next page, all three are open at once, and the
// End command takes them along.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include "report/formjoho.h"
#include "tests/report_window/report_fixture.h"
#include "windows/forminitform.h"
#include "windows/formoption.h"

namespace hakarin {
namespace {

using test::JanuaryPairs;
using test::ReportFixture;
using test::Settle;

struct PageButtonCase {
  const char* name;
  const char* button;
  bool fromPageTwo;  // first page is usable only from page two
  const char* rowZeroDate;
};

class SavedOptionsTest : public ReportFixture,
                         public ::testing::WithParamInterface<PageButtonCase> {};

TEST_P(SavedOptionsTest, ShowAtTheReportsNextPage) {
  const PageButtonCase& c = GetParam();
  // 08:07 to 17:53: 09:45 truncated on both sides, 10:00 to the nearer quarter.
  WriteLog("202601", JanuaryPairs(11, "08:07", "17:53"));
  FormJoho& report = Open();
  if (c.fromPageTwo)
    report.comdnext()->click();

  auto* options = new FormOption(module, nullptr, boxes.Function());
  options->show();
  options->findChild<QRadioButton*>("optnStaTikai")->click();
  options->findChild<QRadioButton*>("optnEndTikai")->click();
  options->findChild<QPushButton*>("comdok")->click();
  Settle();
  ASSERT_EQ(test::ReadBytes(SettingsPath()), "15,3,3,1\r\n");

  // Nothing is rebuilt until a page is.
  EXPECT_EQ(report.cell(0, 6)->text(), "09:45");
  report.findChild<QPushButton*>(c.button)->click();
  EXPECT_EQ(report.cell(0, 0)->text(), c.rowZeroDate);
  EXPECT_EQ(report.cell(0, 6)->text(), "10:00");
  EXPECT_TRUE(boxes.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, SavedOptionsTest,
                         ::testing::Values(PageButtonCase{"redisplay", "comdHyoji", false, "01/05"},
                                           PageButtonCase{"first_page", "comdtop", true, "01/05"},
                                           PageButtonCase{"next_page", "comdnext", false, "01/15"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tray program's windows as the program plugs them in.
class AllWindowsTest : public test::TrayFixture {
 protected:
  AllWindowsTest() {
    form.setReportFactory(
        [this](QWidget* owner) { return new FormJoho(module, owner, boxes.Function()); });
    test::WriteBytes(Log(), test::LogBytes(2, {test::At(1998, 2, 3, "08:59", kStart),
                                               test::At(1998, 2, 3, "18:03", kEnd)}));
  }
};

TEST_F(AllWindowsTest, ReportOptionsAndAboutOpenTogetherModelessAndEndTakesThemAlong) {
  form.FormLoad();
  form.MenujohoClick();
  form.MenuoptionClick();
  form.MenuversionClick();
  QPointer<FormJoho> report = qobject_cast<FormJoho*>(form.windows().Find("formjoho"));
  QPointer<FormOption> options = qobject_cast<FormOption*>(form.windows().Find("formoption"));
  QPointer<QWidget> about = form.windows().Find("formversion");
  ASSERT_TRUE(report && options && about);
  for (QWidget* w : {static_cast<QWidget*>(report), static_cast<QWidget*>(options), about.data()}) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
  }
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(report->cell(0, 6)->text(), "09:15");  // 08:45 to 18:00, both truncated

  // Each keeps working while the others are open: the start rounded up instead.
  options->findChild<QRadioButton*>("optnStaAge")->click();
  options->findChild<QPushButton*>("comdok")->click();
  Settle();
  EXPECT_TRUE(options.isNull());
  report->findChild<QPushButton*>("comdHyoji")->click();
  EXPECT_EQ(report->cell(0, 6)->text(), "09:00");  // 09:00 to 18:00
  form.MenuoptionClick();
  options = qobject_cast<FormOption*>(form.windows().Find("formoption"));
  ASSERT_TRUE(options);

  form.MenuendClick();
  EXPECT_TRUE(report.isNull());
  EXPECT_TRUE(options.isNull());
  EXPECT_TRUE(about.isNull());
  EXPECT_EQ(Kinds(), (std::vector<int>{1, 2, 2}));
}

}  // namespace
}  // namespace hakarin
