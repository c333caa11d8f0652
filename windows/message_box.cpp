/*
 * Turns message box requests into Qt dialogs and maps the outcome back to a standard button.
 * ShowMessageBox gets its box from BuildMessageBox, which settles the stay-on-top flag before the
 * box is shown. That flag is decided once, from the windows visible at that moment.
 */
#include "windows/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <QWindow>
#include <algorithm>

namespace hakarin {

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(request.icon, QString::fromLatin1(kAppTitle),
                                           request.prompt, request.buttons, parent);
  // NoButton leaves the choice to QMessageBox.
  if (request.defaultButton != QMessageBox::NoButton)
    box->setDefaultButton(request.defaultButton);
  if (request.escapeButton != QMessageBox::NoButton)
    box->setEscapeButton(request.escapeButton);
  KeepAboveTopmostWindows(*box);
  return box;
}

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request) {
  auto box = BuildMessageBox(request);
  box->exec();
  QAbstractButton* clicked = box->clickedButton();
  // No button is recorded when code hides the box, for example; the result is then NoButton if the
  // request named no escape button.
  if (clicked == nullptr)
    return request.escapeButton;
  return box->standardButton(clicked);
}

bool LoadToolkitTranslation() {
  // installTranslator does not take ownership, so the application as parent keeps the translator
  // alive.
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
  const bool topmostShown = std::any_of(windows.begin(), windows.end(), [&w](QWidget* other) {
    return other != &w && other->isVisible() &&
           other->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  });
  if (!topmostShown)
    return;
  // Set on the window as the window system has it, so that it is neither made anew (which
  // would lose its place) nor hidden.
  const Qt::WindowFlags flags = w.windowFlags() | Qt::WindowStaysOnTopHint;
  w.overrideWindowFlags(flags);
  // Without a native window yet, the flags stored above apply when it is created.
  if (QWindow* handle = w.windowHandle())
    handle->setFlags(flags);
}

}  // namespace hakarin
