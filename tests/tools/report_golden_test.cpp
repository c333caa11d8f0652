// hakarin-report on the months kept in report_fixtures/: every output must equal the one
// kept beside its fixture. Text and CSV are compared byte for byte, JSON as JSON values
// (its whitespace and key order are the library's).
//
// Each fixture is a directory with the log HK202601.dat and, where the test wants settings
// of its own, HK.ini. After a deliberate change of the output, run the suite once with
// HAKARIN_WRITE_EXPECTED=1 to write the outputs that changed as the expected ones, and
// review the difference before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::filesystem::path FixturesDir() {
  const char* source = std::getenv("HAKARIN_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "tools" / "report_fixtures";
}

std::filesystem::path ReportExe() {
  const char* exe = std::getenv("HAKARIN_REPORT_EXE");
  return exe ? std::filesystem::path(exe) : std::filesystem::path();
}

// The outputs kept for every fixture: the file they are kept in and the arguments that
// give them.
const struct {
  const char* file;
  std::vector<std::string> args;
} kOutputs[] = {
    {"all.txt", {"--all"}},
    {"all.csv", {"--all", "--format", "csv"}},
    {"all.json", {"--all", "--format", "json"}},
    {"page2.txt", {"--page", "2"}},
    {"page2.csv", {"--page", "2", "--format", "csv"}},
    {"page2.json", {"--page", "2", "--format", "json"}},
    {"days.txt", {"--days"}},
    {"days.csv", {"--days", "--format", "csv"}},
    {"days.json", {"--days", "--format", "json"}},
    {"month.svg", {"--format", "svg"}},
};

std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> dirs;
  for (const auto& entry : std::filesystem::directory_iterator(FixturesDir())) {
    if (entry.is_directory())
      dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

TEST(ReportGolden, EveryFixtureGivesTheOutputsKeptForIt) {
  ASSERT_FALSE(ReportExe().empty()) << "HAKARIN_REPORT_EXE not set";
  const bool write = std::getenv("HAKARIN_WRITE_EXPECTED") != nullptr;
  const std::vector<std::filesystem::path> fixtures = Fixtures();
  ASSERT_FALSE(fixtures.empty()) << FixturesDir().string();
  for (const std::filesystem::path& fixture : fixtures) {
    for (const auto& output : kOutputs) {
      SCOPED_TRACE(fixture.filename().string() + "/" + output.file);
      // A directory of its own for every run: the report creates HK.ini when it is missing.
      const TempDir dir;
      for (const char* name : {"HK202601.dat", "HK.ini"}) {
        if (std::filesystem::exists(fixture / name))
          WriteBytes(dir / name, ReadBytes(fixture / name));
      }
      std::vector<std::string> args{"--dir", dir.path().string()};
      args.insert(args.end(), output.args.begin(), output.args.end());
      args.push_back("202601");
      const test::ProgramRun run = test::RunProgram(ReportExe(), args);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.err, "");

      const std::filesystem::path expectedFile = fixture / output.file;
      const std::string expected =
          std::filesystem::exists(expectedFile) ? ReadBytes(expectedFile) : std::string();
      const bool json = expectedFile.extension() == ".json";
      const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
      EXPECT_TRUE(!json || !document.is_discarded()) << "not JSON: " << run.out;
      const bool same =
          json ? document == nlohmann::json::parse(expected, nullptr, false) : run.out == expected;
      // An expected JSON document is rewritten only when its value changed, so that the
      // files keep showing what they were first taken from.
      if (write && !same)
        WriteBytes(expectedFile, run.out);
      if (!write && json) {
        EXPECT_TRUE(same) << run.out;
      } else if (!write) {
        EXPECT_EQ(run.out, expected);
      }
    }
  }
}

// --bom puts the UTF-8 byte-order mark in front of the CSV and changes nothing else: the
// output is the kept CSV behind the three bytes, for the pages and for the dates.
TEST(ReportGolden, ByteOrderMarkGoesBeforeTheKeptCsv) {
  ASSERT_FALSE(ReportExe().empty()) << "HAKARIN_REPORT_EXE not set";
  for (const std::filesystem::path& fixture : Fixtures()) {
    for (const auto& [file, args] : {std::pair{"all.csv", std::vector<std::string>{"--all"}},
                                     std::pair{"days.csv", std::vector<std::string>{"--days"}}}) {
      SCOPED_TRACE(fixture.filename().string() + "/" + file);
      const TempDir dir;
      for (const char* name : {"HK202601.dat", "HK.ini"}) {
        if (std::filesystem::exists(fixture / name))
          WriteBytes(dir / name, ReadBytes(fixture / name));
      }
      std::vector<std::string> run_args{"--dir", dir.path().string(), "--format", "csv", "--bom"};
      run_args.insert(run_args.end(), args.begin(), args.end());
      run_args.push_back("202601");
      const test::ProgramRun run = test::RunProgram(ReportExe(), run_args);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "\xEF\xBB\xBF" + ReadBytes(fixture / file));
    }
  }
}

}  // namespace
}  // namespace hakarin
