// Rewrites on POSIX file systems: the permission bits a new file gets and a rewritten file
// keeps, and logs and settings files that are symbolic links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/module_fixture.h"

namespace hakarin {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadBytes;
using test::WriteBytes;

using LinksAndModesTest = test::CoreTest;

const std::string kOldLog = "1\r\n\"1998/02/01\",1,\"09:00:00\",1\r\n";
const std::string kNewLog =
    "2\r\n\"1998/02/01\",1,\"09:00:00\",1\r\n\"1998/02/03\",3,\"18:03:40\",2\r\n";

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Sets the umask for the life of the object.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

TEST_F(LinksAndModesTest, NewFilesGetWhatTheUmaskAllows) {
  for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const Umask umask(mask);
    ASSERT_TRUE(module.RecordUsageEvent(kStart));
    ASSERT_TRUE(module.LoadOrCreateSettings().status);
    EXPECT_EQ(ModeOf(dir / "HK199802.dat"), 0666 & ~mask);
    EXPECT_EQ(ModeOf(dir / "HK.ini"), 0666 & ~mask);
    fs::remove(dir / "HK199802.dat");
    fs::remove(dir / "HK.ini");
  }
}

TEST_F(LinksAndModesTest, RewritesKeepTheOldFilesBitsWhateverTheUmask) {
  const Umask umask(077);
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0666}, mode_t{0400}}) {
    SCOPED_TRACE(mode);
    WriteBytes(dir / "HK199802.dat", kOldLog);
    WriteBytes(dir / "HK.ini", "30,2,3,2\r\n");
    ASSERT_EQ(::chmod((dir / "HK199802.dat").c_str(), mode), 0);
    ASSERT_EQ(::chmod((dir / "HK.ini").c_str(), mode), 0);
    ASSERT_TRUE(module.RecordUsageEvent(kEnd));
    ASSERT_TRUE(module.SaveSettings({5, 1, 1, 1}));
    EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), kNewLog);
    EXPECT_EQ(ModeOf(dir / "HK199802.dat"), mode);
    EXPECT_EQ(ModeOf(dir / "HK.ini"), mode);
  }
}

struct LinkCase {
  const char* name;
  std::string link;    // what the symbolic link HK199802.dat holds
  std::string target;  // the file it leads to, from the program directory
  bool targetExists;
};

class LinkedLogTest : public LinksAndModesTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkedLogTest, TheLinkStaysAndWhatItLeadsToIsReplaced) {
  const LinkCase& c = GetParam();
  fs::create_directories(dir / "data" / "deeper");
  const fs::path target = dir / c.target;
  if (c.targetExists) {
    WriteBytes(target, kOldLog);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  }
  // A link to a link: the second one is the one given here, the first leads to it.
  const std::string link =
      c.link.find("@dir") == 0 ? dir.path().string() + c.link.substr(4) : c.link;
  if (std::string(c.name) == "link_to_a_link") {
    fs::create_symlink("deeper/real.dat", dir / "data" / "middle.dat");
  }
  fs::create_symlink(link, dir / "HK199802.dat");

  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_TRUE(fs::is_symlink(dir / "HK199802.dat"));
  EXPECT_EQ(fs::read_symlink(dir / "HK199802.dat"), link);
  EXPECT_EQ(ReadBytes(target),
            c.targetExists ? kNewLog : "1\r\n\"1998/02/03\",3,\"18:03:40\",2\r\n");
  if (c.targetExists) {
    EXPECT_EQ(ModeOf(target), 0640u);
  }
  // No new file is left in either directory.
  EXPECT_EQ(ListDir(dir.path()), "HK199802.dat\ndata\n");
  EXPECT_EQ(ListDir(target.parent_path()).find(".hakarin-"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkedLogTest,
    ::testing::Values(LinkCase{"relative_link", "data/real.dat", "data/real.dat", true},
                      LinkCase{"absolute_link", "@dir/data/deeper/real.dat", "data/deeper/real.dat",
                               true},
                      LinkCase{"link_to_a_link", "data/middle.dat", "data/deeper/real.dat", true},
                      // A link that leads nowhere yet: the new log is made where it leads.
                      LinkCase{"dangling_link", "data/new.dat", "data/new.dat", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinksAndModesTest, LinkedSettingsAreSavedThroughTheLink) {
  fs::create_directory(dir / "conf");
  WriteBytes(dir / "conf" / "hakarin.ini", "30,2,3,2\r\n");
  fs::create_symlink("conf/hakarin.ini", dir / "HK.ini");
  const SettingsFile::Loaded loaded = module.LoadOrCreateSettings();
  ASSERT_TRUE(loaded.status);
  EXPECT_EQ(loaded.values, (Settings{30, 2, 3, 2}));
  Settings changed = loaded.values;
  changed.unitMinutes = 5;
  ASSERT_TRUE(module.SaveSettings(changed));
  EXPECT_TRUE(fs::is_symlink(dir / "HK.ini"));
  EXPECT_EQ(ReadBytes(dir / "conf" / "hakarin.ini"), "5,2,3,2\r\n");
  EXPECT_EQ(ListDir(dir / "conf"), "hakarin.ini\n");
}

TEST_F(LinksAndModesTest, LinkIntoAMissingDirectoryFailsAndStays) {
  fs::create_symlink("nowhere/real.dat", dir / "HK199802.dat");
  const Status st = module.RecordUsageEvent(kEnd);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find("HK199802.dat"), std::string::npos) << st.message();
  EXPECT_EQ(fs::read_symlink(dir / "HK199802.dat"), "nowhere/real.dat");
  EXPECT_EQ(ListDir(dir.path()), "HK199802.dat\n");
}

// The alive note is the program's own file: whatever else stands in its place is removed,
// never followed, and a regular note with the bits of a new file takes its place.
struct NotOwnNoteCase {
  const char* name;
  const char* told;  // part of what the start tells
};

class NotOwnNoteTest : public LinksAndModesTest,
                       public ::testing::WithParamInterface<NotOwnNoteCase> {
 protected:
  static constexpr const char* kNote = ".hakarin-alive";
  // Another install's directory, whose note a link might lead to, and a user's file.
  void SetUp() override {
    fs::create_directory(dir / "other");
    WriteBytes(dir / "other" / "HK199802.dat", "1\r\n\"1998/02/03\",3,\"09:00:00\",1\r\n");
    WriteBytes(dir / "other" / kNote, kOthersNote);
    WriteBytes(dir / "letter.txt", "a user's file\n");
  }
  const std::string kOthersNote = "1998/02/03 09:00:00 1998/02/03 10:00:00\n";
};

TEST_P(NotOwnNoteTest, IsRemovedToldAndReplacedByARegularNote) {
  const NotOwnNoteCase& c = GetParam();
  const std::string name = c.name;
  const fs::path note = dir / kNote;
  if (name == "link_to_a_users_file") {
    fs::create_symlink("letter.txt", note);
  } else if (name == "link_to_another_installs_note") {
    fs::create_symlink("other/.hakarin-alive", note);
  } else if (name == "dangling_link") {
    fs::create_symlink("nowhere/note", note);
  } else {
    ASSERT_EQ(::mkfifo(note.c_str(), 0600), 0);
  }
  std::vector<std::string> told;
  module.setNoticeSink([&told](const std::string& m) { told.push_back(m); });
  const Umask umask(022);
  const MainModule::RunStart run = module.BeginRun();
  EXPECT_TRUE(run.recovered) << run.recovered.message();
  ASSERT_TRUE(run.started);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("削除しました"), std::string::npos) << told[0];
  // Nothing was recovered from what the link led to, and what it led to is untouched.
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "1\r\n\"1998/02/03\",3,\"18:03:40\",1\r\n");
  EXPECT_EQ(ReadBytes(dir / "letter.txt"), "a user's file\n");
  EXPECT_EQ(ReadBytes(dir / "other" / kNote), kOthersNote);
  // A link planted while the program runs is replaced as well, and told.
  fs::remove(note);
  fs::create_symlink("letter.txt", note);
  module.TouchAliveNote();
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(ReadBytes(dir / "letter.txt"), "a user's file\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(note)));
  EXPECT_EQ(ModeOf(note), 0644u);
  EXPECT_EQ(ReadBytes(note), "1998/02/03 18:03:40 1998/02/03 18:03:40\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotOwnNoteTest,
    ::testing::Values(NotOwnNoteCase{"link_to_a_users_file", "シンボリックリンク"},
                      NotOwnNoteCase{"link_to_another_installs_note", "シンボリックリンク"},
                      NotOwnNoteCase{"dangling_link", "シンボリックリンク"},
                      NotOwnNoteCase{"fifo", "名前付きパイプ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinksAndModesTest, NoteOfABrokenModeGetsTheModeOfANewFile) {
  const Umask umask(022);
  const fs::path note = dir / ".hakarin-alive";
  ASSERT_TRUE(module.BeginRun().started);
  ASSERT_EQ(::chmod(note.c_str(), 0), 0);
  module.TouchAliveNote();
  EXPECT_EQ(ModeOf(note), 0644u);
  // Left behind by a run that stopped: the next start's note is fixed the same way.
  ASSERT_EQ(::chmod(note.c_str(), 0), 0);
  MainModule next(dir.path(), clock, fs);
  ASSERT_TRUE(next.BeginRun().started);
  EXPECT_EQ(ModeOf(note), 0644u);
}

// A file the user chose to be written (CSVで保存): what stands at the chosen name and may not
// be replaced is refused, through a link too, and stays as it was, with nothing beside it.
struct ChosenCase {
  const char* name;
  std::function<void(const fs::path& chosen)> make;
  const char* told;
};

class ChosenFileTest : public LinksAndModesTest,
                       public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(ChosenFileTest, IsRefusedAndStays) {
  const ChosenCase& c = GetParam();
  fs::create_directory(dir / "out");
  const fs::path chosen = dir / "out" / "hakarin-199802.csv";
  c.make(chosen);
  const std::string listing = ListDir(dir / "out");
  const auto type = fs::symlink_status(chosen).type();
  const std::string before = fs::is_regular_file(chosen) ? ReadBytes(chosen) : std::string();

  const Status st = ReplaceFileContents(fs, chosen, "a,b\r\n", Flush::kYes, FileOwner::kUserChosen);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find(chosen.string() + " は" + c.told), std::string::npos) << st.message();
  EXPECT_EQ(ListDir(dir / "out"), listing);
  EXPECT_EQ(fs::symlink_status(chosen).type(), type);
  if (fs::is_regular_file(chosen)) {
    EXPECT_EQ(ReadBytes(chosen), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenFileTest,
    ::testing::Values(
        // No write bit: refused for root too, who could write it.
        ChosenCase{"read_only",
                   [](const fs::path& p) {
                     WriteBytes(p, "old,csv\r\n");
                     fs::permissions(
                         p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                   },
                   "読み取り専用のファイルです"},
        ChosenCase{"link_to_a_read_only_file",
                   [](const fs::path& p) {
                     WriteBytes(p.parent_path() / "real.csv", "old,csv\r\n");
                     fs::permissions(p.parent_path() / "real.csv", fs::perms::owner_read);
                     fs::create_symlink("real.csv", p);
                   },
                   "読み取り専用のファイルです"},
        ChosenCase{"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
                   "名前付きパイプです"},
        ChosenCase{"folder", [](const fs::path& p) { fs::create_directory(p); }, "フォルダです"},
        ChosenCase{"link_to_a_device",
                   [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "デバイスです"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinksAndModesTest, ChosenFileThatMayBeWrittenIsReplacedAndKeepsItsBits) {
  const fs::path chosen = dir / "hakarin-199802.csv";
  WriteBytes(chosen, "old\r\n");
  ::chmod(chosen.c_str(), 0640);
  ASSERT_TRUE(ReplaceFileContents(fs, chosen, "a,b\r\n", Flush::kYes, FileOwner::kUserChosen));
  EXPECT_EQ(ReadBytes(chosen), "a,b\r\n");
  EXPECT_EQ(ModeOf(chosen), 0640u);
  // A name where nothing is yet is made.
  ASSERT_TRUE(
      ReplaceFileContents(fs, dir / "new.csv", "c\r\n", Flush::kYes, FileOwner::kUserChosen));
  EXPECT_EQ(ReadBytes(dir / "new.csv"), "c\r\n");
}

}  // namespace
}  // namespace hakarin
