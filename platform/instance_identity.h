// What tells one directory of logs, and the instance that records in it, from every other:
// used by the command channel of the Linux program (qt/instance_channel_dbus.cpp) to name
// the instance and to make sure that what answers to that name is the instance.
#pragma once

#include <filesystem>
#include <string>

namespace hakarin::platform {

// The directory's identity on this computer (its device and inode), the same for every name
// of it: a link to it, a path spelled otherwise, a bind mount. Empty when it cannot be had.
std::string DirectoryIdentity(const std::filesystem::path& dir);

// What a descriptor handed over by the process that claims to be the instance of `dir`
// proves. The instance hands over its own descriptor of the directory, the one it holds
// the instance lock (flock) on: `fd` must be that very directory, the lock must be held
// (a fresh open of the directory cannot take it), and `fd` must take it all the same,
// which only a descriptor of the holder's own open file does. A lock taken on `fd` is
// never released here: it is the holder's.
struct LockProof {
  enum class Outcome {
    kHolder,     // `fd` is the lock holder's open directory
    kNotHolder,  // it is not: another directory, or a descriptor without the lock
    kUnknown,    // nothing can be told (the directory cannot be opened); `why` says why
  } outcome = Outcome::kUnknown;
  std::string why;
};
LockProof ProveInstanceLock(int fd, const std::filesystem::path& dir);

}  // namespace hakarin::platform
