// The notification-area icon in Win32: the record Shell_NotifyIconW receives for the tray
// window's icon, and what the shell's callback (WM_MOUSEMOVE with the mouse message in
// lParam) is to the tray window.
#pragma once

#include <windows.h>
// After windows.h, which declares what it uses.
#include <shellapi.h>

#include <optional>
#include <string_view>

#include "forms/forminitform.h"

namespace hakarin::win32 {

// The message the shell sends to the tray window for its icon.
inline constexpr UINT kIconCallbackMessage = WM_MOUSEMOVE;

// The icon of `owner` (id 1) showing `icon` with the tip `tip` (cut to the 63 UTF-16 units
// the field holds before its NUL), reporting the mouse with kIconCallbackMessage: the W
// form of NOTIFYICONDATA in its first version.
NOTIFYICONDATAW TrayIconData(HWND owner, HICON icon, std::string_view tip);

// What the mouse message of the icon's callback is to the tray window: a left double-click
// is the double-click, a press of the right button asks for the menu; every other message
// is nothing.
std::optional<forms::TrayIconEvent> TrayIconEventOf(UINT mouseMessage);

}  // namespace hakarin::win32
