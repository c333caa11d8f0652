// One usage event through the recorder and the real file system, at a given instant: what
// the program does at its start or at its end, without the tray around it. The flush-order
// test traces it on Windows (under Wine), where the tray program is not built, and the
// recorder's guard tests run it as an ordinary user.
//
//   record_event DIR YYYYMMDDhhmmss KIND
//
// KIND is 1 (START) or 2 (END). Exits 0 when the record was saved, 1 with the reason on
// stderr when it was not, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"

namespace {

bool ParseDigits(const char* text, std::size_t from, std::size_t count, int& out) {
  out = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

bool ParseStamp(const char* text, hakarin::LocalDateTime& t) {
  if (std::strlen(text) != 14)
    return false;
  return ParseDigits(text, 0, 4, t.year) && ParseDigits(text, 4, 2, t.month) &&
         ParseDigits(text, 6, 2, t.day) && ParseDigits(text, 8, 2, t.hour) &&
         ParseDigits(text, 10, 2, t.minute) && ParseDigits(text, 12, 2, t.second) &&
         hakarin::IsValidDate(t.year, t.month, t.day) && t.hour < 24 && t.minute < 60 &&
         t.second < 60;
}

}  // namespace

int main(int argc, char** argv) {
  hakarin::LocalDateTime stamp;
  const std::string kind = argc == 4 ? argv[3] : "";
  if (argc != 4 || !ParseStamp(argv[2], stamp) || (kind != "1" && kind != "2")) {
    std::fprintf(stderr, "usage: %s DIR YYYYMMDDhhmmss 1|2\n", argv[0]);
    return 2;
  }
  hakarin::FixedClock clock(stamp);
  hakarin::platform::OsFileSystem fs;
  hakarin::MainModule module(argv[1], clock, fs);
  const hakarin::Status st = module.RecordUsageEvent(kind == "1" ? hakarin::kStart : hakarin::kEnd);
  if (!st) {
    std::fprintf(stderr, "record_event: not saved: %s\n", st.message().c_str());
    return 1;
  }
  return 0;
}
