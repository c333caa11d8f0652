#include "win32/tray_window.h"

#include <commdlg.h>

#include <shellapi.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cmath>

#include "forms/forms.h"
#include "forms/geometry.h"
#include "platform/power_off.h"
#include "win32/instance_command.h"
#include "win32/message_box.h"
#include "win32/text.h"
#include "win32/tray_icon.h"
#include "win32/window_proc.h"

namespace hakarin::win32 {
namespace {

// Runs the tasks handed to RunLater.
constexpr UINT kRunLaterMessage = WM_APP + 1;
// The timer of the alive note.
constexpr UINT_PTR kAliveNoteTimer = 1;
// The program icon in the resources (win32/hakarin.rc).
constexpr WORD kIconResource = 1;

}  // namespace

HMENU MakePopupMenu(const forms::MenuDescription& menu) {
  HMENU m = ::CreatePopupMenu();
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const forms::MenuItem& item = menu.items[i];
    if (item.separator()) {
      ::AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    } else {
      ::AppendMenuW(m, MF_STRING, i + 1, Wide(item.caption).c_str());
    }
  }
  return m;
}

double ScreenTwipsPerPixel() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr)
    ::ReleaseDC(nullptr, screen);
  return 1440.0 / (dpi > 0 ? dpi : 96);
}

TrayWindowW32::TrayWindowW32(MainModule& module, HINSTANCE instance)
    : module_(module),
      instance_(instance),
      twipsPerPixel_(ScreenTwipsPerPixel()),
      form_(module, *this) {
  icon_ = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  FormWindowW32::RegisterWindowClass(instance, icon_);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &WindowProcOf<TrayWindowW32>;
  wc.hInstance = instance;
  wc.hIcon = icon_;
  wc.lpszClassName = kTrayClass;
  ::RegisterClassExW(&wc);
  // A top-level window, so that FindWindow finds it by its title; never shown.
  hwnd_ = ::CreateWindowExW(0, kTrayClass, Wide(forms::FormInitForm::kTitle).c_str(), WS_OVERLAPPED,
                            0, 0, 0, 0, nullptr, nullptr, instance, this);
  taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  powerOff_ = &platform::RequestPowerOff;
}

TrayWindowW32::~TrayWindowW32() {
  open_.clear();
  destroyed_.clear();
  if (hwnd_ != nullptr) {
    if (watchingLocks_)
      ::WTSUnRegisterSessionNotification(hwnd_);
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
  for (auto& [key, font] : fonts_)
    ::DeleteObject(font);
  for (auto& [colour, brush] : brushes_)
    ::DeleteObject(brush);
  if (icon_ != nullptr)
    ::DestroyIcon(icon_);
}

FormWindowW32* TrayWindowW32::Find(std::string_view name) const {
  const auto it = open_.find(name);
  return it == open_.end() ? nullptr : it->second.get();
}

void TrayWindowW32::KeepAliveNote(std::chrono::milliseconds interval) {
  ::SetTimer(hwnd_, kAliveNoteTimer, static_cast<UINT>(interval.count()), nullptr);
}

bool TrayWindowW32::WatchScreenLocks() {
  watchingLocks_ = ::WTSRegisterSessionNotification(hwnd_, NOTIFY_FOR_THIS_SESSION) != FALSE;
  return watchingLocks_;
}

int TrayWindowW32::Run() {
  MSG msg{};
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    Dispatch(msg);
    Bury();
  }
  return static_cast<int>(msg.wParam);
}

bool TrayWindowW32::DialogMessage(MSG& msg) {
  if (msg.hwnd == nullptr)
    return false;
  HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
  for (const auto& [name, w] : open_) {
    if (w->hwnd() == root)
      return ::IsDialogMessageW(root, &msg) != FALSE;
  }
  return false;
}

void TrayWindowW32::Dispatch(MSG& msg) {
  if (DialogMessage(msg))
    return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

void TrayWindowW32::Bury() {
  destroyed_.clear();
}

// The result of Shell_NotifyIconW is not looked at: without a notification area the
// program runs on without an icon, and a shell that starts later asks for it
// (TaskbarCreated).
void TrayWindowW32::ShowIcon(std::string_view tip) {
  added_ = TrayIconData(hwnd_, icon_, tip);
  ::Shell_NotifyIconW(NIM_ADD, &*added_);
}

void TrayWindowW32::RemoveIcon() {
  NOTIFYICONDATAW nid = added_.value_or(TrayIconData(hwnd_, icon_, {}));
  added_.reset();
  ::Shell_NotifyIconW(NIM_DELETE, &nid);
}

void TrayWindowW32::HideWindow() {
  ::ShowWindow(hwnd_, SW_HIDE);
}

void TrayWindowW32::ProcessPendingEvents() {
  MSG msg{};
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the message loop, which ends on it.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void TrayWindowW32::PopUpMenu(const forms::MenuDescription& menu) {
  HMENU popup = MakePopupMenu(menu);
  POINT at{};
  ::GetCursorPos(&at);
  // A notification-area menu closes when the user clicks elsewhere only if its window is
  // the foreground window while it is up, and the message after it lets the menu go.
  ::SetForegroundWindow(hwnd_);
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
                       at.y, 0, hwnd_, nullptr));
  ::PostMessageW(hwnd_, WM_NULL, 0, 0);
  ::DestroyMenu(popup);
  // The chosen item's command runs before the pop-up sequence returns.
  if (chosen >= 1 && chosen <= menu.items.size())
    form_.MenuClick(menu.items[chosen - 1].name);
}

HWND TrayWindowW32::TopmostShown() const {
  for (const auto& [name, w] : open_) {
    const HWND h = w->hwnd();
    if (h != nullptr && ::IsWindowVisible(h) &&
        (::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
      return h;
    }
  }
  return nullptr;
}

void TrayWindowW32::GiveUpBorrowedTopmost() {
  // A window came above the one that stays on top by being made topmost too (ShowForm);
  // once no window of that style is shown, it stays on top no longer.
  for (const auto& [name, w] : open_) {
    if (w->description().style.topmost && w->hwnd() != nullptr && ::IsWindowVisible(w->hwnd()))
      return;
  }
  // This hidden window, the owner of the windows without a button of their own, goes to
  // the bottom first: a window system that keeps owned windows just above their owner
  // (Wine) would otherwise put them back among the topmost ones when the owner is the
  // first window below those. A window made later with a topmost owner would be topmost
  // from the start, so the owner loses the flag too if it has it.
  ::SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  std::vector<HWND> windows{hwnd_};
  for (const auto& [name, w] : open_) {
    if (w->hwnd() != nullptr && !w->description().style.topmost)
      windows.push_back(w->hwnd());
  }
  for (const HWND h : windows) {
    if ((::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
      ::SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TrayWindowW32::ShowForm(std::string_view name) {
  FormWindowW32* w = Find(name);
  if (w == nullptr) {
    const forms::FormDescription* description = forms::Describe(name, module_);
    // A window's load may wait in a message box: a second showing meanwhile makes no
    // second window.
    if (description == nullptr || loading_.count(name) != 0)
      return;
    loading_.emplace(name);
    auto made = std::make_unique<FormWindowW32>(*description, *this);
    w = made.get();
    open_[std::string(name)] = std::move(made);
    w->Load(forms::MakeForm(name, module_, *w));
    loading_.erase(loading_.find(name));
    w = Find(name);
    if (w == nullptr || w->hwnd() == nullptr)
      return;  // unloaded while loading
  }
  const HWND h = w->hwnd();
  // Shown while a window stays on top of the others, it comes above that one.
  const HWND topmost = TopmostShown();
  if (topmost != nullptr && topmost != h)
    ::SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (::IsIconic(h))
    ::ShowWindow(h, SW_RESTORE);
  if (w->showsWithoutActivating()) {
    ::SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    ::ShowWindow(h, SW_SHOW);
    ::SetForegroundWindow(h);
  }
}

void TrayWindowW32::CloseForms() {
  // Destroyed without their handlers: moved out first, so that their destruction does
  // not reach back into the list. A handler of a window may still be running: one that
  // waits in a message box of its window runs the box's loop, where the program may be
  // ended. The native windows go now (their boxes with them, which then answer as Esc);
  // the objects are freed once the message being handled is done.
  auto windows = std::move(open_);
  open_.clear();
  for (auto& [name, w] : windows) {
    FormWindowW32& form = *w;
    destroyed_.push_back(std::move(w));
    form.Unload();
  }
}

forms::BoxAnswer TrayWindowW32::ShowBox(const forms::BoxRequest& request) {
  // Above a window that stays on top, owned by it; otherwise owned by this hidden window.
  const HWND topmost = TopmostShown();
  return ShowBox(topmost != nullptr ? topmost : hwnd_, request);
}

forms::BoxAnswer TrayWindowW32::ShowBox(HWND owner, const forms::BoxRequest& request) {
  if (messageBox_)
    return messageBox_(owner, request);
  return ShowMessageBox(owner, request);
}

void TrayWindowW32::RunLater(std::function<void()> task) {
  later_.push_back(std::move(task));
  ::PostMessageW(hwnd_, kRunLaterMessage, 0, 0);
}

void TrayWindowW32::RunPendingTasks() {
  while (!later_.empty()) {
    std::function<void()> task = std::move(later_.front());
    later_.pop_front();
    task();
  }
}

Status TrayWindowW32::RequestPowerOff() {
  return powerOff_ ? powerOff_() : Status::Error("電源を切る手段がありません");
}

void TrayWindowW32::EndProgram() {
  ::PostQuitMessage(0);
}

HFONT TrayWindowW32::Font(const forms::Font& font) {
  const auto key = std::make_pair(font.points, font.bold);
  if (const auto it = fonts_.find(key); it != fonts_.end())
    return it->second;
  // The em in pixels at the screen's resolution: 9 pt is 12 pixels at 96 dots per inch.
  const int em = static_cast<int>(std::lround(font.points * 20 / twipsPerPixel_));
  HFONT f = ::CreateFontW(-em, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                          forms::kFormFontCharset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                          Wide(forms::kFormFontFamily).c_str());
  fonts_.emplace(key, f);
  return f;
}

HBRUSH TrayWindowW32::Brush(COLORREF colour) {
  if (const auto it = brushes_.find(colour); it != brushes_.end())
    return it->second;
  HBRUSH b = ::CreateSolidBrush(colour);
  brushes_.emplace(colour, b);
  return b;
}

void TrayWindowW32::Destroyed(FormWindowW32& w) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->second.get() == &w) {
      // Its handlers may still be running (a button that unloads its window): freed
      // once the message being handled is done.
      destroyed_.push_back(std::move(it->second));
      open_.erase(it);
      if (w.description().style.topmost)
        GiveUpBorrowedTopmost();
      return;
    }
  }
}

std::optional<std::string> TrayWindowW32::AskSaveFileName(HWND owner,
                                                          const forms::SaveFileRequest& request) {
  if (saveDialog_)
    return saveDialog_(owner, request);
  // The kind of file and its pattern, each ended by a NUL, the list by a second one.
  std::wstring filter = Wide(request.kindName) + L" (*." + Wide(request.extension) + L")";
  filter.push_back(L'\0');
  filter += L"*." + Wide(request.extension);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::wstring file = Wide(request.proposedName);
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
  const std::wstring title = Wide(request.title);
  const std::wstring extension = Wide(request.extension);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = extension.c_str();
  // The user's Documents folder the first time; after that the dialog itself starts where
  // the user last saved.
  wchar_t documents[MAX_PATH] = {};
  if (SUCCEEDED(
          ::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
    ofn.lpstrInitialDir = documents;
  // OFN_NOREADONLYRETURN: a read-only file is refused in the dialog itself (the save
  // refuses it again, should it become read-only meanwhile).
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER |
              OFN_NOREADONLYRETURN;
  if (!::GetSaveFileNameW(&ofn))
    return std::nullopt;
  return Utf8(std::wstring(file.c_str()));
}

LRESULT TrayWindowW32::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    // The shell started again (Explorer restarted): it has forgotten the icon.
    if (added_)
      ::Shell_NotifyIconW(NIM_ADD, &*added_);
    return 0;
  }
  switch (message) {
    case kIconCallbackMessage:
      // The icon's callback: the mouse message in lParam.
      if (const std::optional<forms::TrayIconEvent> event =
              TrayIconEventOf(static_cast<UINT>(LOWORD(lParam))))
        form_.IconEvent(*event);
      return 0;
    case kRunLaterMessage:
      RunPendingTasks();
      return 0;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      const std::optional<std::string> word = data != nullptr ? CommandWordOf(*data) : std::nullopt;
      const std::optional<forms::InstanceCommand> command =
          word ? forms::ParseInstanceCommand(*word) : std::nullopt;
      if (!command)
        return FALSE;
      // Run from the message loop, not inside the sender's call, which waits for the
      // answer: a command may wait on the user in a message box.
      RunLater([this, c = *command] { form_.RunCommand(c); });
      return TRUE;
    }
    case WM_CLOSE:
      // Closed from outside: unloaded, END recorded, the program ends.
      form_.ClosedFromOutside();
      return 0;
    case WM_TIMER:
      if (wParam == kAliveNoteTimer)
        module_.TouchAliveNote();
      else if (wParam == kIdleTimer && idleWatch_ != nullptr)
        idleWatch_->TimerFired();
      return 0;
    case WM_INPUT:
      // Raw input, asked for only while the user is away: the return.
      if (idleWatch_ != nullptr)
        idleWatch_->RawInput();
      return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    case WM_POWERBROADCAST:
      switch (wParam) {
        case PBT_APMSUSPEND:
          // The system sleeps once this returns: END is on the disk first.
          form_.ComputerSuspending();
          break;
        case PBT_APMRESUMEAUTOMATIC:
        case PBT_APMRESUMESUSPEND:
          // Windows sends the first at every wake and the second after it when a user is
          // there; the second START is not recorded (a wake without a sleep does nothing).
          form_.ComputerResumed();
          break;
        default:
          break;
      }
      return TRUE;
    case WM_WTSSESSION_CHANGE:
      // A lock long enough to count as away ends the period at its moment.
      if (wParam == WTS_SESSION_LOCK)
        form_.ScreenLocked();
      else if (wParam == WTS_SESSION_UNLOCK)
        form_.ScreenUnlocked();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Windows may end the process as soon as this returns: END is on the disk first.
      if (wParam != FALSE)
        form_.SessionEnded();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace hakarin::win32
