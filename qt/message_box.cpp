#include "qt/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "qt/wayland_dialog.h"

namespace hakarin::qt {
namespace {

using forms::BoxAnswer;

// The buttons of a box, left to right.
std::vector<QMessageBox::StandardButton> ButtonsOf(forms::BoxButtons buttons) {
  switch (buttons) {
    case forms::BoxButtons::kYesNoCancel:
      return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case forms::BoxButtons::kYesNo:
      return {QMessageBox::Yes, QMessageBox::No};
    case forms::BoxButtons::kOk:
      break;
  }
  return {QMessageBox::Ok};
}

QMessageBox::Icon IconOf(forms::BoxIcon icon) {
  switch (icon) {
    case forms::BoxIcon::kError:
      return QMessageBox::Critical;
    case forms::BoxIcon::kQuestion:
      return QMessageBox::Question;
    case forms::BoxIcon::kWarning:
      return QMessageBox::Warning;
    case forms::BoxIcon::kInformation:
      return QMessageBox::Information;
    case forms::BoxIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// The place of the default button from the left.
std::size_t DefaultIndexOf(forms::DefaultButton button) {
  switch (button) {
    case forms::DefaultButton::kSecond:
      return 1;
    case forms::DefaultButton::kThird:
      return 2;
    case forms::DefaultButton::kFirst:
      break;
  }
  return 0;
}

// What Esc (or closing the box) answers: Cancel where there is one; No in a Yes/No box,
// where the choice that changes nothing is No; OK in a box with OK alone.
QMessageBox::StandardButton EscapeOf(const std::vector<QMessageBox::StandardButton>& buttons) {
  if (std::find(buttons.begin(), buttons.end(), QMessageBox::Cancel) != buttons.end())
    return QMessageBox::Cancel;
  return buttons.back();
}

BoxAnswer AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Yes:
      return BoxAnswer::kYes;
    case QMessageBox::No:
      return BoxAnswer::kNo;
    case QMessageBox::Cancel:
      return BoxAnswer::kCancel;
    default:
      return BoxAnswer::kOk;
  }
}

BoxAnswer Run(std::unique_ptr<QMessageBox> box, const forms::BoxRequest& request) {
  const BoxAnswer escape = AnswerOf(EscapeOf(ButtonsOf(request.buttons)));
  // The box's event loop runs whatever comes meanwhile, the program's end among it: should
  // the window that owns the box be destroyed, the box goes with it and answers as Esc.
  const QPointer<QMessageBox> guard(box.get());
  if (box->parentWidget() != nullptr)
    MarkModalForCompositor(*box);  // placed over its window on GNOME's Wayland
  box->exec();
  if (guard.isNull()) {
    static_cast<void>(box.release());  // destroyed with its owner already
    return escape;
  }
  QAbstractButton* clicked = box->clickedButton();
  if (clicked == nullptr)
    return escape;
  return AnswerOf(box->standardButton(clicked));
}

// Marks a window that stays on top only to come above one that does by itself.
constexpr const char* kBorrowedTopmost = "hakarinBorrowedTopmost";

bool StaysOnTopByItself(const QWidget& w) {
  return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
         !w.property(kBorrowedTopmost).toBool();
}

void SetStaysOnTop(QWidget& w, bool on) {
  // Set on the window as the window system has it, so that it is neither made anew (which
  // would lose its place) nor hidden.
  Qt::WindowFlags flags = w.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  w.overrideWindowFlags(flags);
  if (QWindow* handle = w.windowHandle())
    handle->setFlags(flags);
}

void GiveUpBorrowedTopmost(QWidget& w) {
  if (!w.property(kBorrowedTopmost).toBool())
    return;
  const QWidgetList windows = QApplication::topLevelWidgets();
  if (std::any_of(windows.begin(), windows.end(), [&w](QWidget* other) {
        return other != &w && other->isVisible() && StaysOnTopByItself(*other);
      })) {
    return;
  }
  w.setProperty(kBorrowedTopmost, false);
  SetStaysOnTop(w, false);
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const forms::BoxRequest& request, QWidget* parent) {
  const std::vector<QMessageBox::StandardButton> buttons = ButtonsOf(request.buttons);
  QMessageBox::StandardButtons set;
  for (const QMessageBox::StandardButton b : buttons)
    set |= b;
  auto box =
      std::make_unique<QMessageBox>(IconOf(request.icon), QString::fromLatin1(forms::kAppTitle),
                                    QString::fromStdString(request.prompt), set, parent);
  // The first, second or third button as the request says; the first when there are fewer.
  const std::size_t index = DefaultIndexOf(request.defaultButton);
  box->setDefaultButton(buttons[index < buttons.size() ? index : 0]);
  box->setEscapeButton(EscapeOf(buttons));
  KeepAboveTopmostWindows(*box);
  return box;
}

BoxAnswer ShowMessageBox(const forms::BoxRequest& request) {
  return Run(BuildMessageBox(request), request);
}

BoxAnswer ShowOwnedMessageBox(QWidget& owner, const forms::BoxRequest& request) {
  return Run(BuildMessageBox(request, &owner), request);
}

bool LoadToolkitTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

void KeepAboveTopmostWindows(QWidget& w) {
  if (w.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    return;
  const QWidgetList windows = QApplication::topLevelWidgets();
  std::vector<QWidget*> topmost;
  for (QWidget* other : windows) {
    if (other != &w && other->isVisible() && StaysOnTopByItself(*other))
      topmost.push_back(other);
  }
  if (topmost.empty())
    return;
  SetStaysOnTop(w, true);
  w.setProperty(kBorrowedTopmost, true);
  // Given up once the last of them is gone (the dead one is out of the list by then).
  for (QWidget* other : topmost)
    QObject::connect(other, &QObject::destroyed, &w, [&w] { GiveUpBorrowedTopmost(w); });
}

}  // namespace hakarin::qt
