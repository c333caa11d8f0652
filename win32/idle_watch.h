// Time without input on Windows: GetLastInputInfo, read when a one-shot timer of the hidden
// tray window ends at the moment the threshold would be reached (set again from the last
// input when the user has typed since); once the user is away, raw keyboard and mouse input
// (RegisterRawInputDevices with RIDEV_INPUTSINK on the hidden window) for the first input,
// dropped again at the return. While the user works nothing wakes the program more often
// than once per threshold.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "core/idle_source.h"

namespace hakarin::win32 {

// The tray window's timer of the time without input.
inline constexpr UINT_PTR kIdleTimer = 2;

class IdleWatchW32 final : public IdleSource {
 public:
  struct Handlers {
    std::function<void(std::chrono::seconds idleFor)> idle;
    std::function<void()> input;
  };
  // `window` hands its kIdleTimer ticks to TimerFired and its WM_INPUT to RawInput.
  IdleWatchW32(HWND window, Handlers handlers);
  ~IdleWatchW32() override;
  IdleWatchW32(const IdleWatchW32&) = delete;
  IdleWatchW32& operator=(const IdleWatchW32&) = delete;

  void Watch(std::chrono::seconds after) override;
  void TimerFired();
  void RawInput();

 private:
  // Reads the last input: away now, or the timer set for the rest of the time.
  void Arm();
  void ListenForInput(bool on);

  HWND window_;
  Handlers handlers_;
  std::chrono::milliseconds after_{0};
  bool away_ = false;       // told idle, the first input awaited
  bool listening_ = false;  // raw input registered
};

}  // namespace hakarin::win32
