// The report window: its frame, controls and grid in twips, the load, the page buttons
// and their enabled states, both display modes, the month without a log and typed month
// keys that name no file, the settings read afresh for every page, and unloading.
#include "report/formjoho.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "tests/report_window/report_fixture.h"
#include "windows/form_geometry.h"
#include "windows/window_registry.h"

namespace hakarin {
namespace {

using test::At;
using test::JanuaryPairs;
using test::JanuaryRow;
using test::kBlankRow;
using test::Page;
using test::ReportFixture;
using test::Rows;
using test::Settle;

// Twips to pixels where every value is a whole number of pixels, as all of this window's.
QRect Px(int left, int top, int width, int height) {
  // One pixel is 15 twips here, so 240 becomes 16. The check matters because the divisions below
  // drop a remainder silently, and a mistyped coordinate would pass as its neighbouring pixel. It
  // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  for (const int v : {left, top, width, height})
    EXPECT_EQ(v % 15, 0) << v;
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Finds a descendant by object name and class together, so a name carried by another class of
// widget also gives nullptr. The miss is recorded as a failure but does not stop the test; a
// caller that goes on to use the pointer needs its own ASSERT.
template <typename T>
T* Control(QWidget& w, const QString& name) {
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name.toStdString();
  return c;
}

QPushButton* Button(QWidget& w, const char* name) {
  return Control<QPushButton>(w, QString::fromLatin1(name));
}

// comdtop and comdnext enabled, as "top,next".
std::string Enabled(FormJoho& f) {
  // Both states go into one string so that a single comparison checks the pair and a failure
  // prints both. "0,1" is a first page with more to come, "1,0" a last page reached from an
  // earlier one.
  return std::string(f.comdtop()->isEnabled() ? "1" : "0") + "," +
         (f.comdnext()->isEnabled() ? "1" : "0");
}

// A log for the clock's month is written first, so that the load finds data and builds a page
// instead of asking the no-data box.
TEST_F(ReportFixture, FixedTopmostFrameWithTitleAndCloseBoxOnly) {
  WriteLog("202601", JanuaryPairs(1));
  FormJoho& f = Open();
  EXPECT_EQ(f.objectName(), "formjoho");
  EXPECT_EQ(f.windowTitle(), "時間情報表示");
  EXPECT_TRUE(f.isWindow());
  EXPECT_EQ(f.size(), QSize(354, 305));  // 5310 x 4575 twips
  // The size check above would also hold for a resizable window; equal minimum and maximum sizes
  // are what fix it.
  EXPECT_EQ(f.minimumSize(), f.maximumSize());
  const Qt::WindowFlags flags = f.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  // This hint turns off the default title bar decorations, so the title and the close box have to
  // be asked for by their own flags and the absent buttons stay absent.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Shown by its own load, without taking the focus, and not modal.
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_NE(QApplication::activeWindow(), &f);
  EXPECT_FALSE(f.isModal());
  // The window deletes itself when closed. The unloading tests rely on this when they expect their
  // QPointer to turn null.
  EXPECT_TRUE(f.testAttribute(Qt::WA_DeleteOnClose));
  // The window's font, which the two boxes use.
  EXPECT_EQ(f.font().families().value(0), "ＭＳ Ｐゴシック");
  EXPECT_EQ(f.font().pointSizeF(), 12);
  EXPECT_TRUE(f.font().bold());
  EXPECT_EQ(f.combnen()->font(), f.font());
  EXPECT_EQ(f.combtuki()->font(), f.font());
}

// One expected control. The checks below choose their branch by the widget's real class, not by a
// null `text`; `centred` is read for labels alone, and for a combo box neither of the two is
// looked at.
struct ControlCase {
  const char* name;
  const char* text;  // nullptr: a combo box
  QRect rect;        // pixels (from twips)
  double points;
  bool bold;
  bool centred;
};

TEST_F(ReportFixture, ControlsSitAtTheirTwipsWithTheirTextsAndFonts) {
  WriteLog("202601", JanuaryPairs(1));
  FormJoho& f = Open();
  // The table is local to the test so that the whole-pixel checks in Px run, and are reported, as
  // part of it. The first entry, for example, becomes a QRect of 16, 8, 73, 24.
  const ControlCase cases[] = {
      {"combnen", nullptr, Px(240, 120, 1095, 360), 12, true, false},
      {"LablNen", "年", Px(1440, 120, 375, 495), 14.25, true, false},
      {"combtuki", nullptr, Px(1800, 120, 855, 360), 12, true, false},
      {"labltuki", "月分", Px(2760, 120, 735, 375), 14.25, true, false},
      {"Label1_0", "＜開始情報＞", Px(240, 720, 1815, 255), 12, false, true},
      {"Label1_1", "＜終了情報＞", Px(2160, 720, 1935, 255), 12, false, true},
      {"labltdate_0", "日付", Px(240, 1080, 735, 255), 9, false, true},
      {"labltyobi_0", "曜日", Px(960, 1080, 495, 255), 9, false, true},
      {"labltstime_0", "時間", Px(1440, 1080, 615, 255), 9, false, true},
      {"labltdate_1", "日付", Px(2160, 1080, 855, 255), 9, false, true},
      {"labltyobi_1", "曜日", Px(3000, 1080, 495, 255), 9, false, true},
      {"labltstime_1", "時間", Px(3480, 1080, 615, 255), 9, false, true},
      {"labltktime", "経過時間", Px(4200, 1080, 855, 255), 9, false, true},
      {"comdHyoji", "再表示", Px(240, 3960, 1095, 375), 9, false, false},
      {"comdtop", "先頭ページ", Px(1440, 3960, 1095, 375), 9, false, false},
      {"comdnext", "次ページ", Px(2640, 3960, 1095, 375), 9, false, false},
      {"comdtojiru", "閉じる", Px(3960, 3960, 1095, 375), 9, false, false},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up as a plain QWidget because the table mixes labels, buttons and combo boxes; the
    // casts below sort them out.
    QWidget* w = Control<QWidget>(f, QString::fromLatin1(c.name));
    // A missing control ends the whole test here, not just this round of the loop, since the
    // checks that follow dereference it.
    ASSERT_NE(w, nullptr);
    // geometry() is relative to the parent, so the expected rectangles mean window coordinates
    // only if the parent is the window itself.
    EXPECT_EQ(w->parentWidget(), &f);
    EXPECT_EQ(w->geometry(), c.rect);
    EXPECT_EQ(w->font().families().value(0), "ＭＳ Ｐゴシック");
    EXPECT_EQ(w->font().pointSizeF(), c.points);
    EXPECT_EQ(w->font().bold(), c.bold);
    if (auto* l = qobject_cast<QLabel*>(w)) {
      EXPECT_EQ(l->text(), QString::fromUtf8(c.text));
      EXPECT_EQ(l->alignment().testFlag(Qt::AlignHCenter), c.centred);
      EXPECT_EQ(l->frameShape(), QFrame::NoFrame);  // headings have no border
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
    } else {
      auto* box = qobject_cast<QComboBox*>(w);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isEditable());  // typed or picked
    }
  }
}

// Checks each cell both by object name and through cell(r, c), which ties the naming scheme
// "lablsdate_0" to the row and column numbers that the other tests use.
TEST_F(ReportFixture, GridCellsAreBorderedWhiteLabelsWhoseBordersMeet) {
  WriteLog("202601", JanuaryPairs(1));
  FormJoho& f = Open();
  // Left edges and widths in twips, by column: start date, weekday and time, then the same three
  // for the end, then the elapsed time. The three arrays are read with one index and must keep the
  // same order.
  const int left[] = {240, 960, 1440, 2160, 3000, 3480, 4200};
  const int width[] = {735, 495, 615, 855, 495, 615, 855};
  const char* names[] = {"lablsdate", "lablsyobi", "lablstime", "labledate",
                         "lableyobi", "labletime", "lablktime"};
  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c) {
      const QString name = QStringLiteral("%1_%2").arg(QString::fromLatin1(names[c])).arg(r);
      SCOPED_TRACE(name.toStdString());
      QLabel* l = Control<QLabel>(f, name);
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l, f.cell(r, c));
      // Rows are 240 twips apart but 255 high, 16 and 17 pixels, which makes each row overlap the
      // one above by one pixel. Row 1 starts at 1560 twips, pixel 104, and that is also the last
      // pixel of row 0 (88 + 17 - 1).
      EXPECT_EQ(l->geometry(), Px(left[c], 1320 + 240 * r, width[c], 255));
      EXPECT_EQ(l->frameShape(), QFrame::Box);
      EXPECT_EQ(l->lineWidth(), 1);
      // A child widget does not fill its own background by default, so the white in the palette
      // would not be painted without this.
      EXPECT_TRUE(l->autoFillBackground());
      EXPECT_EQ(l->palette().color(QPalette::Window), QColor(Qt::white));
      // The mask leaves the vertical part of the alignment out of the comparison.
      EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
      EXPECT_EQ(l->font().pointSizeF(), 9);
      EXPECT_FALSE(l->font().bold());
    }
  }
  // Neighbouring rows, and neighbouring columns within a group, share one pixel of border;
  // the groups stand apart.
  EXPECT_EQ(f.cell(0, 0)->geometry().bottom(), f.cell(1, 0)->geometry().top());
  // QRect::right() is the last pixel inside, left + width - 1. Column 0 ends at 16 + 49 - 1 = 64,
  // and column 1 starts at 960 / 15 = 64.
  EXPECT_EQ(f.cell(0, 0)->geometry().right(), f.cell(0, 1)->geometry().left());
  EXPECT_EQ(f.cell(0, 4)->geometry().right(), f.cell(0, 5)->geometry().left());
  // The extra 1 demands at least one free pixel, not mere adjacency: column 2 ends at pixel 136
  // and column 3 starts at 144.
  EXPECT_LT(f.cell(0, 2)->geometry().right() + 1, f.cell(0, 3)->geometry().left());
  EXPECT_LT(f.cell(0, 5)->geometry().right() + 1, f.cell(0, 6)->geometry().left());
}

TEST_F(ReportFixture, CentredOnTheScreenByItsOuterSize) {
  WriteLog("202601", JanuaryPairs(1));
  FormJoho& f = Open();
  // The expected position is worked out for this screen, where 800 pixels are 12000 twips. Screen
  // and frame sizes are asserted first so that another platform setup stops the test there and is
  // not taken for a centring error.
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
  // The offscreen platform frames windows with 2 pixels: outer 358 x 309 pixels, 5370 x
  // 4635 twips. (12000 - 5370) / 2 = 3315 twips; (12000 - 4635) / 2 = 3682 twips, 245.5
  // pixels, placed at 245.
  ASSERT_EQ(f.frameGeometry().size(), QSize(358, 309));
  EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(221, 245));
}

// One "today" for the load. `year` and `month` are the texts expected in the boxes and, joined,
// the key of the log file, so the month is padded to two digits.
struct TodayCase {
  const char* name;
  LocalDateTime now;
  const char* year;
  const char* month;
  int yearIndex;  // -1: not in the list
};

class LoadTodayTest : public ReportFixture, public ::testing::WithParamInterface<TodayCase> {};

TEST_P(LoadTodayTest, ListsAndTodaysYearAndMonthAsText) {
  const TodayCase& c = GetParam();
  // The clock has to be set before Open(), because the constructor already picks the month and
  // builds its page.
  clock.Set(c.now);
  // The log is written for the month of the case, so the page at load has a row to show. Both
  // times lie on quarter hours, so rounding leaves 09:00 to 18:30 at 09:30.
  const std::string key = std::string(c.year) + c.month;
  WriteLog(key, {At(c.now.year, c.now.month, 1, "09:00", kStart),
                 At(c.now.year, c.now.month, 1, "18:30", kEnd)});
  FormJoho& f = Open();
  QStringList months;
  for (int i = 0; i < f.combtuki()->count(); ++i)
    months << f.combtuki()->itemText(i);
  // Comparing the joined list checks number, order and zero padding at once.
  EXPECT_EQ(months.join(','), "01,02,03,04,05,06,07,08,09,10,11,12");
  QStringList years;
  for (int i = 0; i < f.combnen()->count(); ++i)
    years << f.combnen()->itemText(i);
  EXPECT_EQ(years.join(','), "1998,1999,2000,2001,2002,2003");

  EXPECT_EQ(f.combnen()->currentText(), c.year);
  EXPECT_EQ(f.combtuki()->currentText(), c.month);
  // A year outside the list, such as 2026, can be present as text alone, so its index is not
  // checked; the text comparison above covers it.
  if (c.yearIndex >= 0) {
    EXPECT_EQ(f.combnen()->currentIndex(), c.yearIndex);
  }
  // The first page of that month, built at load.
  EXPECT_EQ(f.cell(0, 0)->text().toStdString(), std::string(c.month) + "/01");
  EXPECT_EQ(f.cell(0, 6)->text(), "09:30");
  // SaveWorkIdx is the 1-based number of the next record to show: after records 1 and 2 it is 3.
  EXPECT_EQ(f.SaveWorkIdx, 3);
  EXPECT_TRUE(boxes.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Today, LoadTodayTest,
    ::testing::Values(TodayCase{"year_after_the_list", {2026, 1, 20, 12, 0, 0}, "2026", "01", -1},
                      TodayCase{"year_in_the_list", {2001, 3, 9, 8, 0, 0}, "2001", "03", 3},
                      TodayCase{"december", {1998, 12, 31, 23, 59, 0}, "1998", "12", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Eleven pairs are 22 records. Page one takes ten pairs, records 1 to 20, and leaves SaveWorkIdx
// at 21; page two takes the last two and leaves it at 23, one past the end, which is when comdnext
// goes off.
TEST_F(ReportFixture, ElevenPairsPageByPage) {
  WriteLog("202601", JanuaryPairs(11));
  FormJoho& f = Open();
  std::vector<std::string> first;
  for (int i = 0; i < 10; ++i)
    first.push_back(JanuaryRow(5 + i, "08:00", "17:00", "09:00"));
  EXPECT_EQ(Rows(f), first);
  EXPECT_EQ(Enabled(f), "0,1");
  EXPECT_EQ(f.SaveWorkIdx, 21);

  Button(f, "comdnext")->click();
  EXPECT_EQ(Rows(f), Page({JanuaryRow(15, "08:00", "17:00", "09:00")}));
  EXPECT_EQ(Enabled(f), "1,0");
  EXPECT_EQ(f.SaveWorkIdx, 23);

  // First page and redisplay both start over at record 1, from page two and from page one.
  for (const char* button : {"comdtop", "comdHyoji"}) {
    SCOPED_TRACE(button);
    Button(f, button)->click();
    EXPECT_EQ(Rows(f), first);
    EXPECT_EQ(Enabled(f), "0,1");
    EXPECT_EQ(f.SaveWorkIdx, 21);
  }
  EXPECT_TRUE(boxes.asked.empty());
}

// A start without an end still counts as something left to show: record 21 keeps comdnext enabled
// after ten full rows. On page two its end and elapsed cells keep the single space of a blank row,
// and SaveWorkIdx moves by one record, to 22.
TEST_F(ReportFixture, TenPairsAndAStartLeaveTheStartAloneOnPageTwo) {
  auto records = JanuaryPairs(10);
  records.push_back(At(2026, 1, 20, "08:30", kStart));
  WriteLog("202601", records);
  FormJoho& f = Open();
  EXPECT_EQ(Rows(f)[9], JanuaryRow(14, "08:00", "17:00", "09:00"));
  EXPECT_EQ(Enabled(f), "0,1");
  EXPECT_EQ(f.SaveWorkIdx, 21);

  Button(f, "comdnext")->click();
  EXPECT_EQ(Rows(f), Page({"01/20|火|08:30| | | | "}));
  EXPECT_EQ(Enabled(f), "1,0");
  EXPECT_EQ(f.SaveWorkIdx, 22);
}

// `settings` is the line written to the settings file, and `rows` holds the leading rows expected;
// Page() pads them to a full page.
struct ModeCase {
  const char* name;
  const char* settings;
  std::vector<std::string> rows;
};

class DisplayModeTest : public ReportFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DisplayModeTest, TheModeOfTheSettingsFileSteersTheWalk) {
  const ModeCase& c = GetParam();
  // The settings have to be on disk before Open(), since the page built at load reads them.
  WriteSettings(c.settings);
  WriteLog("202601", {At(2026, 1, 5, "08:00", kStart), At(2026, 1, 5, "12:00", kEnd),
                      At(2026, 1, 5, "13:00", kStart), At(2026, 1, 5, "18:00", kEnd),
                      At(2026, 1, 6, "09:10", kStart), At(2026, 1, 6, "17:50", kEnd)});
  FormJoho& f = Open();
  EXPECT_EQ(Rows(f), Page(c.rows));
  EXPECT_EQ(Enabled(f), "0,0");
  // The same in all modes, because SaveWorkIdx counts the records walked over and not the rows
  // shown: six records were passed even where they made two rows.
  EXPECT_EQ(f.SaveWorkIdx, 7);
}

// The date and time cells show the logged times, and rounding affects the elapsed cell alone. With
// both sides truncated, 09:10 to 17:50 counts as 09:00 to 17:45, 08:45. In the first-and-last mode
// the break from 12:00 to 13:00 on the 5th is not deducted, giving 10:00 instead of 04:00 and
// 05:00.
INSTANTIATE_TEST_SUITE_P(Modes, DisplayModeTest,
                         ::testing::Values(ModeCase{"every_record",
                                                    "15,1,1,1",
                                                    {JanuaryRow(5, "08:00", "12:00", "04:00"),
                                                     JanuaryRow(5, "13:00", "18:00", "05:00"),
                                                     JanuaryRow(6, "09:10", "17:50", "08:45")}},
                                           ModeCase{"first_and_last_of_each_date",
                                                    "15,1,1,2",
                                                    {JanuaryRow(5, "08:00", "18:00", "10:00"),
                                                     JanuaryRow(6, "09:10", "17:50", "08:45")}},
                                           // Rounding to the nearer quarter on both sides: 09:10 ->
                                           // 09:15, 17:50 -> 17:45.
                                           ModeCase{"first_and_last_rounded_to_the_nearer",
                                                    "15,3,3,2",
                                                    {JanuaryRow(5, "08:00", "18:00", "10:00"),
                                                     JanuaryRow(6, "09:10", "17:50", "08:30")}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportFixture, MonthWithoutALogAsksTheNoDataBoxAndChangesNothingElse) {
  FormJoho& f = Open();  // no log for January 2026
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt, "該当データがありません。");
  EXPECT_EQ(boxes.asked[0].icon, QMessageBox::Question);
  EXPECT_EQ(boxes.asked[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(Rows(f), Page({}));
  // As created: both buttons enabled, SaveWorkIdx 1. No settings were loaded or created.
  EXPECT_EQ(Enabled(f), "1,1");
  EXPECT_EQ(f.SaveWorkIdx, 1);
  // The default settings file is created when a page is built, so its absence shows that the
  // missing log ended the work before the settings were touched.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

TEST_F(ReportFixture, LogThatCannotBeReadAsksItsOwnBoxNamingTheFile) {
  WriteLog("202601", JanuaryPairs(2));
  WriteSettings("15,1,1,1");
  FormJoho& f = Open();
  // A good page comes first, so that the blank rows and the states checked at the end can be told
  // from those of a new window. The empty list of boxes makes the later count of one belong to
  // February alone.
  ASSERT_EQ(Rows(f)[0], JanuaryRow(5, "08:00", "17:00", "09:00"));
  ASSERT_TRUE(boxes.asked.empty());

  // A directory in the place of the February log: it exists, but no log can be read
  // from it (permission bits would not stop root).
  std::filesystem::create_directory(LogPath("202602"));
  // Typing changes the texts only; the month is looked up when a button is pressed.
  Type("2026", "02");
  Button(f, "comdHyoji")->click();
  ASSERT_EQ(boxes.asked.size(), 1u);
  const QString prompt = boxes.asked[0].prompt;
  // Just the opening words and the full path are checked, which leaves the rest of the message
  // free to change.
  EXPECT_TRUE(prompt.startsWith("HK202602.dat を読み込めません")) << prompt.toStdString();
  EXPECT_TRUE(prompt.contains(QString::fromStdString(LogPath("202602").string())))
      << prompt.toStdString();
  EXPECT_EQ(boxes.asked[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.asked[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  // As for a month without a log: the rows are blank, the buttons stay as they were and
  // SaveWorkIdx as the redisplay set it.
  EXPECT_EQ(Rows(f), Page({}));
  // These are still January's states: its two pairs fit on one page, so both buttons were off.
  EXPECT_EQ(Enabled(f), "0,0");
  EXPECT_EQ(f.SaveWorkIdx, 1);
}

// The other tests receive the request for a box through `boxes`, so the widget that a user would
// see is built and examined here.
TEST_F(ReportFixture, NoDataBoxIsTitledWithTheProgramsTitle) {
  const auto box = BuildMessageBox(NoDataMessage());
  EXPECT_EQ(box->windowTitle(), "HKR");
  EXPECT_EQ(box->text(), "該当データがありません。");
  EXPECT_EQ(box->icon(), QMessageBox::Question);
  EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(ReportFixture, NextPageInAnotherMonthKeepsTheStateOfThePageBefore) {
  WriteLog("202601", JanuaryPairs(11));
  // The file name decides which month a log belongs to, so January dates inside the December file
  // do no harm; what matters here is the number of records.
  WriteLog("202512", JanuaryPairs(2));  // 4 records, fewer than SaveWorkIdx will be
  FormJoho& f = Open();
  Button(f, "comdnext")->click();
  ASSERT_EQ(f.SaveWorkIdx, 23);
  ASSERT_EQ(Enabled(f), "1,0");

  // A month without a log: the box, blank rows, nothing else changes.
  Type("2026", "02");
  // The last page left comdnext disabled, and click() does nothing on a disabled button, so it is
  // enabled by hand to reach this path.
  f.comdnext()->setEnabled(true);
  f.comdnext()->click();
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(Rows(f), Page({}));
  EXPECT_EQ(f.SaveWorkIdx, 23);
  // comdtop is still on from page two and comdnext from the line above, so the page that found no
  // log set neither.
  EXPECT_EQ(Enabled(f), "1,1");

  // A month with a log shorter than SaveWorkIdx: blank rows, first page usable only.
  Type("2025", "12");
  // No enabling is needed this time, as the failed page left the button on. This log does exist,
  // so the page runs through: record 23 lies beyond its 4 records, no row is filled and comdnext
  // goes off.
  f.comdnext()->click();
  EXPECT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(Rows(f), Page({}));
  EXPECT_EQ(f.SaveWorkIdx, 23);
  EXPECT_EQ(Enabled(f), "1,0");
}

// A typed key and a decoy. The key is the two texts joined, and the decoy is a readable log that a
// looser reading of it could open.
struct KeyCase {
  const char* name;
  const char* year;
  const char* month;
  const char* lureFile;  // a file that the first characters of the key would name
};

class TypedKeyTest : public ReportFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TypedKeyTest, AKeyThatIsNotSixDigitsNamesNoFile) {
  const KeyCase& c = GetParam();
  WriteLog("202601", JanuaryPairs(1));
  FormJoho& f = Open();
  ASSERT_EQ(Rows(f)[0], JanuaryRow(5, "08:00", "17:00", "09:00"));
  // The decoy holds a full pair, so wrongly opening it would show a row and ask no box, and the
  // checks below would catch both.
  test::WriteBytes(dir / c.lureFile, test::LogBytes(2, JanuaryPairs(1)));

  Type(QString::fromUtf8(c.year), QString::fromUtf8(c.month));
  // Confirms that the boxes hold exactly what was typed. If a combo box completed or refused a
  // character, another key would be tested than the case names.
  ASSERT_EQ(f.combnen()->currentText() + f.combtuki()->currentText(),
            QString::fromUtf8(c.year) + QString::fromUtf8(c.month));
  Button(f, "comdHyoji")->click();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].prompt, "該当データがありません。");
  EXPECT_EQ(Rows(f), Page({}));
  EXPECT_EQ(f.SaveWorkIdx, 1);  // set by redisplay; the page did not move it
}

// The keys fail in different ways. "20261" has five digits and "2026011" seven, so neither text
// can be judged alone; "２０２６01" has six characters, four of them digits but not ASCII ones, so
// neither a length check nor a Unicode digit test is enough.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeyTest,
    ::testing::Values(KeyCase{"one_digit_month", "2026", "1", "HK20261.dat"},
                      KeyCase{"one_digit_month_five", "2026", "5", "HK20265.dat"},
                      KeyCase{"trailing_letter", "2026", "01x", "HK202601.dat"},
                      KeyCase{"seven_digits", "2026", "011", "HK202601.dat"},
                      KeyCase{"two_digit_year", "26", "01", "HK2601.dat"},
                      KeyCase{"blank_before", " 2026", "01", "HK 2026.dat"},
                      KeyCase{"full_width_digits", "２０２６", "01", "HK202601.dat"},
                      KeyCase{"path_separator", "../20", "01", "HK202601.dat"},
                      KeyCase{"empty", "", "", "HK.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the rejected keys: a year in the list and a padded month form six digits and
// open their file. With the default settings 11:20 is truncated to 11:15, hence 01:15 from 10:00.
TEST_F(ReportFixture, TypedSixDigitKeyShowsThatMonth) {
  WriteLog("202601", JanuaryPairs(1));
  WriteLog("199905", {At(1999, 5, 3, "10:00", kStart), At(1999, 5, 3, "11:20", kEnd)});
  FormJoho& f = Open();
  Type("1999", "05");
  Button(f, "comdHyoji")->click();
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(Rows(f), Page({"05/03|月|10:00|05/03|月|11:20|01:15"}));
}

struct EmptyCase {
  const char* name;
  const char* bytes;
};

class EmptyLogTest : public ReportFixture, public ::testing::WithParamInterface<EmptyCase> {};

// A log that exists but holds nothing differs from a missing one: no box is asked, and the page is
// carried through, so both buttons are switched off instead of staying enabled as created. A file
// of no bytes is treated like a count of zero.
TEST_P(EmptyLogTest, BlankPageBothButtonsDisabled) {
  test::WriteBytes(LogPath("202601"), GetParam().bytes);
  FormJoho& f = Open();
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(Rows(f), Page({}));
  EXPECT_EQ(Enabled(f), "0,0");
  EXPECT_EQ(f.SaveWorkIdx, 1);
}

INSTANTIATE_TEST_SUITE_P(Logs, EmptyLogTest,
                         ::testing::Values(EmptyCase{"count_zero", "0\r\n"},
                                           EmptyCase{"empty_file", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportFixture, CountBeyondTheRecordsWalksTheEmptySlotsWithoutFailing) {
  test::WriteBytes(LogPath("202601"), "5\r\n");
  FormJoho& f = Open();
  // The five empty slots are end records with empty texts: row 0 gets empty (not blank)
  // end date and time cells, and no elapsed time.
  EXPECT_EQ(Rows(f), Page({" | | || || "}));
  EXPECT_EQ(Enabled(f), "0,0");
  // The declared count drives the walk: five slots were passed, although the file holds no record
  // line.
  EXPECT_EQ(f.SaveWorkIdx, 6);
}

TEST_F(ReportFixture, EveryPageReadsTheSettingsFileAfresh) {
  // These times give a different result under each rounding used below. Truncated, they count as
  // 08:00 to 17:45, 09:45; to the nearer quarter, as 08:00 to 18:00, 10:00.
  WriteLog("202601", JanuaryPairs(11, "08:07", "17:53"));
  FormJoho& f = Open();
  // No settings file: the page created it with the defaults and used them.
  EXPECT_EQ(test::ReadBytes(SettingsPath()), "15,1,1,1\r\n");
  EXPECT_EQ(f.cell(0, 6)->text(), "09:45");

  // Written straight to the file behind the program's back, so the new result can come only from
  // reading it again. The next check shows that the page also stores what it read in the shared
  // module.
  WriteSettings("15,3,3,1");
  Button(f, "comdnext")->click();
  EXPECT_EQ(f.cell(0, 6)->text(), "10:00");
  EXPECT_EQ(module.settings, (Settings{15, 3, 3, 1}));

  // Start up and end down give 09:30. The last value also switches to first and last of each date,
  // which changes nothing here because each date has one pair.
  WriteSettings("15,2,1,2");  // 08:07 -> 08:15, 17:53 -> 17:45
  Button(f, "comdtop")->click();
  EXPECT_EQ(f.cell(0, 6)->text(), "09:30");
}

TEST_F(ReportFixture, EveryPageReadsTheLogAfresh) {
  WriteLog("202601", JanuaryPairs(1));
  FormJoho& f = Open();
  // The file is replaced while the window is open; a page built from the log read at load would
  // lack the second row.
  WriteLog("202601", JanuaryPairs(2));
  Button(f, "comdHyoji")->click();
  EXPECT_EQ(Rows(f)[1], JanuaryRow(6, "08:00", "17:00", "09:00"));
  EXPECT_EQ(module.loadedLog.recordCount, 4);
}

TEST_F(ReportFixture, CloseButtonAndCloseBoxUnloadTheWindow) {
  WriteLog("202601", JanuaryPairs(1));
  Open();
  Button(*form, "comdtojiru")->click();
  // Deletion on close is deferred to the event loop, so the pointer is checked after the pending
  // events have been handled.
  Settle();
  EXPECT_TRUE(form.isNull());

  Open();
  form->close();  // the close box
  Settle();
  EXPECT_TRUE(form.isNull());
}

TEST_F(ReportFixture, ShownAgainWhileOpenComesToTheFrontUnrebuilt) {
  WriteLog("202601", JanuaryPairs(1));
  WindowRegistry registry;
  // Counts the windows built. The registry should call the factory only when no window of that
  // name is open.
  int loads = 0;
  const auto factory = [&]() -> QWidget* {
    ++loads;
    return new FormJoho(module, nullptr, boxes.Function());
  };
  auto* shown = qobject_cast<FormJoho*>(registry.Show("formjoho", factory));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Rows(*shown)[1], kBlankRow);

  // Two traces are laid before the second Show(): a longer log, which a reload would reveal in row
  // 1, and a new position, which centring again would undo.
  WriteLog("202601", JanuaryPairs(2));
  shown->move(12, 34);
  EXPECT_EQ(registry.Show("formjoho", factory), shown);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(Rows(*shown)[1], kBlankRow);  // not reloaded
  EXPECT_EQ(shown->pos(), QPoint(12, 34));

  // Closed, it is gone; the next showing loads it again with the month as it is now.
  Button(*shown, "comdtojiru")->click();
  Settle();
  // The registry must have let go of the closed window, or the next Show() would hand out a dead
  // pointer instead of calling the factory.
  EXPECT_EQ(registry.Find("formjoho"), nullptr);
  auto* again = qobject_cast<FormJoho*>(registry.Show("formjoho", factory));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(Rows(*again)[1], JanuaryRow(6, "08:00", "17:00", "09:00"));
}

}  // namespace
}  // namespace hakarin
