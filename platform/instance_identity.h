// What tells one directory of logs, and the instance that records in it, from every other:
// used by the command channel of the Linux program (qt/instance_channel_dbus.cpp) to name
// the instance and to make sure that what answers to that name is the instance.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hakarin::platform {

// The directory's identity on this computer (its device and inode), the same for every name
// of it: a link to it, a path spelled otherwise, a bind mount. Empty when it cannot be had.
std::string DirectoryIdentity(const std::filesystem::path& dir);

// Whether the process `pid` holds the instance lock (InstanceLock) of `dir`, as the kernel's
// table of locks tells; nothing when the system gives no such table.
std::optional<bool> HoldsInstanceLock(long pid, const std::filesystem::path& dir);

}  // namespace hakarin::platform
