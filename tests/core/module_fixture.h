// The fixture of the core suites: a fresh program directory, a clock stopped at
// 1998/02/03 18:03:40 (a Tuesday), a file system and the main module working on them.
#pragma once

#include <gtest/gtest.h>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace hakarin::test {

template <typename Files = platform::OsFileSystem>
class ModuleTest : public ::testing::Test {
 protected:
  TempDir dir;
  FixedClock clock{{1998, 2, 3, 18, 3, 40}};
  Files fs;
  MainModule module{dir.path(), clock, fs};
};

using CoreTest = ModuleTest<>;

}  // namespace hakarin::test
