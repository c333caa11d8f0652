// The tray window in Qt: its hidden native window and icon, the menu made from the menu
// tree, the icon's activations reaching the tray window's handlers, the windows it opens and
// brings to the front, the End command and the window closed from outside, the shut-down
// box's keys and the pop-up menu that returns after its command.
#include "qt/tray_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "qt/form_widget.h"
#include "tests/qt/tray_fixture.h"

namespace hakarin {
namespace {

using test::PumpUntil;
using test::Settle;
using test::TrayFixture;

TEST_F(TrayFixture, LoadMakesAHiddenNativeWindowAndAddsTheIcon) {
  form.FormLoad();
  Settle();
  EXPECT_EQ(window.windowTitle(), "forminitform");
  EXPECT_NE(window.internalWinId(), WId(0));  // exists as a native window...
  EXPECT_FALSE(window.isVisible());           // ...that is never shown
  EXPECT_FALSE(window.testAttribute(Qt::WA_Mapped));
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_TRUE(window.trayIcon().isAdded());
  EXPECT_EQ(window.trayIcon().tip(), "Hakarin");
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(TrayFixture, TheMenuIsMadeFromTheMenuTree) {
  const forms::MenuDescription& tree = forms::TrayMenu();
  QMenu* menu = window.menu();
  EXPECT_EQ(menu->objectName().toStdString(), tree.name);
  EXPECT_EQ(menu->title().toStdString(), tree.caption);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(static_cast<std::size_t>(actions.size()), tree.items.size());
  for (std::size_t i = 0; i < tree.items.size(); ++i) {
    const forms::MenuItem& item = tree.items[i];
    SCOPED_TRACE(item.name);
    QAction* a = actions[static_cast<qsizetype>(i)];
    EXPECT_EQ(a->objectName().toStdString(), item.name);
    EXPECT_EQ(a->isSeparator(), item.separator());
    if (!item.separator()) {
      EXPECT_EQ(a->text().toStdString(), item.caption);
      EXPECT_TRUE(a->isEnabled());
    }
  }
  // Choosing an item runs its command.
  form.FormLoad();
  actions[5]->trigger();  // ＨＫＲの終了
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

TEST_F(TrayFixture, AWindowOpenedAboveTheReportGivesUpStayingOnTopWhenTheReportCloses) {
  form.FormLoad();
  form.MenuClick("menujoho");
  QWidget* report = window.windows().Find("formjoho");
  ASSERT_NE(report, nullptr);
  form.MenuClick("menudays");
  QWidget* days = window.windows().Find("formdays");
  ASSERT_NE(days, nullptr);
  EXPECT_TRUE(days->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  report->close();
  Settle();
  EXPECT_EQ(window.windows().Find("formjoho"), nullptr);
  EXPECT_FALSE(days->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Opened with no report on top, it never stays on top.
  days->close();
  Settle();
  form.MenuClick("menudays");
  days = window.windows().Find("formdays");
  ASSERT_NE(days, nullptr);
  EXPECT_FALSE(days->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(TrayFixture, IconEventsReachTheTrayWindowFromTheEventLoop) {
  form.FormLoad();
  qt::TrayIcon& tray = window.trayIcon();
  emit tray.iconEvent(forms::TrayIconEvent::kMenuAsked);
  EXPECT_EQ(popUps, 0);  // not inside the icon's own handling
  Settle();
  EXPECT_EQ(popUps, 1);
  EXPECT_EQ(poppedUp, window.menu());
  emit tray.iconEvent(forms::TrayIconEvent::kDoubleClicked);
  Settle();
  EXPECT_NE(window.windows().Find("formjoho"), nullptr);
  EXPECT_EQ(popUps, 1);
}

TEST(IconEventForActivation, QtActivationsAsTheTrayWindowHearsThem) {
  using forms::TrayIconEvent;
  using qt::TrayProtocol;
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    TrayProtocol protocol;
    std::optional<TrayIconEvent> event;
  };
  for (const Case c : {
           // Areas that report the mouse: only a double-click opens the report.
           Case{QSystemTrayIcon::DoubleClick, TrayProtocol::kMouseEvents,
                TrayIconEvent::kDoubleClicked},
           Case{QSystemTrayIcon::Context, TrayProtocol::kMouseEvents, TrayIconEvent::kMenuAsked},
           Case{QSystemTrayIcon::Trigger, TrayProtocol::kMouseEvents, std::nullopt},
           Case{QSystemTrayIcon::MiddleClick, TrayProtocol::kMouseEvents, std::nullopt},
           Case{QSystemTrayIcon::Unknown, TrayProtocol::kMouseEvents, std::nullopt},
           // A StatusNotifierItem host's activation (its left click) stands for the
           // double-click it cannot report; its context request still pops the menu.
           Case{QSystemTrayIcon::Trigger, TrayProtocol::kStatusNotifierItem,
                TrayIconEvent::kDoubleClicked},
           Case{QSystemTrayIcon::Context, TrayProtocol::kStatusNotifierItem,
                TrayIconEvent::kMenuAsked},
           Case{QSystemTrayIcon::MiddleClick, TrayProtocol::kStatusNotifierItem, std::nullopt},
           Case{QSystemTrayIcon::Unknown, TrayProtocol::kStatusNotifierItem, std::nullopt},
       }) {
    EXPECT_EQ(qt::IconEventForActivation(c.reason, c.protocol), c.event)
        << c.reason << " " << static_cast<int>(c.protocol);
  }
}

TEST_F(TrayFixture, WindowsOpenModelessOnceAndComeToTheFrontWhereTheyAre) {
  form.FormLoad();
  std::map<std::string, int> made;
  window.setWindowFactory([this, &made](std::string_view name, QWidget* owner) -> QWidget* {
    ++made[std::string(name)];
    return qt::OpenForm(name, module, owner, boxes.Function());
  });
  const std::pair<const char*, const char*> commands[] = {{"menujoho", "formjoho"},
                                                          {"menudays", "formdays"},
                                                          {"menuoption", "formoption"},
                                                          {"menuversion", "formversion"}};
  for (const auto& [item, name] : commands) {
    SCOPED_TRACE(name);
    form.MenuClick(item);
    QWidget* w = window.windows().Find(name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), name);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(made[name], 1);
  }
  // A double-click while the report is open brings the same window to the front, where
  // the user put it, its page not built again.
  QWidget* report = window.windows().Find("formjoho");
  report->move(10, 20);
  form.IconEvent(forms::TrayIconEvent::kDoubleClicked);
  EXPECT_EQ(window.windows().Find("formjoho"), report);
  EXPECT_EQ(report->pos(), QPoint(10, 20));
  EXPECT_EQ(made["formjoho"], 1);
  // The about window likewise; OK unloads it, and the next About loads it afresh,
  // centred again.
  QWidget* about = window.windows().Find("formversion");
  about->move(5, 6);
  form.MenuversionClick();
  EXPECT_EQ(window.windows().Find("formversion"), about);
  EXPECT_EQ(about->pos(), QPoint(5, 6));
  about->findChild<QPushButton*>("cmndOk")->click();
  Settle();
  EXPECT_EQ(window.windows().Find("formversion"), nullptr);
  form.MenuversionClick();
  QWidget* again = window.windows().Find("formversion");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(made["formversion"], 2);
  EXPECT_NE(again->pos(), QPoint(5, 6));
  // Closed by its close box, the report is unloaded too.
  report->close();
  Settle();
  EXPECT_EQ(window.windows().Find("formjoho"), nullptr);
  form.MenujohoClick();
  EXPECT_EQ(made["formjoho"], 2);
  EXPECT_TRUE(Kinds().empty());
}

TEST_F(TrayFixture, EndRemovesTheIconAndDestroysTheWindows) {
  form.FormLoad();
  form.MenujohoClick();
  form.MenuoptionClick();
  form.MenuversionClick();
  QPointer<QWidget> report = window.windows().Find("formjoho");
  QPointer<QWidget> options = window.windows().Find("formoption");
  QPointer<QWidget> about = window.windows().Find("formversion");
  ASSERT_TRUE(report && options && about);

  form.MenuendClick();
  EXPECT_FALSE(window.trayIcon().isAdded());
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(report.isNull());
  EXPECT_TRUE(options.isNull());
  EXPECT_TRUE(about.isNull());
}

TEST_F(TrayFixture, ClosedFromOutsideUnloadsAndEndsLikeTheEndCommand) {
  form.FormLoad();
  form.MenuversionClick();
  QPointer<QWidget> about = window.windows().Find("formversion");
  window.close();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(window.trayIcon().isAdded());
  EXPECT_TRUE(about.isNull());
  EXPECT_TRUE(boxes.asked.empty());
  // Closed again (the application quitting closes every window): nothing more.
  window.close();
  form.FormUnload();
  EXPECT_EQ(Kinds(), std::vector<int>{2});
  EXPECT_EQ(ended, 1);
}

TEST_F(TrayFixture, TheShutDownQuestionGoesThroughTheBoxesAndTheRequestToTheSystem) {
  form.FormLoad();
  boxes.next = {forms::BoxAnswer::kYes};
  form.MenuWinendClick();
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0], forms::ShutDownQuestion());
  EXPECT_EQ(powerOff.calls, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Kinds(), std::vector<int>{2});
}

TEST(ShutDownBox, EnterAndEscBothMeanCancel) {
  test::TestApp();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    auto box = qt::BuildMessageBox(forms::ShutDownQuestion());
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
  window.setPopUp([](QMenu& m, const QPoint& pos) { m.exec(pos); });
  form.FormLoad();
  // Once the menu is up: down to the last item, About, and choose it.
  bool chosen = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr || chosen)
      return;
    chosen = true;
    for (int i = 0; i < 6; ++i)
      QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
  });
  driver.start(20);
  QTimer::singleShot(5000, [] {  // a stuck menu must not hang the suite
    if (QWidget* popup = QApplication::activePopupWidget())
      popup->close();
  });
  form.IconEvent(forms::TrayIconEvent::kMenuAsked);
  EXPECT_TRUE(chosen);
  EXPECT_NE(window.windows().Find("formversion"), nullptr);  // About ran before the return
}

}  // namespace
}  // namespace hakarin
