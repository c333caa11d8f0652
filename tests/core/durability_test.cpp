// A rewrite that fails at any point leaves the old file byte-identical and says why.
#include <gtest/gtest.h>

#include <functional>

#include "tests/core/module_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace hakarin {
namespace {

using test::FaultyFileSystem;
using test::ReadBytes;
using test::WriteBytes;

const std::string kOldLog =
    "2\r\n\"1998/02/03\",3,\"08:59:12\",1\r\n\"1998/02/03\",3,\"12:00:00\",2\r\n";
// The log after one START at 18:03:40: the count goes from 2 to 3, the old records follow
// unchanged from byte 3, and the new one comes last.
const std::string kNewLog =
    kOldLog.substr(0, 0) + "3\r\n" + kOldLog.substr(3) + "\"1998/02/03\",3,\"18:03:40\",1\r\n";
const std::string kOldIni = "30,2,3,2\r\n";

class DurabilityTest : public test::ModuleTest<FaultyFileSystem> {
 protected:
  void SetUp() override {
    WriteBytes(dir / "HK199802.dat", kOldLog);
    WriteBytes(dir / "HK.ini", kOldIni);
  }
  // The listing catches a temporary file left behind, which comparing the two contents would miss.
  void ExpectUntouched() {
    EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), kOldLog);
    EXPECT_EQ(ReadBytes(dir / "HK.ini"), kOldIni);
    EXPECT_EQ(test::ListDir(dir.path()), "HK.ini\nHK199802.dat\n");
  }
};

TEST_F(DurabilityTest, WriteFailingAtEveryByteOfTheRewrite) {
  // A count line of 3 bytes and three records of 29 make 90, so the loop fails the write at
  // offsets 0 to 89.
  ASSERT_EQ(kNewLog.size(), 3 + 29 * 3u);
  for (std::int64_t k = 0; k < static_cast<std::int64_t>(kNewLog.size()); ++k) {
    // A new file system and module for each offset, so that nothing carries over from the failure
    // before.
    FaultyFileSystem faulty;
    faulty.failWriteAfterBytes = k;
    MainModule m(dir.path(), clock, faulty);
    const Status st = m.RecordUsageEvent(kStart);
    ASSERT_FALSE(st) << "offset " << k;
    EXPECT_NE(st.message().find("injected: write"), std::string::npos);
    ExpectUntouched();
    // ExpectUntouched does not stop the test by itself; without this, later offsets would start
    // from a log already damaged.
    if (HasFailure())
      return;
  }
  // With room for every byte the same rewrite succeeds.
  FaultyFileSystem roomy;
  roomy.failWriteAfterBytes = static_cast<std::int64_t>(kNewLog.size());
  MainModule m(dir.path(), clock, roomy);
  ASSERT_TRUE(m.RecordUsageEvent(kStart));
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), kNewLog);
}

TEST_F(DurabilityTest, EachFailingStepLeavesTheOldFiles) {
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> arm;
  };
  const Case cases[] = {
      {"create", [](FaultyFileSystem& f) { f.failCreate = true; }},
      {"sync", [](FaultyFileSystem& f) { f.failSync = true; }},
      {"close", [](FaultyFileSystem& f) { f.failClose = true; }},
      {"rename", [](FaultyFileSystem& f) { f.failRename = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty;
    c.arm(faulty);
    MainModule m(dir.path(), clock, faulty);
    const Status logSt = m.RecordUsageEvent(kStart);
    EXPECT_FALSE(logSt);
    EXPECT_NE(logSt.message().find(std::string("injected: ") + c.name), std::string::npos);
    EXPECT_FALSE(m.SaveSettings({5, 1, 1, 1}));
    ExpectUntouched();
  }
}

TEST_F(DurabilityTest, ValuesOfAFailedSaveFillWhatAFileCutShortLacks) {
  // As OK in the options when HK.ini cannot be written: the values are the ones in use, and
  // a file that later gives fewer than four values keeps them for the rest.
  fs.failRename = true;
  EXPECT_FALSE(module.SaveSettings({5, 1, 1, 1}));
  ExpectUntouched();
  fs.failRename = false;
  WriteBytes(dir / "HK.ini", "45\r\n");
  EXPECT_EQ(module.LoadOrCreateSettings().values, (Settings{45, 1, 1, 1}));
}

// A failed status does not always mean that nothing changed: here the record is already in the
// log.
TEST_F(DurabilityTest, FailedDirectoryFlushIsReportedAfterTheRename) {
  fs.failSyncDirectory = true;
  const Status st = module.RecordUsageEvent(kStart);
  EXPECT_FALSE(st);
  // The new log is in place; only its survival of a power loss is in doubt.
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), kNewLog);
}

// The count and the new record arrive by a single rename, not by one replacement each.
TEST_F(DurabilityTest, SuccessfulRewriteRenamesOnce) {
  ASSERT_TRUE(module.RecordUsageEvent(kStart));
  EXPECT_EQ(fs.renames, 1);
  EXPECT_EQ(ReadBytes(dir / "HK199802.dat"), kNewLog);
}

}  // namespace
}  // namespace hakarin
