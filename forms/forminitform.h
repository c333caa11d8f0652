// The program's hidden main window. It owns the notification-area icon and the pop-up
// menu with the commands behind it; while it exists the program is running, and when it
// is unloaded it records END.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_module.h"
#include "forms/boxes.h"
#include "forms/instance_command.h"

namespace hakarin::forms {

// What the user does with the notification-area icon that the tray window acts on: a
// double-click (or what a notification area has instead of one), and the request for the
// icon's menu (the right button pressed).
enum class TrayIconEvent { kDoubleClicked, kMenuAsked };

// The tip the icon shows under the pointer.
inline constexpr const char* kTrayIconTip = "Hakarin";

// The menu tree: the top-level item and the items of the pop-up menu. A caption "-" is a
// separator.
struct MenuItem {
  std::string name;
  std::string caption;
  bool separator() const { return caption == "-"; }
};
struct MenuDescription {
  std::string name;
  std::string caption;
  std::vector<MenuItem> items;
};
const MenuDescription& TrayMenu();

// What the tray window's handlers ask of the toolkit and the shell.
class TrayShell {
 public:
  virtual ~TrayShell() = default;

  // Puts the program's icon with the tip `tip` into the notification area, and keeps it
  // there. The icon belongs to the hidden window: its native window is made now if it is
  // not yet (a window titled "forminitform" then exists).
  virtual void ShowIcon(std::string_view tip) = 0;
  // Takes the icon out of the notification area again.
  virtual void RemoveIcon() = 0;
  virtual void HideWindow() = 0;
  // Handles the events that are queued now.
  virtual void ProcessPendingEvents() = 0;
  // Pops the items of `menu` up at the cursor; returns after the menu has closed, the
  // chosen item's command (FormInitForm::MenuClick) run.
  virtual void PopUpMenu(const MenuDescription& menu) = 0;
  // Shows the window `name` modeless: one that is not loaded is made and loaded (its
  // FormLoad runs), one that is open only comes to the front.
  virtual void ShowForm(std::string_view name) = 0;
  // Destroys every open window of the program but this one, without their own handlers.
  virtual void CloseForms() = 0;
  virtual BoxAnswer ShowBox(const BoxRequest& request) = 0;
  // Runs `task` from the event loop, once the event being handled is done.
  virtual void RunLater(std::function<void()> task) = 0;
  // Asks the system to power off; ok when the request was accepted.
  virtual Status RequestPowerOff() = 0;
  // Leaves the event loop: the program ends.
  virtual void EndProgram() = 0;
};

class FormInitForm {
 public:
  static constexpr const char* kTitle = "forminitform";

  FormInitForm(MainModule& module, TrayShell& shell) : module_(module), shell_(shell) {}

  // Adds the icon and keeps the window hidden. The native window is made (so a window
  // titled "forminitform" exists) but never shown.
  void FormLoad();
  // Records END. Runs once per unload: later calls do nothing.
  void FormUnload();

  // What the user did with the icon: a double-click opens the report, the request for
  // the menu pops it up.
  void IconEvent(TrayIconEvent event);

  // A command of the pop-up menu, by the item's name.
  void MenuClick(std::string_view item);
  void MenujohoClick();
  void MenudaysClick();
  void MenuoptionClick();
  void MenuendClick();
  void MenuWinendClick();
  void MenuversionClick();

  // The pop-up sequence: pending events, then the menu at the cursor. Returns after the
  // chosen item's command has run.
  void PopUpMenu();

  // Closed from outside (the window system, another program, the application quitting):
  // the window unloads and the program ends, as with the End command.
  void ClosedFromOutside();

  // The session ends (a log-off or a shutdown started elsewhere): the window system
  // unloads the window, which records END, and the program ends; the icon goes with the
  // shell.
  void SessionEnded();

  // The computer is about to sleep or hibernate: END, on the disk when this returns (the
  // system may sleep right after). It has woken up: START. Nothing when sleep records are
  // off, and a second wake without a sleep between does nothing. A record that cannot be
  // saved is told once the event loop runs, not now: the system waits for the answer.
  void ComputerSuspending();
  void ComputerResumed();

  // The screen was locked, or unlocked: a lock long enough to count as away ends the
  // period at its moment and starts the next at the unlock (MainModule::OnScreenLocked).
  // A record that cannot be saved is told once the event loop runs.
  void ScreenLocked();
  void ScreenUnlocked();
  // The idle source told no input for `idleFor`, or the first input after that
  // (MainModule::OnIdle). A record that cannot be saved is told once the event loop runs.
  void UserIdle(std::chrono::seconds idleFor);
  void UserInput();

  // A command that a later start handed over (hakarin --show ...).
  void RunCommand(InstanceCommand command);

  // Whether a user is there to answer a box. When not (no display, or the program is
  // being stopped from outside), failures only go to stderr.
  void SetInteractive(bool interactive) { interactive_ = interactive; }
  // Tells that a record could not be saved, and why: on stderr, and in a box when
  // interactive.
  void ReportRecordFailure(const Status& st);
  // The same, the box shown only once the event loop runs (and the program is still
  // interactive then): for a failure before the loop, so that the stop roads, which the
  // loop serves, also work while the box is open.
  void ReportRecordFailureLater(const Status& st);

  // Tells, as ReportRecordFailureLater, what of the run's start could not be recorded (the
  // END of the run before, START).
  void ReportRunStartLater(const MainModule::RunStart& run);

  bool unloaded() const { return unloaded_; }

 private:
  // Ends the program; `recordEnd` false after END has been recorded another way.
  void EndProgram(bool recordEnd);
  void ShowRecordFailureBox(const std::string& message);

  MainModule& module_;
  TrayShell& shell_;
  bool unloaded_ = false;
  bool interactive_ = true;
};

// The message shown when a record could not be saved.
std::string RecordFailureMessage(const Status& st);
// The shut-down confirmation: Yes, No and Cancel, the question icon, Cancel the default.
BoxRequest ShutDownQuestion();
// The message of a start that cannot record, and why: no directory for the files can be
// had, or no lock on it.
BoxRequest CannotStartMessage(const std::string& why);
// Why a start that could not have the lock that keeps a second instance from recording
// beside the first cannot record; `error` is the lock's own failure.
std::string NoLockReason(const std::string& error);

}  // namespace hakarin::forms
