// Test support (POSIX): runs a check with the rights of an ordinary user, since root
// reads and writes through permission bits.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace hakarin::test {

// The uid and gid of "nobody", which the check runs as when the tests run as root.
inline constexpr uid_t kNobody = 65534;

// Runs `body` as an ordinary user: in this process when it is not root, otherwise in a
// child process as nobody. Returns body's result, or 90 and above when the child could not
// run it.
template <typename Fn>
int AsOrdinaryUser(Fn body) {
  if (::geteuid() != 0)
    return body();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

}  // namespace hakarin::test
