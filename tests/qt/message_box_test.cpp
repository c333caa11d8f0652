// Message boxes: Japanese buttons from Qt's own translation, and boxes and dialogs that come
// above a window of the program that stays on top of all others.
#include "qt/message_box.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWindow>

#include "forms/forminitform.h"
#include "qt/window_registry.h"
#include "tests/qt/tray_fixture.h"

namespace hakarin::qt {
namespace {

using test::PumpUntil;

TEST(MessageBoxButtons, ReadAsQtsJapaneseTranslationGivesThem) {
  test::TestApp();
  ASSERT_TRUE(LoadToolkitTranslation()) << "qt6-translations-l10n is not installed";
  struct Case {
    QMessageBox::StandardButton button;
    const char* text;
  };
  const auto question = BuildMessageBox(forms::ShutDownQuestion());
  for (const Case c : {Case{QMessageBox::Yes, "はい(&Y)"}, Case{QMessageBox::No, "いいえ(&N)"},
                       Case{QMessageBox::Cancel, "キャンセル"}}) {
    ASSERT_NE(question->button(c.button), nullptr) << c.text;
    EXPECT_EQ(question->button(c.button)->text(), QString::fromUtf8(c.text));
  }
  const auto ok =
      BuildMessageBox(forms::TellingBox("該当データがありません。", forms::BoxIcon::kQuestion));
  ASSERT_NE(ok->button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(ok->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
}

// A window of the program that stays on top of all others, as the report window does.
QWidget* ShowTopmost() {
  auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

bool StaysOnTop(const QWidget& w) {
  return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST(AboveTheTopmostWindow, BoxesComeAboveItOnlyWhileItIsShown) {
  test::TestApp();
  EXPECT_FALSE(StaysOnTop(*BuildMessageBox(forms::ShutDownQuestion())));
  QPointer<QWidget> topmost = ShowTopmost();
  EXPECT_TRUE(StaysOnTop(*BuildMessageBox(forms::ShutDownQuestion())));
  topmost->hide();
  EXPECT_FALSE(StaysOnTop(*BuildMessageBox(forms::ShutDownQuestion())));
  topmost->close();
  EXPECT_TRUE(PumpUntil([&] { return topmost.isNull(); }));
}

TEST(AboveTheTopmostWindow, DialogsOpenedOrBroughtToTheFrontComeAboveIt) {
  test::TestApp();
  WindowRegistry windows;
  const auto dialog = [] { return new QWidget(nullptr, Qt::Dialog); };
  QWidget* before = windows.Show("before", dialog);  // open before the topmost window
  ASSERT_NE(before, nullptr);
  before->move(30, 40);
  EXPECT_FALSE(StaysOnTop(*before));

  QPointer<QWidget> topmost = ShowTopmost();
  QWidget* after = windows.Show("after", dialog);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(StaysOnTop(*after));
  EXPECT_TRUE(after->isVisible());
  // Brought to the front again: above the topmost window too, still shown where it was.
  EXPECT_EQ(windows.Show("before", dialog), before);
  EXPECT_TRUE(StaysOnTop(*before));
  EXPECT_TRUE(before->isVisible());
  EXPECT_EQ(before->pos(), QPoint(30, 40));
  // Once it closes, they stay on top no longer.
  topmost->close();
  EXPECT_TRUE(PumpUntil([&] { return topmost.isNull(); }));
  EXPECT_FALSE(StaysOnTop(*after));
  EXPECT_FALSE(StaysOnTop(*before));
  ASSERT_NE(after->windowHandle(), nullptr);
  EXPECT_FALSE(after->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(after->isVisible());
  windows.CloseAll();
}

TEST(AboveTheTopmostWindow, ADialogStaysAboveWhileAnyTopmostWindowIsShown) {
  test::TestApp();
  WindowRegistry windows;
  QPointer<QWidget> first = ShowTopmost();
  QPointer<QWidget> second = ShowTopmost();
  QWidget* dialog = windows.Show("dialog", [] { return new QWidget(nullptr, Qt::Dialog); });
  ASSERT_NE(dialog, nullptr);
  first->close();
  EXPECT_TRUE(PumpUntil([&] { return first.isNull(); }));
  EXPECT_TRUE(StaysOnTop(*dialog));  // the second is still there
  second->close();
  EXPECT_TRUE(PumpUntil([&] { return second.isNull(); }));
  EXPECT_FALSE(StaysOnTop(*dialog));
  windows.CloseAll();
}

}  // namespace
}  // namespace hakarin::qt
