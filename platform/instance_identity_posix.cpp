#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/instance_identity.h"

namespace hakarin::platform {

std::string DirectoryIdentity(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0)
    return {};
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

std::optional<bool> HoldsInstanceLock(long pid, const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0)
    return false;
  // Linux: one line per lock held, "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953226 0 EOF";
  // a process waiting for a lock has a line of its own after "->". The device is left out
  // of the comparison: on some file systems (btrfs subvolumes) the table names another
  // device number than stat does for the same directory.
  std::ifstream locks("/proc/locks");
  if (!locks)
    return std::nullopt;
  const std::string inode = ":" + std::to_string(static_cast<unsigned long long>(st.st_ino));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, type, kind, mode, holder, where;
    fields >> number >> type;
    if (type != "FLOCK")
      continue;  // a waiter ("->"), or a lock of another kind than the instance lock
    fields >> kind >> mode >> holder >> where;
    if (holder != std::to_string(pid) || where.size() <= inode.size())
      continue;
    if (where.compare(where.size() - inode.size(), inode.size(), inode) == 0)
      return true;
  }
  return false;
}

}  // namespace hakarin::platform
