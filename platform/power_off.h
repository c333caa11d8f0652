// Asks the system to switch the computer off now, without asking the user again: on
// Linux through logind (org.freedesktop.login1.Manager.PowerOff on the system bus), on
// Windows through ExitWindowsEx with the forced shut-down flags. One file per operating
// system: qt/power_off_linux.cpp (through Qt's D-Bus), power_off_windows.cpp.
#pragma once

#include "core/types.h"

namespace hakarin::platform {

// Ok when the system accepted the request; otherwise why it was refused. Once accepted,
// the system ends every program shortly, this one included.
Status RequestPowerOff();

#ifdef _WIN32
// The call that hands the request to Windows: ExitWindowsEx, unless a test puts its own in
// its place (nullptr puts ExitWindowsEx back). It gets the flags and the reason, and returns
// whether Windows accepted (else the reason is in GetLastError).
using ExitWindowsCall = int (*)(unsigned flags, unsigned long reason);
void SetExitWindowsCall(ExitWindowsCall call);
#endif

}  // namespace hakarin::platform
