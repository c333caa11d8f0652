// A read-only program directory, with real permissions. Runs the check as an unprivileged
// user, since root writes through permission bits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/main_module.h"
#include "core/program_settings.h"
#include "platform/os.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(ReadOnlyDirectory, RecordAndSettingsFailAndLeaveFilesAlone) {
  TempDir dir;
  const std::string oldLog = "1\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n";
  WriteBytes(dir / "HK199802.dat", oldLog);
  WriteBytes(dir / "HK.ini", "30,2,3,2\r\n");
  ::chmod(dir.path().c_str(), 0555);

  const int rc = test::AsOrdinaryUser([&] {
    FixedClock clock({1998, 2, 3, 18, 3, 40});
    platform::OsFileSystem fs;
    MainModule m(dir.path(), clock, fs);
    const Status st = m.RecordUsageEvent(kEnd);
    if (st || st.message().find("HK199802.dat") == std::string::npos)
      return 1;
    if (m.SaveSettings({5, 1, 1, 1}))
      return 2;
    // A month without a log cannot be started either.
    FixedClock march({1998, 3, 1, 9, 0, 0});
    MainModule m2(dir.path(), march, fs);
    if (m2.RecordUsageEvent(kStart))
      return 3;
    return 0;
  });
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), oldLog);
  EXPECT_EQ(ReadBytes(dir / "HK.ini"), "30,2,3,2\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\nHK199802.dat\n");
}

TEST(InstanceLock, OneHolderAtATimeAndReleasedWithTheProcess) {
  TempDir dir;
  auto first = platform::InstanceLock::TryAcquire(dir.path(), "forminitform");
  ASSERT_EQ(first.outcome, platform::InstanceLock::Outcome::kAcquired);
  // Another process cannot take it while it is held.
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto second = platform::InstanceLock::TryAcquire(dir.path(), "forminitform");
    ::_exit(second.outcome == platform::InstanceLock::Outcome::kHeldByOther ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A holder killed outright leaves the lock free. The child says on a pipe when it
  // holds the lock, so the kill surely hits a holder.
  first.lock.reset();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ready[0]);
    auto held = platform::InstanceLock::TryAcquire(dir.path(), "forminitform");
    const char said = held.outcome == platform::InstanceLock::Outcome::kAcquired ? 'y' : 'n';
    if (::write(ready[1], &said, 1) != 1 || said != 'y')
      ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  const ssize_t n = ::read(ready[0], &said, 1);
  ::close(ready[0]);
  ASSERT_EQ(n, 1);
  ASSERT_EQ(said, 'y') << "the child did not get the lock";
  EXPECT_EQ(platform::InstanceLock::TryAcquire(dir.path(), "forminitform").outcome,
            platform::InstanceLock::Outcome::kHeldByOther);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, &status, 0);
  auto after = platform::InstanceLock::TryAcquire(dir.path(), "forminitform");
  EXPECT_EQ(after.outcome, platform::InstanceLock::Outcome::kAcquired);
}

// hakarin.ini as a link into a folder the user may not write: the save fails, and the
// message names that folder, which refused, and the link that leads there; the file stays.
TEST(LinkedSettingsFile, IntoAFolderTheUserMayNotWriteNamesThatFolder) {
  TempDir dir;
  const std::filesystem::path shared = dir / "shared";
  std::filesystem::create_directory(shared);
  const std::string old = "away_after_minutes=5\r\n";
  WriteBytes(shared / "hakarin.ini", old);
  std::filesystem::create_symlink("shared/hakarin.ini", dir / "hakarin.ini");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.path().c_str(), test::kNobody, test::kNobody), 0);
  }
  ::chmod(shared.c_str(), 0555);

  const int rc = test::AsOrdinaryUser([&] {
    platform::OsFileSystem fs;
    ProgramSettingsFile file(fs, dir.path());
    const Status st = file.Save({30, true});
    if (st)
      return 1;
    if (st.message().find("フォルダに新しいファイルを作成できません (" + shared.string() + ")") ==
        std::string::npos)
      return 2;
    if (st.message().find((dir / "hakarin.ini").string() +
                          " はこのフォルダの hakarin.ini へのリンクです") == std::string::npos)
      return 3;
    return 0;
  });
  ::chmod(shared.c_str(), 0755);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ReadBytes(shared / "hakarin.ini"), old);
  EXPECT_EQ(test::ListDir(shared), "hakarin.ini\n");
}

// A write that fails as on a full disk (the new file's descriptor is /dev/full's): the
// message names the file that was to be replaced, which the user chose, not the hidden new
// file beside it, which is gone again.
TEST(FullDisk, FailedWriteNamesTheFileToBeReplaced) {
  TempDir dir;
  platform::OsFileSystem fs;
  const std::filesystem::path chosen = dir / "hakarin-199802.csv";
  WriteBytes(chosen, "old\r\n");
  TempFile temp;
  ASSERT_TRUE(fs.CreateTemp(chosen, temp, FileOwner::kUserChosen));
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ASSERT_GE(::dup2(full, static_cast<int>(temp.handle)), 0);
  ::close(full);

  const Status st = CommitTempFile(fs, temp, chosen, "a,b\r\n");
  EXPECT_FALSE(st);
  EXPECT_EQ(st.message().rfind("書き込みに失敗しました (" + chosen.string() + "): ", 0), 0u)
      << st.message();
  EXPECT_EQ(st.message().find(".hakarin-"), std::string::npos) << st.message();
  EXPECT_EQ(ReadBytes(chosen), "old\r\n");
  EXPECT_EQ(test::ListDir(dir.path()), "hakarin-199802.csv\n");
}

}  // namespace
}  // namespace hakarin
