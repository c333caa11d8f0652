// What the program gives back to the system once its last window has closed and it only
// idles in the tray again. On Linux with glibc: idle_memory_linux.cpp.
#pragma once

namespace hakarin::qt {

// Returns the memory the windows used and no longer need: the pictures Qt keeps, the
// allocator's free memory, and the pages read from the font files (read again from the
// files, which the system keeps cached, when a window draws text once more).
void GiveBackWindowsMemory();

}  // namespace hakarin::qt
