// The window procedure of a window class whose windows are objects of T: the object comes
// with the window's creation (the last argument of CreateWindowExW), gets its handle in
// `hwnd_` and handles every message after that with T::Handle.
#pragma once

#include <windows.h>

namespace hakarin::win32 {

template <typename T>
LRESULT CALLBACK WindowProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr)
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

}  // namespace hakarin::win32
