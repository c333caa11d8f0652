// A directory of logs carried by a sync engine: the engine's temporaries, conflict copies
// and folders beside the logs are never removed, rewritten or read as a log.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/sync_files.h"
#include "tests/core/module_fixture.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::WriteBytes;

const std::string kStart1 = "\"1998/02/02\",2,\"09:00:00\",1\r\n";
const std::string kEnd1 = "\"1998/02/02\",2,\"17:00:00\",2\r\n";
const std::string kOther = "\"1998/02/02\",2,\"20:00:00\",1\r\n";

TEST(SyncEngineFileNames, AreTheEnginesTemporariesConflictCopiesAndFolders) {
  const struct {
    const char* name;
    bool engine;
  } cases[] = {
      {".syncthing.HK199802.dat.tmp", true},
      {".syncthing.HK.ini.tmp", true},
      {"~syncthing~HK199802.dat.tmp", true},
      {"HK199802.sync-conflict-19980203-180340-ABCDEFG.dat", true},
      {"HK.sync-conflict-19980203-180340-ABCDEFG.ini", true},
      {".stfolder", true},
      {".stversions", true},
      {".stignore", true},
      {"~HK199802.dat", true},
      {".HK199802.dat.~tmp", true},
      {".HK199802.dat.~1a2b3c", true},
      {".~lock.HK199802.dat#", true},
      // Hakarin's own files and its own temporaries are none of the engine's.
      {"HK199802.dat", false},
      {"HK.ini", false},
      {".hakarin-alive", false},
      {".hakarin-alive-kept", false},
      {".HK199802.dat.hakarin-0123456789abcdef", false},
      {".HK199802.dat.a1B2c3", false},
      {".syncthing.HK199802.dat", false},
      {"HK199802.dat.tmp", false},
      {"HK199802 sync conflict.dat", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSyncEngineFileName(c.name), c.engine) << c.name;
}

TEST(SyncEngineFileNames, ConflictCopiesAreTheirTargetsOnly) {
  const struct {
    const char* name;
    const char* target;
    bool copy;
  } cases[] = {
      {"HK199802.sync-conflict-19980203-180340-ABCDEFG.dat", "HK199802.dat", true},
      {"HK199802.sync-conflict-19980203-180340-7.dat", "HK199802.dat", true},
      {"HK.sync-conflict-19980203-180340-ABCDEFG.ini", "HK.ini", true},
      // Another month's copy, or another file's.
      {"HK199802.sync-conflict-19980203-180340-ABCDEFG.dat", "HK199801.dat", false},
      {"HK199802.sync-conflict-19980203-180340-ABCDEFG.dat", "HK.ini", false},
      // Not the engine's stamp: date, time and device, in that shape.
      {"HK199802.sync-conflict-1998023-180340-ABCDEFG.dat", "HK199802.dat", false},
      {"HK199802.sync-conflict-19980203-18034x-ABCDEFG.dat", "HK199802.dat", false},
      {"HK199802.sync-conflict-19980203-180340-.dat", "HK199802.dat", false},
      {"HK199802.sync-conflict-19980203-180340-abcdefg.dat", "HK199802.dat", false},
      {"HK199802.sync-conflict-19980203-180340-ABCDEFG.dat.tmp", "HK199802.dat", false},
      {"HK199802.dat", "HK199802.dat", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsConflictCopyOf(c.name, c.target), c.copy) << c.name << " of " << c.target;
}

using SyncedDirectoryTest = test::CoreTest;

TEST_F(SyncedDirectoryTest, RecorderLeavesTheEnginesFilesByteIdentical) {
  const std::string conflict = "HK199802.sync-conflict-19980202-200102-ABCDEFG.dat";
  // What the engine may hold beside the logs at any moment: a log being received, copies
  // of two PCs' changes, an old version kept, other engines' temporaries.
  const std::map<std::string, std::string> engineFiles = {
      {".syncthing.HK199802.dat.tmp", "2\r\n" + kStart1},
      {conflict, "3\r\n" + kStart1 + kEnd1 + kOther},
      {".syncthing.HK.ini.tmp", "30,2"},
      {"~syncthing~HK199802.dat.tmp", "half"},
      {".HK199802.dat.~tmp", "half"},
      {"~HK199802.dat", "half"},
      {".stignore", "*.bak\n"},
      {".stversions/HK199802~19980202-170000.dat", "1\r\n" + kStart1},
  };
  std::filesystem::create_directory(dir / ".stfolder");
  std::filesystem::create_directory(dir / ".stversions");
  for (const auto& [name, bytes] : engineFiles)
    WriteBytes(dir / name, bytes);
  WriteBytes(dir / "HK199802.dat", "2\r\n" + kStart1 + kEnd1);
  const std::string listBefore = test::ListDir(dir.path());

  EXPECT_EQ(module.RemoveLeftoverTempFiles(), 0);
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  ASSERT_TRUE(module.RecordUsageEvent(kEnd));
  EXPECT_EQ(module.RemoveLeftoverTempFiles(), 0);

  for (const auto& [name, bytes] : engineFiles)
    EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
  EXPECT_EQ(test::ListDir(dir.path()), listBefore);
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".stfolder"));
  // The month's log got its two records after its own two; nothing of the conflict copy
  // nor of the temporary being received came into it.
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), "4\r\n" + kStart1 + kEnd1 +
                                                 "\"1998/02/03\",3,\"18:03:40\",1\r\n" +
                                                 "\"1998/02/03\",3,\"18:03:40\",2\r\n");
  const MainModule::MonthLoad month = module.LoadMonthForReport("199802");
  ASSERT_EQ(month.outcome, ReadOutcome::kOk);
  EXPECT_EQ(month.log.recordCount, 4);
  // The copy is found as the month's, and only as that month's.
  const std::vector<std::filesystem::path> copies = ConflictCopiesOf(dir.path(), "HK199802.dat");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], dir / conflict);
  EXPECT_TRUE(ConflictCopiesOf(dir.path(), "HK199801.dat").empty());
  EXPECT_TRUE(ConflictCopiesOf(dir / "gone", "HK199802.dat").empty());
}

TEST_F(SyncedDirectoryTest, ReportOfAnotherDirectoryWritesNothingThere) {
  using Missing = MainModule::MissingSettings;
  WriteBytes(dir / "HK199802.dat", "2\r\n" + kStart1 + kEnd1);
  const MainModule::MonthLoad loaded = module.LoadMonthForReport("199802", Missing::kUseDefaults);
  EXPECT_EQ(loaded.outcome, ReadOutcome::kOk);
  EXPECT_TRUE(loaded.settingsStatus);
  EXPECT_EQ(loaded.settings, kDefaultSettings);
  EXPECT_EQ(test::ListDir(dir.path()), "HK199802.dat\n");

  // Settings that are there are read as always.
  WriteBytes(dir / "HK.ini", "30,2,3,2\r\n");
  const MainModule::MonthLoad read = module.LoadMonthForReport("199802", Missing::kUseDefaults);
  EXPECT_TRUE(read.settingsStatus);
  EXPECT_EQ(read.settings, (Settings{30, 2, 3, 2}));

  // One that cannot be read: the defaults, said why, and the file stays.
  std::filesystem::remove(dir / "HK.ini");
  std::filesystem::create_directory(dir / "HK.ini");
  const MainModule::MonthLoad unreadable =
      module.LoadMonthForReport("199802", Missing::kUseDefaults);
  EXPECT_FALSE(unreadable.settingsStatus);
  EXPECT_NE(unreadable.settingsStatus.message().find("既定の設定を使います"), std::string::npos);
  EXPECT_EQ(unreadable.settings, kDefaultSettings);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "HK.ini"));
}

}  // namespace
}  // namespace hakarin
