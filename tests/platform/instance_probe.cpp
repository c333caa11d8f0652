// A second process for the instance-lock tests: it tries to become the one instance of the
// program in a directory, the way the program does at its start, and says how it went by
// its exit code.
//
//   hakarin_instance_probe DIR         try once and end: 0 acquired, 3 held by another
//                                      instance, 4 no lock can be made
//   hakarin_instance_probe DIR hold    once acquired, write "held" to stdout and keep the
//                                      lock until stdin ends or the process is killed
#include <cstdio>
#include <cstring>

#include "platform/os.h"

int main(int argc, char** argv) {
  using hakarin::platform::InstanceLock;
  if (argc < 2)
    return 2;
  const bool hold = argc > 2 && std::strcmp(argv[2], "hold") == 0;
  auto result = InstanceLock::TryAcquire(argv[1], "forminitform");
  switch (result.outcome) {
    case InstanceLock::Outcome::kHeldByOther:
      return 3;
    case InstanceLock::Outcome::kUnavailable:
      std::fprintf(stderr, "%s\n", result.error.c_str());
      return 4;
    case InstanceLock::Outcome::kAcquired:
      break;
  }
  if (hold) {
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
  }
  return 0;
}
