// Records usage events in a loop through MainModule::RecordUsageEvent, for the crash
// harness and the whole-process figures.
//
//   record_driver DIR FIRST COUNT
//
// Records COUNT events (0: until killed) in the log of March 2026 in DIR, through the real
// file system. Event k (k = FIRST, FIRST + 1, ...) is stamped 2026/03/01 00:00:00 plus k
// seconds and is a START for even k, an END for odd k, so every record of a run is
// distinguishable and a run continued from FIRST = (records on disk) alternates as before.
// After an event is saved it prints "k nanoseconds" on stdout (the time RecordUsageEvent
// took) and flushes, so a harness knows which records were acknowledged before a kill.
// Exits 1 with the reason on stderr when an event cannot be saved.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"

namespace {

constexpr long long kSecondsInMonth = 31LL * 24 * 60 * 60;

hakarin::LocalDateTime StampOf(long long k) {
  hakarin::LocalDateTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 1 + static_cast<int>(k / 86400);
  t.hour = static_cast<int>(k / 3600 % 24);
  t.minute = static_cast<int>(k / 60 % 60);
  t.second = static_cast<int>(k % 60);
  return t;
}

bool ParseCount(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  long long first = 0;
  long long count = 0;
  if (argc != 4 || !ParseCount(argv[2], first) || !ParseCount(argv[3], count)) {
    std::fprintf(stderr, "usage: %s DIR FIRST COUNT\n", argv[0]);
    return 2;
  }
  hakarin::FixedClock clock(StampOf(first));
  hakarin::platform::OsFileSystem fs;
  // The directory locked and held as the program holds it, so that every event goes
  // through the same file operations as the program's.
  hakarin::platform::InstanceLock::Result lock =
      hakarin::platform::InstanceLock::TryAcquire(argv[1], "forminitform");
  if (lock.outcome != hakarin::platform::InstanceLock::Outcome::kAcquired) {
    std::fprintf(stderr, "record_driver: %s is not free: %s\n", argv[1], lock.error.c_str());
    return 2;
  }
  fs.HoldDirectory(argv[1], *lock.lock);
  hakarin::MainModule module(argv[1], clock, fs);

  for (long long k = first; count == 0 || k < first + count; ++k) {
    if (k >= kSecondsInMonth) {
      std::fprintf(stderr, "record_driver: event %lld lies beyond March 2026\n", k);
      return 2;
    }
    clock.Set(StampOf(k));
    const auto t0 = std::chrono::steady_clock::now();
    const hakarin::Status st =
        module.RecordUsageEvent(k % 2 == 0 ? hakarin::kStart : hakarin::kEnd);
    const auto t1 = std::chrono::steady_clock::now();
    if (!st) {
      std::fprintf(stderr, "record_driver: event %lld not saved: %s\n", k, st.message().c_str());
      return 1;
    }
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
    std::printf("%lld %lld\n", k, ns);
    std::fflush(stdout);
  }
  return 0;
}
