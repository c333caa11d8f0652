// The hidden tray window in Qt: a native top-level window titled "forminitform" that is
// never shown, the notification-area icon, the pop-up menu made from the menu tree, and
// the other windows of the program, made from their descriptions when they are opened.
// Its event handlers are the toolkit-neutral FormInitForm.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string_view>

#include "core/main_module.h"
#include "forms/forminitform.h"
#include "qt/form_widget.h"
#include "qt/message_box.h"
#include "qt/tray_icon.h"
#include "qt/window_registry.h"

namespace hakarin::qt {

class TrayWindow : public QWidget, public forms::TrayShell {
  Q_OBJECT
 public:
  explicit TrayWindow(MainModule& module, QWidget* parent = nullptr);
  ~TrayWindow() override;

  forms::FormInitForm& form() { return form_; }
  // The top-level item `menu`; its actions are the items of the pop-up menu.
  QMenu* menu() const { return menu_; }
  TrayIcon& trayIcon() { return *tray_; }
  WindowRegistry& windows() { return windows_; }

  // --- Replaceable parts, so that tests never block and never switch anything off. ---

  // The message boxes of this window and of the windows it opens.
  void setMessageBox(BoxFunction f) { messageBox_ = std::move(f); }
  // The save dialogs of the windows it opens.
  void setSaveDialog(SaveDialogFunction f) { saveDialog_ = std::move(f); }
  // Asks the system to power off; ok when the request was accepted.
  using PowerOffFunction = std::function<Status()>;
  void setPowerOff(PowerOffFunction f) { powerOff_ = std::move(f); }
  // Pops `menu` up at `pos` and returns when it has closed, the chosen item's command run.
  using PopUpFunction = std::function<void(QMenu& menu, const QPoint& pos)>;
  void setPopUp(PopUpFunction f) { popUp_ = std::move(f); }
  // Makes and loads the window `name` (owned by `owner` where it has no task-bar button).
  using WindowFactory = std::function<QWidget*(std::string_view name, QWidget* owner)>;
  void setWindowFactory(WindowFactory f) { windowFactory_ = std::move(f); }

  // forms::TrayShell
  void ShowIcon(std::string_view tip) override;
  void RemoveIcon() override;
  void HideWindow() override;
  void ProcessPendingEvents() override;
  void PopUpMenu(const forms::MenuDescription& menu) override;
  void ShowForm(std::string_view name) override;
  void CloseForms() override;
  forms::BoxAnswer ShowBox(const forms::BoxRequest& request) override;
  void RunLater(std::function<void()> task) override;
  Status RequestPowerOff() override;
  void EndProgram() override;

 signals:
  // The program is to end now (End command, or the accepted shut-down request).
  void programEnded();

 protected:
  // Closed from outside (the window system, another program, the application quitting).
  void closeEvent(QCloseEvent* event) override;

 private:
  MainModule& module_;
  forms::FormInitForm form_;
  TrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  WindowRegistry windows_;
  BoxFunction messageBox_;
  SaveDialogFunction saveDialog_;
  PowerOffFunction powerOff_;
  PopUpFunction popUp_;
  WindowFactory windowFactory_;
};

}  // namespace hakarin::qt
