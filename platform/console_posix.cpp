#include "platform/console.h"

namespace hakarin::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // The arguments are bytes, and a UTF-8 system's are UTF-8.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void WriteStandardStreamsAsBytes() {
  // Nothing to do: output is bytes, and terminals take UTF-8.
}

}  // namespace hakarin::platform
