/*
 * Runs the tray icon's menu and brings the program to its end, recording END on the way. Icon
 * events, menu choices and commands from a later start end in the same click handlers, which open
 * a window through the shell or begin the stop. Stop paths share `unloaded_`, which marks END as
 * dealt with, so two of them running into each other do not record it twice. Sleep, lock and idle
 * events go on to the main module, and a status that is not ok comes back as a failure message.
 * `interactive_` decides whether that message also gets a box.
 */
#include "forms/forminitform.h"

#include <utility>

#include "core/notice.h"
#include "forms/form_window.h"
#include "forms/formdays.h"
#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "forms/formversion.h"

namespace hakarin::forms {
namespace {

MenuDescription DescribeMenu() {
  return {"menu",
          "メニュー",
          {
              {"menujoho", "情報表示"},
              {"menudays", "日ごとの使用時間"},
              {"menuline1", "-"},
              {"menuoption", "オプション"},
              {"menuline2", "-"},
              {"menuend", "ＨＫＲの終了"},
              {"menuline3", "-"},
              {"menuWinend", "Windowsの終了"},
              {"menuline4", "-"},
              {"menuversion", "ＨＫＲについて"},
          }};
}

}  // namespace

// Built on the first call and kept, so the reference stays valid afterwards. The item names are
// the keys `MenuClick` looks up: renaming one here means renaming it there too.
const MenuDescription& TrayMenu() {
  static const MenuDescription menu = DescribeMenu();
  return menu;
}

std::string RecordFailureMessage(const Status& st) {
  return "使用記録を保存できませんでした。\n" + st.message();
}

BoxRequest ShutDownQuestion() {
  return {"Ｗｉｎｄｏｗｓを終了してよろしいですか？", BoxButtons::kYesNoCancel, BoxIcon::kQuestion,
          DefaultButton::kThird};
}

BoxRequest CannotStartMessage(const std::string& why) {
  return TellingBox("ＨＫＲを起動できません。" + why, BoxIcon::kError);
}

std::string NoLockReason(const std::string& error) {
  return "ほかのＨＫＲと同時に記録しないためのロックが得られませんでした。\n" + error;
}

void FormInitForm::FormLoad() {
  shell_.ShowIcon(kTrayIconTip);
  shell_.HideWindow();
}

void FormInitForm::FormUnload() {
  if (unloaded_)
    return;
  // Set before recording, so that a second call arriving while the failure box is open returns at
  // once. It stays set when recording fails: END is not tried again.
  unloaded_ = true;
  // Stopped while asleep, with no wake seen: the sleep's END already ended the period.
  if (module_.asleep())
    return;
  const Status st = module_.RecordUsageEvent(kEnd);
  if (!st)
    ReportRecordFailure(st);
}

void FormInitForm::IconEvent(TrayIconEvent event) {
  switch (event) {
    case TrayIconEvent::kDoubleClicked:
      MenujohoClick();
      break;
    case TrayIconEvent::kMenuAsked:
      PopUpMenu();
      break;
  }
}

void FormInitForm::PopUpMenu() {
  shell_.ProcessPendingEvents();
  shell_.PopUpMenu(TrayMenu());
}

void FormInitForm::MenuClick(std::string_view item) {
  static constexpr std::pair<std::string_view, void (FormInitForm::*)()> kCommands[] = {
      {"menujoho", &FormInitForm::MenujohoClick},
      {"menudays", &FormInitForm::MenudaysClick},
      {"menuoption", &FormInitForm::MenuoptionClick},
      {"menuend", &FormInitForm::MenuendClick},
      {"menuWinend", &FormInitForm::MenuWinendClick},
      {"menuversion", &FormInitForm::MenuversionClick},
  };
  DispatchClick(*this, kCommands, item);
}

void FormInitForm::MenujohoClick() {
  shell_.ShowForm(FormJoho::kName);
}

void FormInitForm::MenudaysClick() {
  shell_.ShowForm(FormDays::kName);
}

void FormInitForm::MenuoptionClick() {
  shell_.ShowForm(FormOption::kName);
}

void FormInitForm::MenuversionClick() {
  shell_.ShowForm(FormVersion::kName);
}

void FormInitForm::MenuendClick() {
  EndProgram(/*recordEnd=*/true);
}

// The icon goes first: `FormUnload` can stop at a failure box, and by then the menu can no longer
// be reached from the icon. Without `recordEnd` the flag is still set, so a later `FormUnload`
// adds no END.
void FormInitForm::EndProgram(bool recordEnd) {
  shell_.RemoveIcon();
  if (recordEnd) {
    FormUnload();
  } else {
    unloaded_ = true;
  }
  shell_.CloseForms();
  shell_.EndProgram();
}

void FormInitForm::ClosedFromOutside() {
  // Nobody asked from the menu: a failure goes to stderr, not into a box.
  interactive_ = false;
  if (!unloaded_)
    EndProgram(/*recordEnd=*/true);
}

void FormInitForm::SessionEnded() {
  // Nobody is there to answer a box any more.
  interactive_ = false;
  // Called without a check of `unloaded_`, unlike in `ClosedFromOutside`: if END is already
  // recorded this does nothing, but the windows are still closed and the loop left.
  FormUnload();
  shell_.CloseForms();
  shell_.EndProgram();
}

void FormInitForm::MenuWinendClick() {
  if (shell_.ShowBox(ShutDownQuestion()) != BoxAnswer::kYes)
    return;
  // Recorded directly and not through `FormUnload`, because a refused request has to leave the
  // program running. A failure is told, and the power-off is requested all the same.
  const Status recorded = module_.RecordUsageEvent(kEnd);
  if (!recorded)
    ReportRecordFailure(recorded);
  // END is recorded: the end of the session that the request itself may bring on while it
  // is being made records no second one.
  unloaded_ = true;
  const Status requested = shell_.RequestPowerOff();
  if (!requested) {
    // Refused: keep running with END recorded; a later unload records END again.
    unloaded_ = false;
    Notice("電源を切る要求が受け付けられませんでした: " + requested.message());
    return;
  }
  // Accepted: the system is stopping. End now, without a second END.
  EndProgram(/*recordEnd=*/false);
}

void FormInitForm::RunCommand(InstanceCommand command) {
  // The handlers are matched by position, and the days window comes last, not second as in the
  // menu. They share one signature, so swapped entries would still compile.
  RunInstanceCommand(command, {
                                  [this] { MenujohoClick(); },
                                  [this] { MenuoptionClick(); },
                                  [this] { MenuversionClick(); },
                                  [this] { MenuendClick(); },
                                  [this] { MenudaysClick(); },
                              });
}

void FormInitForm::ComputerSuspending() {
  const Status st = module_.OnSuspend();
  if (!st)
    ReportRecordFailureLater(st);
}

void FormInitForm::ComputerResumed() {
  const Status st = module_.OnResume();
  if (!st)
    ReportRecordFailureLater(st);
}

void FormInitForm::ScreenLocked() {
  const Status st = module_.OnScreenLocked();
  if (!st)
    ReportRecordFailureLater(st);
}

void FormInitForm::ScreenUnlocked() {
  const Status st = module_.OnScreenUnlocked();
  if (!st)
    ReportRecordFailureLater(st);
}

void FormInitForm::UserIdle(std::chrono::seconds idleFor) {
  const Status st = module_.OnIdle(idleFor);
  if (!st)
    ReportRecordFailureLater(st);
}

void FormInitForm::UserInput() {
  const Status st = module_.OnUserInput();
  if (!st)
    ReportRecordFailureLater(st);
}

void FormInitForm::ReportRunStartLater(const MainModule::RunStart& run) {
  // Both can fail, which gives two messages, the earlier run's END first.
  for (const Status* st : {&run.recovered, &run.started}) {
    if (!*st)
      ReportRecordFailureLater(*st);
  }
}

void FormInitForm::ReportRecordFailure(const Status& st) {
  const std::string message = RecordFailureMessage(st);
  Notice(message);
  ShowRecordFailureBox(message);
}

void FormInitForm::ReportRecordFailureLater(const Status& st) {
  const std::string message = RecordFailureMessage(st);
  Notice(message);
  // The text is captured by value because `st` may be gone when the task runs. `this` is captured
  // as a pointer, so the object must outlive the queued task.
  shell_.RunLater([this, message] { ShowRecordFailureBox(message); });
}

void FormInitForm::ShowRecordFailureBox(const std::string& message) {
  // Tested when the box is due, not when the failure happened: a box queued before
  // `ClosedFromOutside` is dropped if its task runs after it.
  if (!interactive_)
    return;
  shell_.ShowBox(TellingBox(message, BoxIcon::kWarning));
}

}  // namespace hakarin::forms
