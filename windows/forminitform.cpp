#include "windows/forminitform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QTimer>
#include <cstdio>

#include "platform/power_off.h"
#include "windows/form_controls.h"
#include "windows/form_geometry.h"
#include "windows/formoption.h"
#include "windows/formversion.h"
#include "windows/program_icon.h"

namespace hakarin {
namespace {

void PrintNotice(const QString& message) {
  std::fprintf(stderr, "hakarin: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

QString RecordFailureMessage(const Status& st) {
  return QStringLiteral("使用記録を保存できませんでした。\n") +
         QString::fromStdString(st.message());
}

MessageBoxRequest ShutDownQuestion() {
  MessageBoxRequest r;
  r.prompt = QStringLiteral("Ｗｉｎｄｏｗｓを終了してよろしいですか？");
  r.icon = QMessageBox::Question;
  r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  r.defaultButton = QMessageBox::Cancel;
  r.escapeButton = QMessageBox::Cancel;
  return r;
}

FormInitForm::FormInitForm(MainModule& module, QWidget* parent) : QWidget(parent), module_(module) {
  setObjectName(QString::fromLatin1(kTitle));
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(ProgramIcon());
  tray_ = new platform::TrayIcon(this);
  // Queued: the command runs from the event loop, not inside the icon's mouse handling.
  connect(tray_, &platform::TrayIcon::callback, this, &FormInitForm::OnTrayCallback,
          Qt::QueuedConnection);
  BuildMenu();
  // Shown by notification areas that show the icon's menu themselves.
  tray_->setHostMenu(menu_);

  messageBox_ = &ShowMessageBox;
  powerOff_ = &platform::RequestPowerOff;
  popUp_ = &platform::PopUpMenu;
  // The windows of the commands; the report window is plugged in by the program.
  // The options dialog has no owner: it has its own button in the task bar.
  optionFactory_ = [this](QWidget*) { return new FormOption(module_); };
  versionFactory_ = [](QWidget* owner) { return new FormVersion(owner); };
}

FormInitForm::~FormInitForm() {
  windows_.CloseAll();
}

void FormInitForm::BuildMenu() {
  menu_ = new QMenu(QStringLiteral("メニュー"), this);
  menu_->setObjectName(QStringLiteral("menu"));
  AddItem("menujoho", QStringLiteral("情報表示"), &FormInitForm::MenujohoClick);
  AddSeparator("menuline1");
  AddItem("menuoption", QStringLiteral("オプション"), &FormInitForm::MenuoptionClick);
  AddSeparator("menuline2");
  AddItem("menuend", QStringLiteral("ＨＫＲの終了"), &FormInitForm::MenuendClick);
  AddSeparator("menuline3");
  AddItem("menuWinend", QStringLiteral("Windowsの終了"), &FormInitForm::MenuWinendClick);
  AddSeparator("menuline4");
  AddItem("menuversion", QStringLiteral("ＨＫＲについて"), &FormInitForm::MenuversionClick);
}

QAction* FormInitForm::AddItem(const char* name, const QString& caption,
                               void (FormInitForm::*command)()) {
  QAction* a = menu_->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  connect(a, &QAction::triggered, this, command);
  return a;
}

void FormInitForm::AddSeparator(const char* name) {
  menu_->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void FormInitForm::FormLoad() {
  // The native window, hidden: it carries the title a second start looks for.
  winId();
  iconRecord_ = {};
  iconRecord_.cbSize = platform::kNotifyIconDataSize;
  iconRecord_.hWnd = static_cast<quintptr>(winId());
  iconRecord_.uID = 1;
  iconRecord_.uFlags = platform::kNifMessage | platform::kNifIcon | platform::kNifTip;
  iconRecord_.uCallbackMessage = platform::kWmMouseMove;
  iconRecord_.hIcon = windowIcon();
  iconRecord_.SetTip(QStringLiteral("Hakarin"));
  tray_->NotifyIcon(platform::NotifyIconMessage::kAdd, iconRecord_);
  setVisible(false);
}

void FormInitForm::FormUnload() {
  if (unloaded_)
    return;
  unloaded_ = true;
  const Status st = module_.RecordUsageEvent(kEnd);
  if (!st)
    ReportRecordFailure(st);
}

void FormInitForm::OnTrayCallback(std::uint32_t callbackMessage, std::uint32_t mouseMessage) {
  if (callbackMessage != iconRecord_.uCallbackMessage)
    return;
  // The toolkit reports the callback as a mouse move whose X is the mouse message taken as
  // a pixel position, in twips.
  FormMouseMove(Qt::NoButton, Qt::NoModifier, forms::PixelsToTwips(mouseMessage), 0);
}

void FormInitForm::FormMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, double x, double) {
  const std::int32_t t = forms::ToInt32(forms::kTwipsPerPixel);
  const std::int32_t code = forms::ToInt32(x) / t;
  switch (code) {
    case platform::kWmLButtonDblClk:
      MenujohoClick();
      break;
    case platform::kWmRButtonDown:
      PopUpMenu();
      break;
    default:  // WM_MOUSEMOVE and every other message: nothing
      break;
  }
}

void FormInitForm::PopUpMenu() {
  QCoreApplication::processEvents();
  menu_->menuAction()->setVisible(true);
  if (popUp_)
    popUp_(*menu_, QCursor::pos());
}

void FormInitForm::ShowWindow(const char* name, const WindowFactory& factory) {
  windows_.Show(QString::fromLatin1(name),
                [this, &factory]() -> QWidget* { return factory ? factory(this) : nullptr; });
}

void FormInitForm::MenujohoClick() {
  ShowWindow(kReportWindow, reportFactory_);
}

void FormInitForm::MenuoptionClick() {
  ShowWindow(kOptionWindow, optionFactory_);
}

void FormInitForm::MenuversionClick() {
  ShowWindow(kVersionWindow, versionFactory_);
}

void FormInitForm::MenuendClick() {
  EndProgram(/*recordEnd=*/true);
}

void FormInitForm::EndProgram(bool recordEnd) {
  tray_->NotifyIcon(platform::NotifyIconMessage::kDelete, iconRecord_);
  if (recordEnd) {
    FormUnload();
  } else {
    unloaded_ = true;
  }
  windows_.CloseAll();
  emit programEnded();
}

void FormInitForm::closeEvent(QCloseEvent* event) {
  event->accept();
  // Nobody asked from the menu: a failure goes to stderr, not into a box.
  interactive_ = false;
  if (!unloaded_)
    EndProgram(/*recordEnd=*/true);
}

void FormInitForm::MenuWinendClick() {
  const QMessageBox::StandardButton answer = messageBox_(ShutDownQuestion());
  if (answer != QMessageBox::Yes)
    return;
  const Status recorded = module_.RecordUsageEvent(kEnd);
  if (!recorded)
    ReportRecordFailure(recorded);
  const Status requested = powerOff_ ? powerOff_() : Status::Error("電源を切る手段がありません");
  if (!requested) {
    // Refused: keep running with END recorded; a later unload records END again.
    PrintNotice(QStringLiteral("電源を切る要求が受け付けられませんでした: ") +
                QString::fromStdString(requested.message()));
    return;
  }
  // Accepted: the system is stopping. End now, without a second END.
  EndProgram(/*recordEnd=*/false);
}

void FormInitForm::ReportRecordFailure(const Status& st) {
  const QString message = RecordFailureMessage(st);
  PrintNotice(message);
  ShowRecordFailureBox(message);
}

void FormInitForm::ReportRecordFailureLater(const Status& st) {
  const QString message = RecordFailureMessage(st);
  PrintNotice(message);
  QTimer::singleShot(0, this, [this, message] { ShowRecordFailureBox(message); });
}

void FormInitForm::ShowRecordFailureBox(const QString& message) {
  if (!interactive_ || !messageBox_)
    return;
  messageBox_(forms::TellingBox(message, QMessageBox::Warning));
}

}  // namespace hakarin
