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

}  // namespace hakarin::platform
