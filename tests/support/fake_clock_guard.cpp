// Preloaded before libfaketime into every program a test runs at a clock of its own
// (tests/support/fake_clock.py): keeps libfaketime out of /dev/shm.
//
// libfaketime makes a semaphore and a shared memory object named after the process
// (/faketime_sem_PID, /faketime_shm_PID) so that its children could share a clock, and
// removes them when the process ends normally. A process killed by a test leaves them
// behind, and a later process that gets the same PID finds them: it ends at once with
// status 1 ("shm_open failed"), before its main() runs, or waits on a semaphore that its
// dead namesake held. The tests never share a clock that way (each program reads its clock
// from FAKETIME or from a file), so the semaphore is refused here and libfaketime, as it
// does where semaphores are not supported, goes on without either object.
#include <dlfcn.h>
#include <fcntl.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

extern "C" sem_t* sem_open(const char* name, int oflag, ...) {
  static constexpr char kFakeClocksOwn[] = "/faketime_";
  if (std::strncmp(name, kFakeClocksOwn, sizeof kFakeClocksOwn - 1) == 0) {
    errno = ENOSYS;
    return SEM_FAILED;
  }
  using SemOpen = sem_t* (*)(const char*, int, ...);
  static const auto real = reinterpret_cast<SemOpen>(::dlsym(RTLD_NEXT, "sem_open"));
  if (real == nullptr) {
    errno = ENOSYS;
    return SEM_FAILED;
  }
  if ((oflag & O_CREAT) == 0)
    return real(name, oflag);
  va_list args;
  va_start(args, oflag);
  const auto mode = static_cast<mode_t>(va_arg(args, unsigned int));
  const unsigned int value = va_arg(args, unsigned int);
  va_end(args);
  return real(name, oflag, mode, value);
}
