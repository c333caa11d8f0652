#include "core/notice.h"

#include <cstdio>
#include <string>

namespace hakarin {

void Notice(std::string_view message) {
  // One write of the whole line, so that lines of two threads do not mix.
  std::string line = "hakarin: ";
  line.append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace hakarin
