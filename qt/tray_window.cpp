#include "qt/tray_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QTimer>

#include "platform/power_off.h"
#include "qt/form_widget.h"
#include "qt/program_icon.h"

namespace hakarin::qt {

TrayWindow::TrayWindow(MainModule& module, QWidget* parent)
    : QWidget(parent), module_(module), form_(module, *this) {
  setObjectName(QString::fromLatin1(forms::FormInitForm::kTitle));
  setWindowTitle(QString::fromLatin1(forms::FormInitForm::kTitle));
  setWindowIcon(ProgramIcon());
  tray_ = new TrayIcon(this);
  // Queued: the command runs from the event loop, not inside the icon's mouse handling.
  connect(
      tray_, &TrayIcon::iconEvent, this,
      [this](forms::TrayIconEvent event) { form_.IconEvent(event); }, Qt::QueuedConnection);

  const forms::MenuDescription& tree = forms::TrayMenu();
  menu_ = new QMenu(QString::fromStdString(tree.caption), this);
  menu_->setObjectName(QString::fromStdString(tree.name));
  for (const forms::MenuItem& item : tree.items) {
    const QString name = QString::fromStdString(item.name);
    if (item.separator()) {
      menu_->addSeparator()->setObjectName(name);
      continue;
    }
    QAction* a = menu_->addAction(QString::fromStdString(item.caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, name = item.name] { form_.MenuClick(name); });
  }
  // Shown by notification areas that show the icon's menu themselves.
  tray_->setHostMenu(menu_);

  powerOff_ = &platform::RequestPowerOff;
  popUp_ = &qt::PopUpMenu;
  windowFactory_ = [this](std::string_view name, QWidget* owner) -> QWidget* {
    return OpenForm(name, module_, owner, messageBox_, saveDialog_);
  };
}

TrayWindow::~TrayWindow() {
  windows_.CloseAll();
}

void TrayWindow::ShowIcon(std::string_view tip) {
  tray_->Add(windowIcon(), QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size())));
  // The native window, hidden: it carries the title a second start looks for.
  static_cast<void>(winId());
}

void TrayWindow::RemoveIcon() {
  tray_->Remove();
}

void TrayWindow::HideWindow() {
  setVisible(false);
}

void TrayWindow::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

void TrayWindow::PopUpMenu(const forms::MenuDescription&) {
  // The menu was made from the same tree when the window was; it shows without a menu
  // bar, since the window stays invisible.
  menu_->menuAction()->setVisible(true);
  if (popUp_)
    popUp_(*menu_, QCursor::pos());
}

void TrayWindow::ShowForm(std::string_view name) {
  const std::string key(name);
  windows_.Show(QString::fromStdString(key), [this, &key]() -> QWidget* {
    return windowFactory_ ? windowFactory_(key, this) : nullptr;
  });
}

void TrayWindow::CloseForms() {
  windows_.CloseAll();
}

forms::BoxAnswer TrayWindow::ShowBox(const forms::BoxRequest& request) {
  return messageBox_ ? messageBox_(request) : ShowMessageBox(request);
}

void TrayWindow::RunLater(std::function<void()> task) {
  QTimer::singleShot(0, this, std::move(task));
}

Status TrayWindow::RequestPowerOff() {
  return powerOff_ ? powerOff_() : Status::Error("電源を切る手段がありません");
}

void TrayWindow::EndProgram() {
  emit programEnded();
}

void TrayWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  form_.ClosedFromOutside();
}

}  // namespace hakarin::qt
