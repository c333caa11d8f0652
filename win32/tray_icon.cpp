#include "win32/tray_icon.h"

#include <algorithm>
#include <string>

#include "win32/text.h"

namespace hakarin::win32 {

NOTIFYICONDATAW TrayIconData(HWND owner, HICON icon, std::string_view tip) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = owner;
  nid.uID = 1;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kIconCallbackMessage;
  nid.hIcon = icon;
  // The first version's tip: 64 units, the last of them kept for the NUL.
  const std::wstring text = Wide(tip);
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 63), nid.szTip);
  return nid;
}

std::optional<forms::TrayIconEvent> TrayIconEventOf(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
      return forms::TrayIconEvent::kDoubleClicked;
    case WM_RBUTTONDOWN:
      return forms::TrayIconEvent::kMenuAsked;
    default:  // WM_MOUSEMOVE and every other message: nothing
      return std::nullopt;
  }
}

}  // namespace hakarin::win32
