// The tray window: its hidden native window and icon record, the menu, the decision
// table of the icon's mouse messages, and the commands, with the message boxes and the
// power-off request answered by doubles.
#include "windows/forminitform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/faulty_file_system.h"
#include "tests/windows/tray_fixture.h"
#include "windows/formversion.h"

namespace hakarin {
namespace {

using test::PumpUntil;
using test::Settle;
using test::TrayFixture;

TEST_F(TrayFixture, LoadMakesAHiddenNativeWindowAndFillsTheIconRecord) {
  form.FormLoad();
  Settle();
  EXPECT_EQ(form.windowTitle(), "forminitform");
  EXPECT_NE(form.internalWinId(), WId(0));  // exists as a native window...
  EXPECT_FALSE(form.isVisible());           // ...that is never shown
  EXPECT_FALSE(form.testAttribute(Qt::WA_Mapped));

  const platform::NotifyIconData& r = form.iconRecord();
  EXPECT_EQ(r.cbSize, 88u);
  EXPECT_EQ(r.hWnd, static_cast<quintptr>(form.winId()));
  EXPECT_EQ(r.uID, 1u);
  EXPECT_EQ(r.uFlags, 7u);
  EXPECT_EQ(r.uCallbackMessage, 0x200u);
  EXPECT_EQ(r.Tip(), "Hakarin");
  EXPECT_EQ(r.szTip[7], '\0');
  EXPECT_FALSE(r.hIcon.isNull());
  EXPECT_TRUE(form.trayIcon().isAdded());
  EXPECT_TRUE(Kinds().empty());  // loading records nothing
}

TEST_F(TrayFixture, MenuHasTheNineItemsInOrder) {
  struct Item {
    const char* name;
    const char* caption;  // nullptr: a separator
  };
  const Item expected[] = {
      {"menujoho", "情報表示"},          {"menuline1", nullptr},
      {"menuoption", "オプション"},      {"menuline2", nullptr},
      {"menuend", "ＨＫＲの終了"},       {"menuline3", nullptr},
      {"menuWinend", "Windowsの終了"},   {"menuline4", nullptr},
      {"menuversion", "ＨＫＲについて"},
  };
  QMenu* menu = form.menu();
  EXPECT_EQ(menu->objectName(), "menu");
  EXPECT_EQ(menu->title(), "メニュー");
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actions[i]->objectName(), expected[i].name);
    EXPECT_EQ(actions[i]->isSeparator(), expected[i].caption == nullptr);
    if (expected[i].caption != nullptr) {
      EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i].caption));
      EXPECT_TRUE(actions[i]->isEnabled());
    }
  }
}

enum class Outcome { kNothing, kReport, kPopUp };

struct MouseCase {
  const char* name;
  double xTwips;
  Outcome outcome;
};

class DecisionTable : public TrayFixture, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(DecisionTable, MouseMessageDecidesTheAction) {
  const MouseCase& c = GetParam();
  form.FormLoad();
  form.FormMouseMove(Qt::NoButton, Qt::NoModifier, c.xTwips, 0);
  Settle();
  const bool reportShown = form.windows().Find("formjoho") != nullptr;
  EXPECT_EQ(reportShown, c.outcome == Outcome::kReport);
  EXPECT_EQ(popUps, c.outcome == Outcome::kPopUp ? 1 : 0);
  EXPECT_EQ(poppedUp, c.outcome == Outcome::kPopUp ? form.menu() : nullptr);
  EXPECT_TRUE(Kinds().empty());
  EXPECT_EQ(ended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DecisionTable,
    ::testing::Values(
        MouseCase{"left_double_click", 7725, Outcome::kReport},    // 0x203 at 15 twips a pixel
        MouseCase{"right_press", 7740, Outcome::kPopUp},           // 0x204
        MouseCase{"mouse_move", 7680, Outcome::kNothing},          // 0x200
        MouseCase{"left_press", 7695, Outcome::kNothing},          // 0x201
        MouseCase{"left_release", 7710, Outcome::kNothing},        // 0x202
        MouseCase{"right_release", 7755, Outcome::kNothing},       // 0x205
        MouseCase{"right_double_click", 7770, Outcome::kNothing},  // 0x206
        MouseCase{"middle_release", 7800, Outcome::kNothing},      // 0x208
        MouseCase{"zero", 0, Outcome::kNothing},
        MouseCase{"negative_double_click", -7725, Outcome::kNothing},
        // X is rounded to whole twips first, then divided with truncation: 7739.4 gives
        // 7739 / 15 = 515 (double click), 7739.6 gives 7740 / 15 = 516 (right press).
        MouseCase{"rounds_down_then_truncates", 7739.4, Outcome::kReport},
        MouseCase{"rounds_up_into_the_next", 7739.6, Outcome::kPopUp},
        MouseCase{"last_twip_of_double_click", 7739, Outcome::kReport}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayFixture, IconNotificationsReachTheDecisionTable) {
  form.FormLoad();
  platform::TrayIcon& tray = form.trayIcon();
  emit tray.callback(0x200, platform::kWmRButtonDown);
  Settle();
  EXPECT_EQ(popUps, 1);
  emit tray.callback(0x200, platform::kWmLButtonDblClk);
  Settle();
  EXPECT_NE(form.windows().Find("formjoho"), nullptr);
  // Another callback message than the record's is not the icon's.
  emit tray.callback(0x201, platform::kWmRButtonDown);
  Settle();
  EXPECT_EQ(popUps, 1);
}

TEST(MouseMessageForActivation, ShellMessagesForQtActivations) {
  using platform::TrayProtocol;
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    TrayProtocol protocol;
    std::uint32_t message;
  };
  for (const Case c : {
           // Areas that report the mouse: only a double-click opens the report.
           Case{QSystemTrayIcon::DoubleClick, TrayProtocol::kMouseEvents, 0x203},
           Case{QSystemTrayIcon::Context, TrayProtocol::kMouseEvents, 0x204},
           Case{QSystemTrayIcon::Trigger, TrayProtocol::kMouseEvents, 0x202},
           Case{QSystemTrayIcon::MiddleClick, TrayProtocol::kMouseEvents, 0x208},
           Case{QSystemTrayIcon::Unknown, TrayProtocol::kMouseEvents, 0x200},
           // A StatusNotifierItem host's activation (its left click) stands for the
           // double-click it cannot report; its context request still pops the menu.
           Case{QSystemTrayIcon::Trigger, TrayProtocol::kStatusNotifierItem, 0x203},
           Case{QSystemTrayIcon::Context, TrayProtocol::kStatusNotifierItem, 0x204},
           Case{QSystemTrayIcon::MiddleClick, TrayProtocol::kStatusNotifierItem, 0x208},
           Case{QSystemTrayIcon::Unknown, TrayProtocol::kStatusNotifierItem, 0x200},
       }) {
    EXPECT_EQ(platform::MouseMessageForActivation(c.reason, c.protocol), c.message)
        << c.reason << " " << static_cast<int>(c.protocol);
  }
}

TEST(NotifyIconData, TipIsNulTerminatedAndCutToTheField) {
  platform::NotifyIconData r;
  r.SetTip(QStringLiteral("Hakarin"));
  EXPECT_EQ(r.Tip(), "Hakarin");
  r.SetTip(QString(100, QChar('x')));
  EXPECT_EQ(r.Tip(), QString(63, QChar('x')));
  EXPECT_EQ(r.szTip[63], '\0');
  r.SetTip(QString());
  EXPECT_EQ(r.Tip(), "");
}

TEST_F(TrayFixture, ReportAndOptionsOpenModelessOncePerWindow) {
  form.FormLoad();
  int reports = 0;
  form.setReportFactory([&reports](QWidget* owner) {
    ++reports;
    auto* w = new QWidget(owner, Qt::Window);
    w->setObjectName("formjoho");
    return w;
  });
  form.MenujohoClick();
  QWidget* report = form.windows().Find("formjoho");
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->isVisible());
  EXPECT_FALSE(report->isModal());
  // A double-click while it is open brings the same window to the front.
  report->move(10, 20);
  form.FormMouseMove(Qt::NoButton, Qt::NoModifier, 7725, 0);
  EXPECT_EQ(form.windows().Find("formjoho"), report);
  EXPECT_EQ(report->pos(), QPoint(10, 20));
  EXPECT_EQ(reports, 1);
  // Closed, it is unloaded; the next command loads it again.
  report->close();
  Settle();
  EXPECT_EQ(form.windows().Find("formjoho"), nullptr);
  form.MenujohoClick();
  EXPECT_EQ(reports, 2);

  form.MenuoptionClick();  // the placeholder until the options dialog exists
  QWidget* options = form.windows().Find("formoption");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->objectName(), "formoption");
  EXPECT_TRUE(options->isVisible());
  EXPECT_FALSE(options->isModal());
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(TrayFixture, AboutWhileOpenComesToTheFrontUnmovedAndUnrefilled) {
  form.FormLoad();
  form.MenuversionClick();
  auto* about = qobject_cast<FormVersion*>(form.windows().Find("formversion"));
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  about->move(5, 6);
  form.MenuversionClick();
  EXPECT_EQ(form.windows().Find("formversion"), about);
  EXPECT_EQ(about->pos(), QPoint(5, 6));
  // OK unloads it; the next About loads it afresh, centred again.
  about->findChild<QPushButton*>("cmndOk")->click();
  Settle();
  EXPECT_EQ(form.windows().Find("formversion"), nullptr);
  form.MenuversionClick();
  QWidget* again = form.windows().Find("formversion");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->pos(), QPoint(5, 6));
}

TEST_F(TrayFixture, EndRemovesTheIconRecordsEndOnceAndTakesTheWindowsAlong) {
  form.FormLoad();
  form.MenujohoClick();
  form.MenuversionClick();
  QPointer<QWidget> report = form.windows().Find("formjoho");
  QPointer<QWidget> about = form.windows().Find("formversion");
  ASSERT_TRUE(report && about);

  form.MenuendClick();
  EXPECT_FALSE(form.trayIcon().isAdded());
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(report.isNull());
  EXPECT_TRUE(about.isNull());
  // The program's own end (the event loop returning) unloads again: nothing more is written.
  form.FormUnload();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

TEST_F(TrayFixture, ClosedFromOutsideUnloadsAndEndsLikeTheEndCommand) {
  form.FormLoad();
  form.MenuversionClick();
  QPointer<QWidget> about = form.windows().Find("formversion");
  form.close();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(form.trayIcon().isAdded());
  EXPECT_TRUE(about.isNull());
  EXPECT_TRUE(boxes.asked.empty());
  // Closed again (the application quitting closes every window): nothing more.
  form.close();
  form.FormUnload();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(ended, 1);
}

struct ShutDownCase {
  const char* name;
  QMessageBox::StandardButton answer;
  bool accepted;  // what the system says to the power-off request
  bool asksPowerOff;
  bool ends;
  std::vector<int> afterLaterUnload;  // the log once the window is unloaded afterwards
};

class ShutDown : public TrayFixture, public ::testing::WithParamInterface<ShutDownCase> {};

TEST_P(ShutDown, AnswerDecides) {
  const ShutDownCase& c = GetParam();
  form.FormLoad();
  boxes.next = {c.answer};
  powerOff.accept = c.accepted;
  std::vector<int> atRequest;
  powerOff.onCall = [&] { atRequest = Kinds(); };

  form.MenuWinendClick();

  ASSERT_EQ(boxes.asked.size(), 1u);
  const MessageBoxRequest& q = boxes.asked[0];
  EXPECT_EQ(q.prompt, "Ｗｉｎｄｏｗｓを終了してよろしいですか？");
  EXPECT_EQ(q.icon, QMessageBox::Question);
  EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(q.defaultButton, QMessageBox::Cancel);
  EXPECT_EQ(q.escapeButton, QMessageBox::Cancel);

  EXPECT_EQ(powerOff.calls, c.asksPowerOff ? 1 : 0);
  if (c.asksPowerOff) {
    EXPECT_EQ(atRequest, std::vector<int>{2});  // END is on disk first
  }
  EXPECT_EQ(Kinds(), c.asksPowerOff ? std::vector<int>{2} : std::vector<int>{});
  EXPECT_EQ(ended, c.ends ? 1 : 0);
  EXPECT_EQ(form.trayIcon().isAdded(), !c.ends);
  form.FormUnload();
  EXPECT_EQ(Kinds(), c.afterLaterUnload);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ShutDown,
    ::testing::Values(ShutDownCase{"cancel", QMessageBox::Cancel, true, false, false, {2}},
                      ShutDownCase{"no", QMessageBox::No, true, false, false, {2}},
                      ShutDownCase{"box_closed", QMessageBox::NoButton, true, false, false, {2}},
                      // Accepted: the program ends at once and writes no second END.
                      ShutDownCase{"yes_accepted", QMessageBox::Yes, true, true, true, {2}},
                      // Refused: it runs on with END recorded; its later unload records END again.
                      ShutDownCase{"yes_refused", QMessageBox::Yes, false, true, false, {2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShutDownBox, EnterAndEscBothMeanCancel) {
  test::TestApp();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    auto box = BuildMessageBox(ShutDownQuestion());
    EXPECT_EQ(box->windowTitle(), "HKR");
    EXPECT_EQ(box->text(), "Ｗｉｎｄｏｗｓを終了してよろしいですか？");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    box->open();
    ASSERT_TRUE(PumpUntil([&] { return box->isVisible(); }));
    QTest::keyClick(box.get(), key);
    ASSERT_TRUE(PumpUntil([&] { return box->clickedButton() != nullptr; }));
    EXPECT_EQ(box->standardButton(box->clickedButton()), QMessageBox::Cancel);
  }
}

TEST_F(TrayFixture, PopUpReturnsAfterTheChosenCommandHasRun) {
  form.setPopUp([](QMenu& m, const QPoint& pos) { m.exec(pos); });
  form.FormLoad();
  // Once the menu is up: down to the last item, About, and choose it.
  bool chosen = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr || chosen)
      return;
    chosen = true;
    for (int i = 0; i < 5; ++i)
      QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  driver.start(20);
  QTimer::singleShot(5000, [] {  // a stuck menu must not hang the suite
    if (QWidget* popup = QApplication::activePopupWidget())
      popup->close();
  });
  form.FormMouseMove(Qt::NoButton, Qt::NoModifier, 7740, 0);
  EXPECT_TRUE(chosen);
  EXPECT_NE(form.windows().Find("formversion"), nullptr);  // About ran before the return
}

TEST(RecordFailure, IsShownInABoxThatSaysWhy) {
  test::TestApp();
  test::TempDir dir;
  FixedClock clock{{1998, 2, 3, 18, 3, 40}};
  test::FaultyFileSystem fs;
  fs.failRename = true;
  MainModule module{dir.path(), clock, fs};
  FormInitForm form{module};
  test::ScriptedBoxes boxes;
  form.setMessageBox(boxes.Function());

  form.FormUnload();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(boxes.asked[0].prompt.contains("使用記録を保存できませんでした"));
  EXPECT_TRUE(boxes.asked[0].prompt.contains("injected: rename"));
  EXPECT_EQ(boxes.asked[0].buttons, QMessageBox::Ok);

  // Stopped from outside, nobody answers a box: the failure goes only to stderr.
  FormInitForm unattended{module};
  unattended.setMessageBox(boxes.Function());
  unattended.setInteractive(false);
  unattended.FormUnload();
  EXPECT_EQ(boxes.asked.size(), 1u);
}

}  // namespace
}  // namespace hakarin
