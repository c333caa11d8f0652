// The hidden tray window in Win32: a top-level window titled "forminitform" that is never
// shown, the notification-area icon through Shell_NotifyIconW, the pop-up menu made from
// the menu tree, the program's other windows made from their descriptions, and the
// program's message loop. Its event handlers are the toolkit-neutral FormInitForm.
//
// The window takes the shell's callback (WM_MOUSEMOVE carrying the mouse message), the
// close from outside (WM_CLOSE), the end of the session (WM_QUERYENDSESSION,
// WM_ENDSESSION), the computer's sleep and wake (WM_POWERBROADCAST), the alive note's
// timer (WM_TIMER), the idle timer and raw input (win32/idle_watch.h), a restarted shell's
// TaskbarCreated, and the commands of later starts
// (WM_COPYDATA, win32/instance_command.h).
#pragma once

#include <windows.h>
// After windows.h, which declares what it uses.
#include <shellapi.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_module.h"
#include "forms/forminitform.h"
#include "win32/form_window.h"
#include "win32/idle_watch.h"

namespace hakarin::win32 {

// The window class of the tray window.
inline constexpr wchar_t kTrayClass[] = L"HakarinTray";

// The pop-up menu of `menu`'s items: item k (from 0) has the command id k + 1.
HMENU MakePopupMenu(const forms::MenuDescription& menu);

// Twips per pixel of the screen (15 at 96 dots per inch).
double ScreenTwipsPerPixel();

class TrayWindowW32 final : public forms::TrayShell, public FormHost {
 public:
  TrayWindowW32(MainModule& module, HINSTANCE instance);
  ~TrayWindowW32() override;
  TrayWindowW32(const TrayWindowW32&) = delete;
  TrayWindowW32& operator=(const TrayWindowW32&) = delete;

  forms::FormInitForm& form() { return form_; }
  HWND hwnd() const { return hwnd_; }
  // The open window `name`, or nullptr.
  FormWindowW32* Find(std::string_view name) const;

  // Rewrites the module's alive note every `interval` from now on (a timer of this window).
  void KeepAliveNote(std::chrono::milliseconds interval);
  // Asks Windows to tell the hidden window when the session's screen is locked and
  // unlocked (WM_WTSSESSION_CHANGE); false when it will not.
  bool WatchScreenLocks();
  // Hands this window's idle timer and raw input to `watch` (nullptr: to none).
  void setIdleWatch(IdleWatchW32* watch) { idleWatch_ = watch; }
  // The record of the icon added to the notification area, or nothing.
  const std::optional<NOTIFYICONDATAW>& addedIcon() const { return added_; }

  // Runs the message loop until the program is to end; the exit status.
  int Run();

  // --- Replaceable parts, so that tests never block and never switch anything off. ---
  using BoxFunction = std::function<forms::BoxAnswer(HWND owner, const forms::BoxRequest&)>;
  void setMessageBox(BoxFunction f) { messageBox_ = std::move(f); }
  using PowerOffFunction = std::function<Status()>;
  void setPowerOff(PowerOffFunction f) { powerOff_ = std::move(f); }
  using SaveDialogFunction =
      std::function<std::optional<std::string>(HWND owner, const forms::SaveFileRequest&)>;
  void setSaveDialog(SaveDialogFunction f) { saveDialog_ = std::move(f); }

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

  // FormHost
  double TwipsPerPixel() const override { return twipsPerPixel_; }
  HFONT Font(const forms::Font& font) override;
  HBRUSH Brush(COLORREF colour) override;
  HICON ProgramIcon() const override { return icon_; }
  HWND Owner() const override { return hwnd_; }
  forms::BoxAnswer ShowBox(HWND owner, const forms::BoxRequest& request) override;
  std::optional<std::string> AskSaveFileName(HWND owner,
                                             const forms::SaveFileRequest& request) override;
  void Destroyed(FormWindowW32& w) override;

 private:
  template <typename T>
  friend LRESULT CALLBACK WindowProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Hands a message for an open window to its keyboard handling (Tab, the arrow keys);
  // false when it is not one of theirs.
  bool DialogMessage(MSG& msg);
  void Dispatch(MSG& msg);
  // Frees the windows destroyed while the last message was handled.
  void Bury();
  void RunPendingTasks();
  // A window of the program that is shown and stays on top of the others, or nullptr.
  HWND TopmostShown() const;
  // Takes the topmost flag from the windows that had it only to come above a window that
  // stays on top, once none of those is shown.
  void GiveUpBorrowedTopmost();

  MainModule& module_;
  HINSTANCE instance_;
  double twipsPerPixel_;
  HICON icon_ = nullptr;
  HWND hwnd_ = nullptr;
  UINT taskbarCreated_ = 0;
  bool watchingLocks_ = false;  // WTSRegisterSessionNotification accepted the window
  IdleWatchW32* idleWatch_ = nullptr;
  forms::FormInitForm form_;
  std::optional<NOTIFYICONDATAW> added_;  // the icon in the notification area
  std::map<std::string, std::unique_ptr<FormWindowW32>, std::less<>> open_;
  std::vector<std::unique_ptr<FormWindowW32>> destroyed_;
  std::set<std::string, std::less<>> loading_;
  std::deque<std::function<void()>> later_;
  std::map<std::pair<double, bool>, HFONT> fonts_;
  std::map<COLORREF, HBRUSH> brushes_;
  BoxFunction messageBox_;
  PowerOffFunction powerOff_;
  SaveDialogFunction saveDialog_;
};

}  // namespace hakarin::win32
