#include "win32/idle_watch.h"

#include <utility>

#include "core/notice.h"

namespace hakarin::win32 {

IdleWatchW32::IdleWatchW32(HWND window, Handlers handlers)
    : window_(window), handlers_(std::move(handlers)) {}

IdleWatchW32::~IdleWatchW32() {
  ::KillTimer(window_, kIdleTimer);
  ListenForInput(false);
}

void IdleWatchW32::Watch(std::chrono::seconds after) {
  after_ = after;
  if (after.count() <= 0) {
    ::KillTimer(window_, kIdleTimer);
    ListenForInput(false);
    away_ = false;
    return;
  }
  // While the return is awaited, the new time counts from the next input on.
  if (!away_)
    Arm();
}

void IdleWatchW32::TimerFired() {
  ::KillTimer(window_, kIdleTimer);
  if (!away_ && after_.count() > 0)
    Arm();
}

void IdleWatchW32::RawInput() {
  if (!away_)
    return;
  away_ = false;
  ListenForInput(false);
  if (after_.count() > 0)
    Arm();
  if (handlers_.input)
    handlers_.input();
}

void IdleWatchW32::Arm() {
  LASTINPUTINFO last{};
  last.cbSize = sizeof last;
  if (!::GetLastInputInfo(&last)) {
    Notice("最後の操作の時刻を知ることができないため、操作がないことによる離席は記録されません");
    after_ = std::chrono::milliseconds{0};
    return;
  }
  const IdleTicks t = IdleAtTick(last.dwTime, ::GetTickCount(), after_);
  if (t.left.count() > 0) {
    ::SetTimer(window_, kIdleTimer, static_cast<UINT>(t.left.count()), nullptr);
    return;
  }
  ::KillTimer(window_, kIdleTimer);
  away_ = true;
  ListenForInput(true);
  if (handlers_.idle)
    handlers_.idle(std::chrono::duration_cast<std::chrono::seconds>(t.idleFor));
}

void IdleWatchW32::ListenForInput(bool on) {
  if (on == listening_)
    return;
  // Usage page 1 (generic desktop): 2 the mouse, 6 the keyboard. RIDEV_INPUTSINK: also
  // while another program has the keyboard, as the hidden window always does.
  RAWINPUTDEVICE devices[2] = {};
  for (RAWINPUTDEVICE& d : devices) {
    d.usUsagePage = 1;
    d.dwFlags = on ? RIDEV_INPUTSINK : RIDEV_REMOVE;
    d.hwndTarget = on ? window_ : nullptr;
  }
  devices[0].usUsage = 2;
  devices[1].usUsage = 6;
  const bool done = ::RegisterRawInputDevices(devices, 2, sizeof devices[0]) != FALSE;
  if (on && !done)
    Notice("キーボードとマウスの入力を受け取れないため、離席からの戻りは記録されません");
  listening_ = on && done;
}

}  // namespace hakarin::win32
