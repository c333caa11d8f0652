#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "platform/os.h"

namespace hakarin::platform {
namespace {

std::string Describe(const std::string& what, const std::filesystem::path& path, int err) {
  return what + " (" + path.string() + "): " + std::strerror(err);
}

// Why a file cannot be read, in Japanese where the reason is a common one.
std::string ReasonFor(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "読み取りの権限がありません";
    case ELOOP:
      return "シンボリックリンクが循環しています";
    case EISDIR:
      return "フォルダです";
    case ENXIO:
      return "通常のファイルではありません";
    case ENOTDIR:
      return "途中のパスがフォルダではありません";
    default:
      return std::strerror(err);
  }
}

std::string KindOfNonRegular(mode_t mode) {
  if (S_ISDIR(mode))
    return "フォルダです";
  if (S_ISFIFO(mode))
    return "名前付きパイプです（通常のファイルではありません）";
  if (S_ISSOCK(mode))
    return "ソケットです（通常のファイルではありません）";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "デバイスです（通常のファイルではありません）";
  return "通常のファイルではありません";
}

// Where a path lies: a directory descriptor (AT_FDCWD: the current directory) and the path
// relative to it, for the *at calls.
struct Place {
  int dir = AT_FDCWD;
  std::string rel;
  const char* name() const { return rel.c_str(); }
};

// A path in the held directory is taken relative to its descriptor, whatever path names
// that directory now; any other path as it is spelt.
Place At(const std::filesystem::path& heldPath, std::intptr_t held,
         const std::filesystem::path& p) {
  if (held >= 0) {
    auto h = heldPath.begin();
    auto q = p.begin();
    while (h != heldPath.end() && q != p.end() && *h == *q) {
      ++h;
      ++q;
    }
    // A trailing separator of the held path spells an empty last part.
    if (h != heldPath.end() && h->empty())
      ++h;
    if (h == heldPath.end()) {
      std::filesystem::path rest;
      for (; q != p.end(); ++q)
        rest /= *q;
      return {static_cast<int>(held), rest.empty() ? std::string(".") : rest.string()};
    }
  }
  return {AT_FDCWD, p.empty() ? std::string(".") : p.string()};
}

// The file a path leads to: the path itself, or where the symbolic links there lead, one
// after the other (a link that leads nowhere yet gives the path it names).
Status FollowLinks(const std::filesystem::path& heldPath, std::intptr_t held,
                   const std::filesystem::path& path, std::filesystem::path& out) {
  std::filesystem::path p = path;
  for (int hops = 0; hops <= 40; ++hops) {
    const Place place = At(heldPath, held, p);
    struct stat st {};
    if (::fstatat(place.dir, place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) {
        out = p;
        return Status::Ok();
      }
      return Status::Error(Describe("新しいファイルを作成できません", path, errno));
    }
    if (!S_ISLNK(st.st_mode)) {
      out = p;
      return Status::Ok();
    }
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlinkat(place.dir, place.name(), buf.data(), buf.size());
    if (n < 0)
      return Status::Error(Describe("新しいファイルを作成できません", path, errno));
    if (static_cast<std::size_t>(n) >= buf.size()) {  // it grew meanwhile: try again
      --hops;
      continue;
    }
    const std::filesystem::path next(std::string(buf.data(), static_cast<std::size_t>(n)));
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return Status::Error(Describe("新しいファイルを作成できません", path, ELOOP));
}

int Fd(const TempFile& f) {
  return static_cast<int>(f.handle);
}

// The file a failure while writing a new one is told of: the file it is to replace, which
// the user knows, not the hidden new file, which is removed.
const std::filesystem::path& Shown(const TempFile& f) {
  return f.replaces.empty() ? f.path : f.replaces;
}

}  // namespace

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::filesystem::current_path();
  return exe.parent_path();
}

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The home directory of the process's user in the account database; empty when it has none.
std::string AccountHome() {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

DataDirectoryChoice DataDirectory() {
  DataDirectoryInputs inputs;
  inputs.programDirectory = ProgramDirectory();
  inputs.xdgDataHome = Variable("XDG_DATA_HOME");
  inputs.home = Variable("HOME");
  // The account database is asked only when HOME cannot be used.
  if (!std::filesystem::path(inputs.home).is_absolute())
    inputs.accountHome = AccountHome();
  return ChooseDataDirectory(BuiltInstallKind(), inputs);
}

Status MakeDataDirectory(const std::filesystem::path& dir) {
  // From the top down: each missing directory is made private to the user. One that is
  // there already, or that another process makes meanwhile, is left as it is.
  std::filesystem::path made = dir.root_path();
  for (const auto& part : dir.relative_path()) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0)
      continue;
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      continue;
    const std::string reason = err == EEXIST ? "フォルダではないファイルがあります"
                               : err == EACCES || err == EPERM
                                   ? "フォルダを作成する権限がありません"
                                   : ReasonFor(err);
    return Status::Error("記録を保存するフォルダを作成できません (" + made.string() +
                         "): " + reason);
  }
  return Status::Ok();
}

LocalDateTime SystemClock::Now() const {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<std::int64_t> SystemRunningClock::Milliseconds() const {
  timespec ts{};
  if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
    return std::nullopt;
  return std::int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

OsFileSystem::~OsFileSystem() {
  if (held_ >= 0)
    ::close(static_cast<int>(held_));
}

void OsFileSystem::HoldDirectory(const std::filesystem::path& dir, const InstanceLock& lock) {
  if (lock.directoryHandle() < 0)
    return;
  // A descriptor of its own on the same open directory, so that the lock may go first.
  const int fd = ::fcntl(static_cast<int>(lock.directoryHandle()), F_DUPFD_CLOEXEC, 0);
  if (fd < 0)
    return;
  if (held_ >= 0)
    ::close(static_cast<int>(held_));
  heldPath_ = dir.empty() ? std::filesystem::path(".") : dir;
  held_ = fd;
}

ReadResult OsFileSystem::ReadAll(const std::filesystem::path& path, std::string& out) {
  // Without blocking: a FIFO or a device in the file's place must not stop the program.
  // For a regular file the flag changes nothing.
  const Place place = At(heldPath_, held_, path);
  const int fd = ::openat(place.dir, place.name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT)
      return ReadOutcome::kNotFound;
    return {ReadOutcome::kUnreadable, ReasonFor(err)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return {ReadOutcome::kUnreadable, ReasonFor(err)};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {ReadOutcome::kUnreadable, KindOfNonRegular(st.st_mode)};
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) {
    ::close(fd);
    return {ReadOutcome::kUnreadable, TooLargeToRead()};
  }
  out.clear();
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0)
      break;
    if (n < 0) {
      const int err = errno;
      if (err == EINTR)
        continue;
      ::close(fd);
      return {ReadOutcome::kUnreadable, ReasonFor(err)};
    }
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kMaxReadBytes) {  // it grew while being read
      ::close(fd);
      return {ReadOutcome::kUnreadable, TooLargeToRead()};
    }
  }
  ::close(fd);
  return ReadOutcome::kOk;
}

Status OsFileSystem::CreateTemp(const std::filesystem::path& target, TempFile& out,
                                FileOwner owner) {
  std::filesystem::path replaces = target;
  const bool users = owner != FileOwner::kProgram;
  if (users) {
    if (Status st = FollowLinks(heldPath_, held_, target, replaces); !st)
      return st;
  }
  struct stat old {};
  const Place replaced = At(heldPath_, held_, replaces);
  const bool exists = users && ::fstatat(replaced.dir, replaced.name(), &old, 0) == 0;
  if (exists && owner == FileOwner::kUserChosen) {
    if (!S_ISREG(old.st_mode)) {
      return Status::Error(target.string() + " は" + KindOfNonRegular(old.st_mode) +
                           "。このファイルには保存しません");
    }
    // No write bit at all counts as read-only for root too, who may write it regardless.
    if ((old.st_mode & 0222) == 0 ||
        ::faccessat(replaced.dir, replaced.name(), W_OK, AT_EACCESS) != 0) {
      return Status::Error(target.string() +
                           " は読み取り専用のファイルです。このファイルは置き換えません");
    }
  }
  // A new file gets what the umask allows; a rewrite keeps the old file's bits.
  const mode_t mode = exists ? (old.st_mode & 0777) : 0666;
  const std::string stem = "." + replaces.filename().string();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t unique = (std::uint64_t{random()} << 32) ^ random();
    const std::filesystem::path candidate =
        replaces.parent_path() / (stem + TempFileSuffix(unique));
    // O_EXCL: a file of that name is never opened, let alone emptied; O_NOFOLLOW: nor a
    // link planted there.
    const Place place = At(heldPath_, held_, candidate);
    const int fd = ::openat(place.dir, place.name(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST)
        continue;
      if (replaces == target)
        return Status::Error(Describe("新しいファイルを作成できません", target, errno));
      // Behind a link the folder that refused is the one the link leads into, not the
      // folder of the link.
      const std::filesystem::path folder =
          replaces.parent_path().empty() ? std::filesystem::path(".") : replaces.parent_path();
      return Status::Error(Describe("フォルダに新しいファイルを作成できません", folder, errno) +
                           "（" + target.string() + " はこのフォルダの " +
                           replaces.filename().string() + " へのリンクです）");
    }
    // The umask narrows the bits given to open; the old file's are set as they were.
    if (exists)
      ::fchmod(fd, mode);
    out.path = candidate;
    out.handle = fd;
    out.replaces = replaces;
    return Status::Ok();
  }
  return Status::Error(Describe("新しいファイルを作成できません", target, EEXIST));
}

Status OsFileSystem::Write(TempFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(Fd(file), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return Status::Error(Describe("書き込みに失敗しました", Shown(file), errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

Status OsFileSystem::Sync(TempFile& file) {
  if (::fsync(Fd(file)) != 0) {
    return Status::Error(Describe("ディスクへの書き出しに失敗しました", Shown(file), errno));
  }
  return Status::Ok();
}

Status OsFileSystem::Close(TempFile& file) {
  if (file.handle < 0)
    return Status::Ok();
  const int rc = ::close(Fd(file));
  file.handle = -1;
  if (rc != 0 && errno != EINTR) {
    return Status::Error(Describe("ファイルを閉じられません", Shown(file), errno));
  }
  return Status::Ok();
}

Status OsFileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  const Place a = At(heldPath_, held_, from);
  const Place b = At(heldPath_, held_, to);
  if (::renameat(a.dir, a.name(), b.dir, b.name()) != 0) {
    return Status::Error(Describe("ファイルを置き換えられません", to, errno));
  }
  return Status::Ok();
}

Status OsFileSystem::SyncDirectory(const std::filesystem::path& dir) {
  const std::filesystem::path d = dir.empty() ? std::filesystem::path(".") : dir;
  const Place place = At(heldPath_, held_, d);
  const int fd = ::openat(place.dir, place.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return Status::Error(Describe("フォルダを開けません", d, errno));
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // Some file systems cannot flush a directory; the rename is then as durable as it gets.
  if (rc != 0 && err != EINVAL && err != ENOTSUP) {
    return Status::Error(Describe("フォルダのディスクへの書き出しに失敗しました", d, err));
  }
  return Status::Ok();
}

void OsFileSystem::Remove(const std::filesystem::path& path) {
  if (path.empty())
    return;
  const Place place = At(heldPath_, held_, path);
  if (::unlinkat(place.dir, place.name(), 0) != 0 && (errno == EISDIR || errno == EPERM))
    ::unlinkat(place.dir, place.name(), AT_REMOVEDIR);
}

DirEntry OsFileSystem::Inspect(const std::filesystem::path& path) {
  const Place place = At(heldPath_, held_, path);
  struct stat st {};
  if (::fstatat(place.dir, place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  if (S_ISREG(st.st_mode))
    return {DirEntry::Kind::kRegular, {}};
  if (S_ISLNK(st.st_mode))
    return {DirEntry::Kind::kOther, "シンボリックリンクです"};
  return {DirEntry::Kind::kOther, KindOfNonRegular(st.st_mode)};
}

std::vector<std::string> OsFileSystem::ListNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  const Place place = At(heldPath_, held_, dir);
  const int fd = ::openat(place.dir, place.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return names;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  while (const struct dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..")
      names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

namespace {

class FlockInstanceLock final : public InstanceLock {
 public:
  explicit FlockInstanceLock(int fd) : fd_(fd) {}
  ~FlockInstanceLock() override { ::close(fd_); }
  std::intptr_t directoryHandle() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace

InstanceLock::Result InstanceLock::TryAcquire(const std::filesystem::path& dir, std::string_view) {
  // The lock is held on the directory of the logs itself, not on a file in it: no file
  // there can be deleted, replaced or turned into something else under a running instance,
  // and every name of the directory (a link to it included) locks the same one.
  const std::filesystem::path d = dir.empty() ? std::filesystem::path(".") : dir;
  const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return {Outcome::kUnavailable, nullptr, Describe("ロックするフォルダを開けません", d, errno)};
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR)
      continue;
    ::close(fd);
    if (err == EWOULDBLOCK)
      return {Outcome::kHeldByOther, nullptr, {}};
    return {Outcome::kUnavailable, nullptr, Describe("フォルダをロックできません", d, err)};
  }
  return {Outcome::kAcquired, std::make_unique<FlockInstanceLock>(fd), {}};
}

}  // namespace hakarin::platform
