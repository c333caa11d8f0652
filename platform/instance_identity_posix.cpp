#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/instance_identity.h"

namespace hakarin::platform {

std::string DirectoryIdentity(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0)
    return {};
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

namespace {

int FlockNow(int fd) {
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return rc == 0 ? 0 : errno;
}

}  // namespace

LockProof ProveInstanceLock(int fd, const std::filesystem::path& dir) {
  using Outcome = LockProof::Outcome;
  struct stat meant {};
  struct stat given {};
  if (::stat(dir.c_str(), &meant) != 0)
    return {Outcome::kUnknown, dir.string() + " を調べられません: " + std::strerror(errno)};
  if (::fstat(fd, &given) != 0)
    return {Outcome::kUnknown,
            std::string("渡された記述子を調べられません: ") + std::strerror(errno)};
  if (!S_ISDIR(given.st_mode) || given.st_dev != meant.st_dev || given.st_ino != meant.st_ino)
    return {Outcome::kNotHolder, "渡された記述子はこのフォルダのものではありません"};
  // First: someone holds the lock. Taken in this order, a descriptor without the lock can
  // never take a free lock here and pass for the holder's.
  const int fresh = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fresh < 0)
    return {Outcome::kUnknown, dir.string() + " を開けません: " + std::strerror(errno)};
  const int freshErr = FlockNow(fresh);
  if (freshErr == 0) {
    // Free: nobody records in the directory. This open file's own lock, released at once.
    ::flock(fresh, LOCK_UN);
    ::close(fresh);
    return {Outcome::kNotHolder, "このフォルダのロックを持つＨＫＲがいません"};
  }
  ::close(fresh);
  if (freshErr != EWOULDBLOCK) {
    return {Outcome::kUnknown,
            dir.string() + " のロックを確かめられません: " + std::strerror(freshErr)};
  }
  // Then: the descriptor takes the lock that a fresh open cannot, so its open file is the
  // holder's (a flock belongs to the open file, which passing a descriptor shares). Never
  // released: that would release the instance's own lock.
  const int givenErr = FlockNow(fd);
  if (givenErr == 0)
    return {Outcome::kHolder, {}};
  if (givenErr == EWOULDBLOCK)
    return {Outcome::kNotHolder, "渡された記述子はこのフォルダのロックを持っていません"};
  return {Outcome::kUnknown,
          "渡された記述子のロックを確かめられません: " + std::string(std::strerror(givenErr))};
}

}  // namespace hakarin::platform
