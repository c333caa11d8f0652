// Logs and settings files that are no regular file, or that cannot be read: the program
// never blocks on them, never replaces them, and says which file and why.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "tests/core/module_fixture.h"
#include "tests/support/ordinary_user.h"

namespace hakarin {
namespace {

namespace fs = std::filesystem;
using test::ListDir;

// Puts something that is not a readable log or settings file at a path.
struct OddFile {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // part of what the message says
};

void MakeSocket(const fs::path& path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.native().size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.native().size());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(s);  // the socket file stays
}

const OddFile kOddFiles[] = {
    {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "名前付きパイプ"},
    {"directory", [](const fs::path& p) { fs::create_directory(p); }, "フォルダ"},
    {"socket", MakeSocket, "通常のファイルではありません"},
    {"symlink_loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, "循環"},
    {"too_large",
     [](const fs::path& p) {
       test::WriteBytes(p, "1\r\n");
       fs::resize_file(p, kMaxReadBytes + 1);  // sparse: costs no disk
     },
     "大きすぎます"},
};

// What an entry is, to see that it is still what it was.
std::string KindOf(const fs::path& p) {
  const fs::file_status st = fs::symlink_status(p);
  return std::to_string(static_cast<int>(st.type())) + ":" +
         std::to_string(st.type() == fs::file_type::regular ? fs::file_size(p) : 0);
}

using OddFilesTest = test::CoreTest;

TEST_F(OddFilesTest, LogThatIsNoReadableFileIsKeptAndNamedWithTheReason) {
  for (const OddFile& odd : kOddFiles) {
    SCOPED_TRACE(odd.name);
    const fs::path log = dir / "HK199802.dat";
    odd.make(log);
    const std::string kind = KindOf(log);

    const Status st = module.RecordUsageEvent(kEnd);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message().find(log.string()), std::string::npos) << st.message();
    EXPECT_NE(st.message().find(odd.reason), std::string::npos) << st.message();

    const MainModule::MonthLoad load = module.LoadMonthForReport("199802");
    EXPECT_EQ(load.outcome, ReadOutcome::kUnreadable);
    EXPECT_EQ(load.logError.rfind("HK199802.dat を読み込めません (" + log.string() + "): ", 0), 0u)
        << load.logError;
    EXPECT_NE(load.logError.find(odd.reason), std::string::npos) << load.logError;

    EXPECT_EQ(KindOf(log), kind);
    EXPECT_EQ(ListDir(dir.path()), "HK199802.dat\n");  // no settings made, no new file left
    fs::remove_all(log);
  }
}

TEST_F(OddFilesTest, LogOfMoreLinesThanAnyMonthIsNotLoaded) {
  const fs::path log = dir / "HK199802.dat";
  std::string lines = "1\r\n";
  for (std::int64_t i = 0; i < LogFile::kMaxLines; ++i)
    lines += "x\n";
  test::WriteBytes(log, lines);
  const Status st = module.RecordUsageEvent(kEnd);
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find("行が多すぎます"), std::string::npos) << st.message();
  EXPECT_EQ(test::ReadBytes(log), lines);
  EXPECT_EQ(module.LoadMonthForReport("199802").outcome, ReadOutcome::kUnreadable);

  // One line fewer, the count line among them, is a log like any other, and so it is with
  // any number of empty lines besides, which cost no slot.
  lines.resize(lines.size() - 2);
  test::WriteBytes(log, lines + std::string(LogFile::kMaxLines, '\n'));
  const MainModule::MonthLoad longest = module.LoadMonthForReport("199802");
  ASSERT_EQ(longest.outcome, ReadOutcome::kOk);
  EXPECT_EQ(longest.log.FilledSlots(), LogFile::kMaxLines - 1);
  // A record more would make it a log of too many lines: refused, and the log still reads.
  const Status refused = module.RecordUsageEvent(kEnd);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.message().find("HK199802.dat がこれ以上大きくなると"), std::string::npos)
      << refused.message();
  EXPECT_EQ(test::ReadBytes(log), lines + std::string(LogFile::kMaxLines, '\n'));
  EXPECT_EQ(ListDir(dir.path()).find(".HK199802.dat."), std::string::npos);  // no new file left

  // One line fewer still: the record fits, and the log reads with it.
  lines.resize(lines.size() - 2);
  test::WriteBytes(log, lines);
  EXPECT_TRUE(module.RecordUsageEvent(kEnd));
  const std::string after = test::ReadBytes(log);
  EXPECT_EQ(after.substr(0, after.find('\r')), std::to_string(LogFile::kMaxLines - 1));
  EXPECT_EQ(module.LoadMonthForReport("199802").outcome, ReadOutcome::kOk);
}

TEST_F(OddFilesTest, RecordThatWouldTakeTheLogPastTheBytesReadIsRefused) {
  // Long damaged lines, written back as they are: the bytes run out before the lines.
  const fs::path log = dir / "HK199802.dat";
  const std::string line(std::size_t{1} << 20, 'x');
  std::string bytes = "64\r\n";
  while (bytes.size() + line.size() + 2 <= kMaxReadBytes)
    bytes += line + "\r\n";
  bytes += std::string(kMaxReadBytes - bytes.size() - 2, 'x') + "\r\n";
  ASSERT_EQ(bytes.size(), kMaxReadBytes);
  test::WriteBytes(log, bytes);
  ASSERT_EQ(module.LoadMonthForReport("199802").outcome, ReadOutcome::kOk);
  const Status refused = module.RecordUsageEvent(kStart);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.message().find("64 MiB"), std::string::npos) << refused.message();
  EXPECT_EQ(test::ReadBytes(log), bytes);
  EXPECT_EQ(module.LoadMonthForReport("199802").outcome, ReadOutcome::kOk);
}

TEST_F(OddFilesTest, SettingsFileThatIsNoReadableFileIsKeptAndTheDefaultsUsed) {
  for (const OddFile& odd : kOddFiles) {
    SCOPED_TRACE(odd.name);
    const fs::path ini = dir / "HK.ini";
    // Other values in use before: the defaults replace them.
    ASSERT_TRUE(module.SaveSettings({45, 3, 3, 2}));
    fs::remove(ini);
    odd.make(ini);
    const std::string kind = KindOf(ini);

    const SettingsFile::Loaded loaded = module.LoadOrCreateSettings();
    const Status& st = loaded.status;
    EXPECT_FALSE(st);
    EXPECT_EQ(loaded.outcome, ReadOutcome::kUnreadable);
    EXPECT_EQ(st.message().rfind("HK.ini を読み込めません (" + ini.string() + "): ", 0), 0u)
        << st.message();
    EXPECT_NE(st.message().find(odd.reason), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("既定の設定"), std::string::npos) << st.message();
    EXPECT_EQ(loaded.values, kDefaultSettings);
    EXPECT_EQ(KindOf(ini), kind);
    EXPECT_EQ(ListDir(dir.path()), "HK.ini\n");
    fs::remove_all(ini);
  }
  // A missing file is still made with the defaults.
  EXPECT_TRUE(module.LoadOrCreateSettings().status);
  EXPECT_EQ(test::ReadBytes(dir / "HK.ini"), "15,1,1,1\r\n");
}

TEST_F(OddFilesTest, FilesWithoutReadAccessAreKeptAndNamed) {
  test::WriteBytes(dir / "HK199802.dat", "1\r\n\"1998/02/01\",1,\"09:00:00\",1\r\n");
  test::WriteBytes(dir / "HK.ini", "30,2,3,2\r\n");
  ASSERT_EQ(::chmod((dir / "HK199802.dat").c_str(), 0), 0);
  ASSERT_EQ(::chmod((dir / "HK.ini").c_str(), 0), 0);
  const int rc = test::AsOrdinaryUser([&] {
    MainModule m(dir.path(), clock, fs);
    const Status st = m.RecordUsageEvent(kEnd);
    if (st || st.message().find("読み取りの権限がありません") == std::string::npos)
      return 1;
    const MainModule::MonthLoad load = m.LoadMonthForReport("199802");
    if (load.outcome != ReadOutcome::kUnreadable ||
        load.logError.find("HK199802.dat を読み込めません") == std::string::npos) {
      return 2;
    }
    const SettingsFile::Loaded settings = m.LoadOrCreateSettings();
    if (settings.status || settings.status.message().find("HK.ini") == std::string::npos ||
        !(settings.values == kDefaultSettings)) {
      return 3;
    }
    return 0;
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(::chmod((dir / "HK199802.dat").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((dir / "HK.ini").c_str(), 0644), 0);
  EXPECT_EQ(test::ReadBytes(dir / "HK199802.dat"), "1\r\n\"1998/02/01\",1,\"09:00:00\",1\r\n");
  EXPECT_EQ(test::ReadBytes(dir / "HK.ini"), "30,2,3,2\r\n");
  EXPECT_EQ(ListDir(dir.path()), "HK.ini\nHK199802.dat\n");
}

}  // namespace
}  // namespace hakarin
