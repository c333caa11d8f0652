// Preloaded (LD_PRELOAD) into a program under test to take one kind of flush away:
//
//   HAKARIN_DROP_FLUSH=files        fsync and fdatasync of a regular file
//   HAKARIN_DROP_FLUSH=directories  fsync and fdatasync of a directory
//
// return success at once and flush nothing, so no system call reaches the kernel. The
// program then runs as if that flush had been left out of its code, and the crash-state
// checker must find the states a power loss would then leave.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {

using FlushFunction = int (*)(int);

bool Dropped(int fd) {
  const char* what = std::getenv("HAKARIN_DROP_FLUSH");
  struct stat st {};
  if (what == nullptr || ::fstat(fd, &st) != 0)
    return false;
  if (std::strcmp(what, "files") == 0)
    return S_ISREG(st.st_mode);
  if (std::strcmp(what, "directories") == 0)
    return S_ISDIR(st.st_mode);
  return false;
}

int Forward(const char* name, int fd) {
  const auto real = reinterpret_cast<FlushFunction>(::dlsym(RTLD_NEXT, name));
  return real == nullptr ? -1 : real(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
  return Dropped(fd) ? 0 : Forward("fsync", fd);
}

extern "C" int fdatasync(int fd) {
  return Dropped(fd) ? 0 : Forward("fdatasync", fd);
}
