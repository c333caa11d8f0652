// The least a recorded event can cost: read the whole log, write the same bytes the
// recorder writes (the count plus one, the old record lines, the new line) to a new file
// beside it, flush it, rename it over the log and flush the directory. No parsing beyond
// the count line. Same command line and output as tests/reliability/record_driver:
//
//   whole_process_baseline DIR FIRST COUNT
//
// Event k is stamped 2026/03/01 00:00:00 plus k seconds, START for even k; after each
// event it prints "k nanoseconds".
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0)
    out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The record line of event k, as the recorder writes it. 2026/03/01 was a Sunday.
std::string RecordLine(long long k) {
  const int day = 1 + static_cast<int>(k / 86400);
  const int weekday = static_cast<int>((k / 86400) % 7) + 1;
  char line[64];
  std::snprintf(line, sizeof line, "\"2026/03/%02d\",%d,\"%02lld:%02lld:%02lld\",%d\r\n", day,
                weekday, k / 3600 % 24, k / 60 % 60, k % 60, k % 2 == 0 ? 1 : 2);
  return line;
}

bool RecordEvent(const std::string& dir, long long k) {
  const std::string path = dir + "/HK202603.dat";
  const std::string old = ReadAll(path);
  const std::size_t eol = old.find("\r\n");
  const long count = eol == std::string::npos ? 0 : std::strtol(old.c_str(), nullptr, 10);
  std::string bytes = std::to_string(count + 1) + "\r\n";
  if (eol != std::string::npos)
    bytes.append(old, eol + 2, std::string::npos);
  bytes += RecordLine(k);

  std::string temp = dir + "/.HK202603.dat.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0)
    return false;
  const bool synced = ::fsync(dfd) == 0;
  ::close(dfd);
  return synced;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DIR FIRST COUNT\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const long long first = std::atoll(argv[2]);
  const long long count = std::atoll(argv[3]);
  for (long long k = first; k < first + count; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!RecordEvent(dir, k)) {
      std::perror("whole_process_baseline");
      return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%lld %lld\n", k,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
    std::fflush(stdout);
  }
  return 0;
}
