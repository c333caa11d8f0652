// The commands of later starts (hakarin --show report|options|about|quit), carried to the
// running instance's hidden tray window with WM_COPYDATA: the data tag below and the
// command word in UTF-8. The window answers TRUE once it has taken the command.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/types.h"

namespace hakarin::win32 {

// The tag of the data a later start sends: "HKR1".
inline constexpr ULONG_PTR kCommandData = 0x484B5231;
// The longest command word taken.
inline constexpr std::size_t kMaxCommandWord = 64;

// The command word a WM_COPYDATA message carries, or nothing when it carries no word of
// a later start.
std::optional<std::string> CommandWordOf(const COPYDATASTRUCT& data);

// Hands `word` to the running instance's tray window; waits up to `wait` for the window
// (the instance may be starting still). Ok once the instance has taken the command; with
// an `endWait`, once it has ended too, or that long has passed (it took the command, so
// it is on its way out: an installer that replaces its files waits so).
Status SendInstanceCommand(std::string_view word, std::chrono::milliseconds wait,
                           std::chrono::milliseconds endWait = {});

}  // namespace hakarin::win32
