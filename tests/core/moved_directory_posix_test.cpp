// The directory of the files moved away, or replaced by another of the same name, while the
// program runs: every file operation of the run stays with the directory it locked.
#include <gtest/gtest.h>

#include <string>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string Line(const std::string& time, int kind) {
  return "\"1998/02/03\",3,\"" + time + "\"," + std::to_string(kind) + "\r\n";
}

class MovedDirectory : public ::testing::Test {
 protected:
  // `spelling`: the directory's name as the program is given it.
  explicit MovedDirectory(const char* spelling = "data") : dir(parent / spelling) {
    fs::create_directory(dir);
    lock = platform::InstanceLock::TryAcquire(dir, "forminitform").lock;
    files.HoldDirectory(dir, *lock);
  }

  TempDir parent;
  const fs::path dir;
  const fs::path moved = parent / "moved";
  std::unique_ptr<platform::InstanceLock> lock;
  platform::OsFileSystem files;
  FixedClock clock{{1998, 2, 3, 9, 0, 0}};
  MainModule module{dir, clock, files};
};

TEST_F(MovedDirectory, TheRunKeepsEveryFileInTheDirectoryItLocked) {
  ASSERT_NE(lock, nullptr);
  WriteBytes(dir / "HK.ini", "30,2,3,2\r\n");
  // A stray new file of a killed rewrite, to be cleaned up in the locked directory only.
  WriteBytes(dir / ".HK199802.dat.hakarin-0123456789abcdef", "x");
  ASSERT_TRUE(module.BeginRun().started);
  // Moved away, and a new directory of the same name made with files of its own, as an
  // update of a portable copy or a restore from a backup does.
  fs::rename(dir, moved);
  fs::create_directory(dir);
  WriteBytes(dir / "HK.ini", "5,1,1,1\r\n");
  WriteBytes(dir / ".HK199802.dat.hakarin-fedcba9876543210", "y");
  WriteBytes(dir / ".hakarin-alive", "1998/02/03 08:00:00 1998/02/03 08:30:00\n");

  clock.Set({1998, 2, 3, 10, 0, 0});
  module.TouchAliveNote();
  const SettingsFile::Loaded loaded = module.LoadOrCreateSettings();
  ASSERT_TRUE(loaded.status);
  EXPECT_EQ(loaded.values, (Settings{30, 2, 3, 2}));
  clock.Set({1998, 2, 3, 12, 0, 0});
  ASSERT_TRUE(module.OnSuspend());
  clock.Set({1998, 2, 3, 13, 0, 0});
  ASSERT_TRUE(module.OnResume());
  EXPECT_EQ(module.RemoveLeftoverTempFiles(), 1);
  clock.Set({1998, 2, 3, 18, 0, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));

  EXPECT_EQ(ReadBytes(moved / "HK199802.dat"), "4\r\n" + Line("09:00:00", 1) + Line("12:00:00", 2) +
                                                   Line("13:00:00", 1) + Line("18:00:00", 2));
  EXPECT_EQ(ListDir(moved), "HK.ini\nHK199802.dat\n");
  // The directory that took the name is as it was made.
  EXPECT_EQ(ListDir(dir), ".HK199802.dat.hakarin-fedcba9876543210\n.hakarin-alive\nHK.ini\n");
  EXPECT_EQ(ReadBytes(dir / ".hakarin-alive"), "1998/02/03 08:00:00 1998/02/03 08:30:00\n");
  EXPECT_EQ(ReadBytes(dir / "HK.ini"), "5,1,1,1\r\n");
}

// The directory given with a separator at its end ("data/", as a variable or a shell's
// completion spells it) is the same directory: the files still follow it.
class MovedDirectorySpeltWithSeparator : public MovedDirectory {
 protected:
  MovedDirectorySpeltWithSeparator() : MovedDirectory("data/") {}
};

TEST_F(MovedDirectorySpeltWithSeparator, TheRunKeepsEveryFileInTheDirectoryItLocked) {
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(module.BeginRun().started);
  fs::rename(parent / "data", moved);
  fs::create_directory(parent / "data");
  clock.Set({1998, 2, 3, 18, 0, 0});
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(ReadBytes(moved / "HK199802.dat"), "2\r\n" + Line("09:00:00", 1) + Line("18:00:00", 2));
  EXPECT_EQ(ListDir(parent / "data"), "");
}

TEST_F(MovedDirectory, PathsOutsideTheLockedDirectoryAreTakenAsSpelt) {
  ASSERT_NE(lock, nullptr);
  // A log that is a link into a directory beside it: what the link leads to is rewritten.
  fs::create_directory(parent / "elsewhere");
  WriteBytes(parent / "elsewhere" / "real.dat", "1\r\n" + Line("08:00:00", 1));
  fs::create_symlink(parent / "elsewhere" / "real.dat", dir / "HK199802.dat");
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(ReadBytes(parent / "elsewhere" / "real.dat"),
            "2\r\n" + Line("08:00:00", 1) + Line("09:00:00", 2));
  EXPECT_EQ(ListDir(parent / "elsewhere"), "real.dat\n");
  // And one whose link is relative, into a directory below the locked one, follows the
  // locked directory after a move.
  fs::create_directory(dir / "sub");
  WriteBytes(dir / "sub" / "HK.ini", "30,2,3,2\r\n");
  fs::create_symlink("sub/HK.ini", dir / "HK.ini");
  fs::rename(dir, moved);
  fs::create_directory(dir);
  ASSERT_TRUE(module.SaveSettings({5, 1, 1, 1}));
  EXPECT_EQ(ReadBytes(moved / "sub" / "HK.ini"), "5,1,1,1\r\n");
  EXPECT_EQ(ListDir(dir), "");
}

}  // namespace
}  // namespace hakarin
