// hakarin-report on the months kept in report_fixtures/: every output must equal the one
// kept beside its fixture. Text and CSV are compared byte for byte, JSON as JSON values
// (its whitespace and key order are the library's). The outputs are made in this process,
// through the program's own steps (ParseArguments, ListPcDirectories, RunReport) into
// string streams; a few runs of the real program check that it writes the same bytes to
// its standard output, with the same exit status.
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
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/main_module.h"
#include "platform/os.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/report_process.h"
#include "tools/report_cli.h"

namespace hakarin {
namespace {

using test::ReadBytes;
using test::ReportExe;
using test::TempDir;
using test::WriteBytes;

std::filesystem::path FixturesDir() {
  const char* source = std::getenv("HAKARIN_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "tools" / "report_fixtures";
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

// hakarin-report's steps for `args`, with the program's clock and file system, in this
// process.
test::ProgramRun RunInProcess(const std::vector<std::string>& args) {
  using namespace report_tool;
  test::ProgramRun run;
  std::ostringstream out;
  std::ostringstream err;
  const ParsedArguments parsed = ParseArguments(args, "");
  run.exitCode = [&] {
    if (!parsed.error.empty()) {
      err << parsed.error;
      return kExitBadArguments;
    }
    std::vector<PcDirectory> pcs;
    if (const int status = ListPcDirectories(parsed.request, pcs, err); status != kExitOk)
      return status;
    platform::SystemClock clock;
    platform::OsFileSystem fs;
    const int year = clock.Now().year;
    if (pcs.size() > 1)
      return RunSeveralReport(pcs, clock, fs, parsed.request, year, out, err);
    MainModule module(pcs.front().path, clock, fs);
    return RunReport(module, parsed.request, year, out, err);
  }();
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A copy of the fixture's files in a directory of its own: the report creates HK.ini when
// it is missing.
void CopyFixture(const std::filesystem::path& fixture, const TempDir& dir) {
  for (const char* name : {"HK202601.dat", "HK.ini"}) {
    if (std::filesystem::exists(fixture / name))
      WriteBytes(dir / name, ReadBytes(fixture / name));
  }
}

std::vector<std::string> ReportArgs(const TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all{"--dir", dir.path().string()};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back("202601");
  return all;
}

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
  const bool write = std::getenv("HAKARIN_WRITE_EXPECTED") != nullptr;
  const std::vector<std::filesystem::path> fixtures = Fixtures();
  ASSERT_FALSE(fixtures.empty()) << FixturesDir().string();
  for (const std::filesystem::path& fixture : fixtures) {
    for (const auto& output : kOutputs) {
      SCOPED_TRACE(fixture.filename().string() + "/" + output.file);
      const TempDir dir;
      CopyFixture(fixture, dir);
      const test::ProgramRun run = RunInProcess(ReportArgs(dir, output.args));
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
  for (const std::filesystem::path& fixture : Fixtures()) {
    for (const auto& [file, args] : {std::pair{"all.csv", std::vector<std::string>{"--all"}},
                                     std::pair{"days.csv", std::vector<std::string>{"--days"}}}) {
      SCOPED_TRACE(fixture.filename().string() + "/" + file);
      const TempDir dir;
      CopyFixture(fixture, dir);
      std::vector<std::string> run_args{"--format", "csv", "--bom"};
      run_args.insert(run_args.end(), args.begin(), args.end());
      const test::ProgramRun run = RunInProcess(ReportArgs(dir, run_args));
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, "\xEF\xBB\xBF" + ReadBytes(fixture / file));
    }
  }
}

// The program itself writes to its standard output exactly what its steps write in this
// process, every format of a month whose cells hold text outside ASCII and recovered ends
// included (on Windows: the bytes as they are, no CR before LF), and ends with the same
// status; also where there is no log for the month.
TEST(ReportGolden, TheProgramWritesWhatItsStepsWrite) {
  ASSERT_FALSE(ReportExe().empty()) << "HAKARIN_REPORT_EXE not set";
  for (const char* name : {"bytes_outside_ascii", "sleep_and_recovered"}) {
    const std::filesystem::path fixture = FixturesDir() / name;
    ASSERT_TRUE(std::filesystem::is_directory(fixture)) << fixture.string();
    std::vector<std::vector<std::string>> runs;
    for (const auto& output : kOutputs)
      runs.push_back(output.args);
    runs.push_back({"--all", "--format", "csv", "--bom"});
    for (const std::vector<std::string>& args : runs) {
      std::string shown = name;
      for (const std::string& a : args)
        shown += " " + a;
      SCOPED_TRACE(shown);
      const TempDir dir;
      CopyFixture(fixture, dir);
      const test::ProgramRun expected = RunInProcess(ReportArgs(dir, args));
      const test::ProgramRun run = test::RunProgram(ReportExe(), ReportArgs(dir, args));
      EXPECT_EQ(run.exitCode, expected.exitCode);
      EXPECT_EQ(run.out, expected.out);
      EXPECT_EQ(run.err, expected.err);
    }
  }
  const TempDir empty;
  const test::ProgramRun expected = RunInProcess(ReportArgs(empty, {}));
  ASSERT_EQ(expected.exitCode, report_tool::kExitNoData);
  const test::ProgramRun run = test::RunProgram(ReportExe(), ReportArgs(empty, {}));
  EXPECT_EQ(run.exitCode, expected.exitCode);
  EXPECT_EQ(run.out, expected.out);
  EXPECT_EQ(run.err, expected.err);
}

}  // namespace
}  // namespace hakarin
