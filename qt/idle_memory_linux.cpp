#include <malloc.h>
#include <sys/mman.h>

#include <QPixmapCache>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "qt/idle_memory.h"

namespace hakarin::qt {
namespace {

struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool readOnlyFile = false;  // a file mapped without write access
  bool copied = false;        // holds pages of its own (written before it was made read-only)
};

// Drops this process's hold on the pages of the files it has mapped read-only and never
// written: the code of the libraries the windows ran and the font files FreeType read, some
// MiB that stay resident after the windows have gone. The pages stay in the system's file
// cache and come back at the next touch. A mapping that holds pages of its own (its file's
// pages written to, as relocations do before a part is made read-only) is left alone, since
// those would be lost.
void DropReadOnlyFilePages() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  Mapping m;
  const auto drop = [](const Mapping& done) {
    if (done.readOnlyFile && !done.copied && done.end > done.begin)
      ::madvise(reinterpret_cast<void*>(done.begin), done.end - done.begin, MADV_DONTNEED);
  };
  while (std::getline(smaps, line)) {
    if (line.rfind("Anonymous:", 0) == 0) {
      std::istringstream fields(line.substr(10));
      long kib = 0;
      fields >> kib;
      m.copied = kib != 0;
      continue;
    }
    // A mapping's first line: "begin-end perms offset device inode path"; its other lines
    // are "Name:  value".
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    if (dash == std::string::npos || space == std::string::npos || dash > space ||
        line[space - 1] == ':')
      continue;
    drop(m);
    std::istringstream fields(line);
    std::string range, perms, offset, device, path;
    long inode = 0;
    fields >> range >> perms >> offset >> device >> inode >> path;
    m = Mapping{};
    m.begin = std::stoull(range.substr(0, dash), nullptr, 16);
    m.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    m.readOnlyFile = inode != 0 && !path.empty() && path[0] == '/' && perms.size() >= 4 &&
                     perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p';
  }
  drop(m);
}

}  // namespace

void GiveBackWindowsMemory() {
  QPixmapCache::clear();
  malloc_trim(0);
  DropReadOnlyFilePages();
}

}  // namespace hakarin::qt
