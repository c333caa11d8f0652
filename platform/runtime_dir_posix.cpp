/*
 * Gives the process an XDG_RUNTIME_DIR when the environment has none or an empty one: a per-user
 * directory under TMPDIR or /tmp, exported only once it is known to be a real directory of the
 * effective user with mode 0700.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/runtime_dir.h"

namespace hakarin::platform {
namespace {

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

void ProvideRuntimeDirectory() {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set != nullptr && *set != '\0')
    return;
  const uid_t uid = ::geteuid();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  dir += "/runtime-" + UserName(uid);
  (void)::mkdir(dir.c_str(), 0700);  // there already, or not to be had: the checks decide
  struct stat st {};
  // lstat does not follow a symbolic link, so a link under this name fails the directory test and
  // the variable stays unset.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
    return;
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
    return;
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace hakarin::platform
