// The program's hidden main window. It owns the notification-area icon and the pop-up
// menu with the commands behind it; while it exists the program is running, and when it
// is unloaded it records END.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "core/main_module.h"
#include "platform/tray_icon.h"
#include "windows/message_box.h"
#include "windows/window_registry.h"

class QAction;

namespace hakarin {

class FormInitForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kTitle = "forminitform";
  // Names of the windows the commands open.
  static constexpr const char* kReportWindow = "formjoho";
  static constexpr const char* kOptionWindow = "formoption";
  static constexpr const char* kVersionWindow = "formversion";

  explicit FormInitForm(MainModule& module, QWidget* parent = nullptr);
  ~FormInitForm() override;

  // Fills the icon record, adds the icon and keeps the window hidden. The native window
  // is created (so a window titled "forminitform" exists) but never shown.
  void FormLoad();
  // Records END. Runs once per unload: later calls do nothing.
  void FormUnload();

  // The icon's mouse notification as the forms toolkit delivers it: `x` is the mouse
  // message as a pixel position, in twips. Decodes it and acts on it.
  void FormMouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y);

  // The commands of the pop-up menu.
  void MenujohoClick();
  void MenuoptionClick();
  void MenuendClick();
  void MenuWinendClick();
  void MenuversionClick();

  // The pop-up sequence: pending events, then the menu at the cursor. Returns after the
  // chosen item's command has run.
  void PopUpMenu();

  // The top-level item `menu`; its actions are the items of the pop-up menu.
  QMenu* menu() const { return menu_; }
  const platform::NotifyIconData& iconRecord() const { return iconRecord_; }
  platform::TrayIcon& trayIcon() { return *tray_; }
  WindowRegistry& windows() { return windows_; }
  MainModule& module() { return module_; }

  // --- Replaceable parts, so that tests never block and never switch anything off. ---

  // Asks a question or tells something in a modal box; answers the button pressed.
  void setMessageBox(MessageBoxFunction f) { messageBox_ = std::move(f); }
  // Asks the system to power off; ok when the request was accepted.
  using PowerOffFunction = std::function<Status()>;
  void setPowerOff(PowerOffFunction f) { powerOff_ = std::move(f); }
  // Pops `menu` up at `pos` and returns when it has closed, the chosen item's command run.
  using PopUpFunction = std::function<void(QMenu& menu, const QPoint& pos)>;
  void setPopUp(PopUpFunction f) { popUp_ = std::move(f); }
  // Make the report, options and about windows (owned by `owner`). The report window
  // belongs to a layer above this one, so the program plugs it in; until then the
  // report command opens nothing.
  using WindowFactory = std::function<QWidget*(QWidget* owner)>;
  void setReportFactory(WindowFactory f) { reportFactory_ = std::move(f); }
  void setOptionFactory(WindowFactory f) { optionFactory_ = std::move(f); }
  void setVersionFactory(WindowFactory f) { versionFactory_ = std::move(f); }

  // Whether a user is there to answer a box. When not (no display, or the program is
  // being stopped from outside), failures only go to stderr.
  void setInteractive(bool interactive) { interactive_ = interactive; }
  // Tells that a record could not be saved, and why: on stderr, and in a box when
  // interactive.
  void ReportRecordFailure(const Status& st);
  // The same, the box shown only once the event loop runs (and the program is still
  // interactive then): for a failure before the loop, so that the stop roads, which the
  // loop serves, also work while the box is open.
  void ReportRecordFailureLater(const Status& st);

 signals:
  // The program is to end now (End command, or the accepted shut-down request).
  void programEnded();

 protected:
  // Closed from outside (the window system, another program, the application quitting):
  // the window unloads and the program ends, as with the End command.
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnTrayCallback(std::uint32_t callbackMessage, std::uint32_t mouseMessage);
  void BuildMenu();
  QAction* AddItem(const char* name, const QString& caption, void (FormInitForm::*command)());
  void AddSeparator(const char* name);
  void ShowWindow(const char* name, const WindowFactory& factory);
  // Ends the program; `recordEnd` false after END has been recorded another way.
  void EndProgram(bool recordEnd);
  void ShowRecordFailureBox(const QString& message);

  MainModule& module_;
  bool unloaded_ = false;
  bool interactive_ = true;
  platform::NotifyIconData iconRecord_;
  platform::TrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  WindowRegistry windows_;
  MessageBoxFunction messageBox_;
  PowerOffFunction powerOff_;
  PopUpFunction popUp_;
  WindowFactory reportFactory_;
  WindowFactory optionFactory_;
  WindowFactory versionFactory_;
};

// The message shown when a record could not be saved.
QString RecordFailureMessage(const Status& st);
// The shut-down confirmation.
MessageBoxRequest ShutDownQuestion();

}  // namespace hakarin
