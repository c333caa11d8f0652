// A log that exists but cannot be read, for real: the recorder (record_event, the real file
// layer) runs as an ordinary user through setpriv, on a log it may not read and on a log
// whose read fails with an I/O error. It must refuse the event, say why, and leave the log
// and its directory exactly as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ListDir;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

constexpr uid_t kNobody = 65534;

struct EventRun {
  int status = -1;
  std::string output;
};

// record_event on `dir` for END at 1998/02/03 18:03:40, as the ordinary user "nobody"
// when the test runs as root (root reads whatever it likes), else as the test's own user.
EventRun RecordAsOrdinaryUser(const std::filesystem::path& dir) {
  const char* exe = std::getenv("RECORD_EVENT");  // set by CTest
  std::string command;
  if (::geteuid() == 0)
    command = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  command += std::string(exe != nullptr ? exe : "RECORD_EVENT-not-set") + " '" + dir.string() +
             "' 19980203180340 2 2>&1";
  EventRun run;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr)
    return run;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    run.output.append(buf, n);
  const int rc = ::pclose(p);
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return run;
}

struct UnreadableCase {
  const char* name;
  // Makes the log in `dir` unreadable; returns what a look at it must find unchanged.
  std::string (*make)(const std::filesystem::path& dir, const std::string& records);
};

std::string LinkTarget(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::read_symlink(p, ec).string();
}

const UnreadableCase kCases[] = {
    {"no_read_permission",
     [](const std::filesystem::path& dir, const std::string& records) {
       WriteBytes(dir / "HK199802.dat", records);
       ::chmod((dir / "HK199802.dat").c_str(), 0000);
       return std::string("mode 0");
     }},
    // /proc/self/mem opens as a regular file, and its first bytes are not mapped: the
    // read fails with EIO.
    {"read_fails_with_an_io_error",
     [](const std::filesystem::path& dir, const std::string&) {
       std::filesystem::create_symlink("/proc/self/mem", dir / "HK199802.dat");
       return "link to " + LinkTarget(dir / "HK199802.dat");
     }},
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreadableLogForReal : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableLogForReal, IsRefusedAndLeftAsItWas) {
  TempDir dir;
  // The directory is the ordinary user's: only the log itself stands in the way.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  }
  const std::string records = "1\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n";
  const std::string look = GetParam().make(dir.path(), records);
  const std::string listing = ListDir(dir.path());

  const EventRun run = RecordAsOrdinaryUser(dir.path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("HK199802.dat"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("読み込めません"), std::string::npos) << run.output;
  EXPECT_EQ(ListDir(dir.path()), listing);

  const auto log = dir / "HK199802.dat";
  struct stat st {};
  ASSERT_EQ(::lstat(log.c_str(), &st), 0);
  if (S_ISLNK(st.st_mode)) {
    EXPECT_EQ("link to " + LinkTarget(log), look);
  } else {
    EXPECT_EQ("mode " + std::to_string(st.st_mode & 07777), look);
    ::chmod(log.c_str(), 0644);
    EXPECT_EQ(ReadBytes(log), records);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableLogForReal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A log that is a link into a folder the user may read but not write: the record is
// refused, and the message names that folder (where the new file had to be made), not the
// folder of the link, which the user can write.
TEST(LinkedLogForReal, IntoAFolderTheUserMayNotWriteNamesThatFolder) {
  TempDir dir;
  const std::filesystem::path shared = dir.path() / "shared";
  std::filesystem::create_directory(shared);
  const std::string records = "1\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n";
  WriteBytes(shared / "HK199802.dat", records);
  if (::geteuid() == 0) {
    // The test's directory is the ordinary user's; "shared" stays root's (0755).
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  } else {
    ASSERT_EQ(::chmod(shared.c_str(), 0555), 0);
  }
  std::filesystem::create_symlink("shared/HK199802.dat", dir.path() / "HK199802.dat");

  const EventRun run = RecordAsOrdinaryUser(dir.path());
  ::chmod(shared.c_str(), 0755);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("フォルダに新しいファイルを作成できません (" + shared.string() + ")"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find((dir.path() / "HK199802.dat").string() + " はこのフォルダの "
                                                                     "HK199802.dat へのリンクです"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadBytes(shared / "HK199802.dat"), records);
  EXPECT_EQ(ListDir(shared), "HK199802.dat\n");
  EXPECT_EQ(LinkTarget(dir.path() / "HK199802.dat"), "shared/HK199802.dat");
}

}  // namespace
}  // namespace hakarin
