// Where the logs and HK.ini live for each kind of install, and how a missing directory of
// the user's is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/os.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_dir.h"

namespace hakarin::platform {
namespace {

namespace fs = std::filesystem;

// One row of the rule. An empty string stands for a variable or account home that is not set.
struct RuleCase {
  const char* name;
  InstallKind kind;
  const char* xdgDataHome;
  const char* home;
  const char* accountHome;
  const char* expected;  // empty: no directory, with a reason
};

// A portable install takes the program's directory. Otherwise the first absolute path wins: the
// data home, then home, then the account's home, the last two with .local/share added, and hakarin
// at the end. With "data" and "/home/u" the relative data home is passed over, giving
// /home/u/.local/share/hakarin.
const RuleCase kRuleCases[] = {
    {"portable ignores every variable", InstallKind::kPortable, "/xdg", "/home/u", "/acct",
     "/opt/hakarin"},
    {"portable needs no home", InstallKind::kPortable, "", "", "", "/opt/hakarin"},
    {"xdg data home", InstallKind::kXdg, "/xdg/data", "/home/u", "/acct", "/xdg/data/hakarin"},
    {"xdg data home with a trailing slash", InstallKind::kXdg, "/xdg/data/", "/home/u", "",
     "/xdg/data/hakarin"},
    {"unset data home: home", InstallKind::kXdg, "", "/home/u", "/acct",
     "/home/u/.local/share/hakarin"},
    {"relative data home is ignored", InstallKind::kXdg, "data", "/home/u", "/acct",
     "/home/u/.local/share/hakarin"},
    {"dot-relative data home is ignored", InstallKind::kXdg, "./.local/share", "/home/u", "",
     "/home/u/.local/share/hakarin"},
    {"unset home: the account's", InstallKind::kXdg, "", "", "/acct", "/acct/.local/share/hakarin"},
    {"relative home: the account's", InstallKind::kXdg, "", "home/u", "/acct",
     "/acct/.local/share/hakarin"},
    {"a data home needs no home", InstallKind::kXdg, "/xdg", "", "", "/xdg/hakarin"},
    {"no home anywhere", InstallKind::kXdg, "", "", "", ""},
    {"relative account home", InstallKind::kXdg, "rel", "", "acct", ""},
};

TEST(DataDirectoryRule, EachKindOfInstallAndEnvironment) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    const DataDirectoryChoice chosen =
        ChooseDataDirectory(c.kind, {"/opt/hakarin", c.xdgDataHome, c.home, c.accountHome});
    // Compares the paths as text, element by element, so none of these directories has to exist.
    EXPECT_EQ(chosen.dir, fs::path(c.expected));
    if (*c.expected == '\0') {
      EXPECT_NE(chosen.error.find("ホームフォルダ"), std::string::npos) << chosen.error;
    } else {
      EXPECT_EQ(chosen.error, "");
    }
  }
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  // Follows links. The mask below keeps the permission, set-id and sticky bits and drops the file
  // type.
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class MakeDataDirectoryTest : public ::testing::Test {
 protected:
  test::TempDir temp;
};

TEST_F(MakeDataDirectoryTest, MissingDirectoriesArePrivateWhateverTheUmask) {
  // The umask belongs to the whole process, so it is put back before the first ASSERT can leave
  // the test. Under 002 a directory made with mode 0777 would end up as 0775, which the check for
  // 0700 would catch.
  const mode_t old = ::umask(002);
  const fs::path dir = temp / "home" / ".local" / "share" / "hakarin";
  const Status made = MakeDataDirectory(dir);
  ::umask(old);
  ASSERT_TRUE(made) << made.message();
  // Climbs from hakarin over share and .local to home, the four levels the call had to make, and
  // stops at the test's own directory.
  for (fs::path p = dir; p != temp.path(); p = p.parent_path())
    EXPECT_EQ(ModeOf(p), 0700u) << p;
  ASSERT_TRUE(MakeDataDirectory(dir)) << "there already";
  EXPECT_EQ(test::ListDir(dir), "");
}

TEST_F(MakeDataDirectoryTest, DirectoriesThereAlreadyKeepTheirModesAndContents) {
  const fs::path share = temp / "share";
  fs::create_directory(share);
  // Set explicitly because the mode create_directory gives depends on the umask. 0755 and 0750
  // both differ from 0700, so tightening an existing directory would show.
  ASSERT_EQ(::chmod(share.c_str(), 0755), 0);
  const fs::path dir = share / "hakarin";
  fs::create_directory(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 0750), 0);
  test::WriteBytes(dir / "HK199802.dat", "1\r\n");

  ASSERT_TRUE(MakeDataDirectory(dir));
  EXPECT_EQ(ModeOf(share), 0755u);
  EXPECT_EQ(ModeOf(dir), 0750u);
  EXPECT_EQ(test::ReadBytes(dir / "HK199802.dat"), "1\r\n");
}

TEST_F(MakeDataDirectoryTest, ALinkToADirectoryIsUsedAsItIs) {
  fs::create_directory(temp / "elsewhere");
  fs::create_directory_symlink(temp / "elsewhere", temp / "hakarin");
  ASSERT_TRUE(MakeDataDirectory(temp / "hakarin"));
  // is_symlink looks at the link itself, so a link replaced by a real directory would fail here.
  EXPECT_TRUE(fs::is_symlink(temp / "hakarin"));
}

TEST_F(MakeDataDirectoryTest, WhatStandsInTheWayIsNamedWithTheReason) {
  struct Case {
    const char* name;
    fs::path dir;
    // The obstacle, which can lie above the requested directory: for file/hakarin it is file.
    fs::path named;  // the path the message names
    const char* reason;
  };
  test::WriteBytes(temp / "file", "");
  fs::create_symlink(temp / "missing", temp / "dangling");
  const Case cases[] = {
      {"a file in its place", temp / "file", temp / "file", "フォルダではない"},
      {"a file above it", temp / "file" / "hakarin", temp / "file", "フォルダではない"},
      {"a dangling link in its place", temp / "dangling", temp / "dangling", "フォルダではない"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status made = MakeDataDirectory(c.dir);
    ASSERT_FALSE(made);
    EXPECT_NE(made.message().find("(" + c.named.string() + ")"), std::string::npos)
        << made.message();
    EXPECT_NE(made.message().find(c.reason), std::string::npos) << made.message();
  }
  // Making the directory through the dangling link would have created its target.
  EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST_F(MakeDataDirectoryTest, AParentThatCannotBeWrittenIsReported) {
  const fs::path parent = temp / "parent";
  fs::create_directory(parent);
  ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);  // nobody may pass through it
  // Others may list and enter the directory but not create anything in it.
  ASSERT_EQ(::chmod(parent.c_str(), 0555), 0);
  const fs::path dir = parent / "hakarin";
  // Root would pass the permission check, so the call runs as an ordinary user. The result is 0
  // when refused with a message about permissions, 1 when the directory was made, and 2 when it
  // failed with some other message.
  const int rc = test::AsOrdinaryUser([&dir] {
    const Status made = MakeDataDirectory(dir);
    if (made)
      return 1;
    return made.message().find("権限") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace hakarin::platform
