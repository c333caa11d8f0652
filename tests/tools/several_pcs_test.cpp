// hakarin-report over the directories of several PCs: the rows of each PC walked on its
// own, listed together by their start with their PC, and totals that count time used on
// two PCs at once once, in every format; with one directory, today's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/report_process.h"
#include "tools/report_cli.h"

namespace hakarin {
namespace {

using nlohmann::json;
using test::ParseJson;
using test::ProgramRun;
using test::RecordLine;
using test::ReportExe;
using test::RunReport;
using test::TempDir;
using test::WriteBytes;
using Args = std::vector<std::string>;

// A row of the CSV from the cells the window shows: its dates in full, of January 2026.
std::string CsvRow(const std::string& cells) {
  std::string row;
  std::size_t field = 0;
  for (std::size_t at = 0; at <= cells.size(); ++field) {
    const std::size_t comma = std::min(cells.find(',', at), cells.size());
    const std::string cell = cells.substr(at, comma - at);
    row += (field ? "," : "") + ((field == 0 || field == 3) && cell.size() == 5 && cell[2] == '/'
                                     ? "2026-" + cell.substr(0, 2) + "-" + cell.substr(3)
                                     : cell);
    at = comma + 1;
  }
  return row;
}

struct Pc {
  const char* name;
  std::vector<std::string> records;  // none: the PC has no log of the month
  const char* settings = nullptr;    // HK.ini, if any
};

struct MonthCase {
  const char* title;
  std::vector<Pc> pcs;
  // The rows as the CSV gives them, the last two columns end_recovered and pc.
  std::vector<std::string> rows;
  std::int64_t totalMinutes;              // time used on any PC, overlaps once
  std::map<std::string, int> dayMinutes;  // the dates that have time, the rest have none
};

const MonthCase kCases[] = {
    {"two PCs used at the same time count the overlap once",
     {{"desk", {RecordLine(5, "08:07", 1), RecordLine(5, "12:00", 2)}},
      {"laptop", {RecordLine(5, "11:00", 1), RecordLine(5, "13:10", 2)}}},
     {"01/05,月,08:07,01/05,月,12:00,04:00,0,desk", "01/05,月,11:00,01/05,月,13:10,02:00,0,laptop"},
     300,  // 08:00-13:00 after rounding to 15 minutes; the rows add up to 360
     {{"01/05", 300}}},
    {"disjoint periods and one across midnight",
     {{"desk",
       {RecordLine(6, "22:00", 1), RecordLine(7, "01:30", 2), RecordLine(8, "09:00", 1),
        RecordLine(8, "10:00", 2)}},
      {"laptop", {RecordLine(7, "09:00", 1), RecordLine(7, "10:00", 2)}}},
     {"01/06,火,22:00,01/07,水,01:30,03:30,0,desk", "01/07,水,09:00,01/07,水,10:00,01:00,0,laptop",
      "01/08,木,09:00,01/08,木,10:00,01:00,0,desk"},
     330,
     {{"01/06", 210}, {"01/07", 60}, {"01/08", 60}}},
    {"a stretch across midnight made of two PCs counts on the date it starts",
     {{"desk", {RecordLine(6, "22:00", 1), RecordLine(7, "02:00", 2)}},
      {"laptop", {RecordLine(7, "01:00", 1), RecordLine(7, "03:00", 2)}}},
     {"01/06,火,22:00,01/07,水,02:00,04:00,0,desk", "01/07,水,01:00,01/07,水,03:00,02:00,0,laptop"},
     300,
     {{"01/06", 300}}},
    {"a START without END on one PC and a recovered END on the other",
     {{"desk", {RecordLine(9, "08:00", 1), RecordLine(9, "11:05", 3)}},
      {"laptop", {RecordLine(9, "10:00", 1)}}},
     {"01/09,金,08:00,01/09,金,11:05,03:00,1,desk", "01/09,金,10:00,,,,,0,laptop"},
     180,
     {{"01/09", 180}}},
    {"the settings are the first directory's",
     {{"desk", {RecordLine(12, "08:10", 1), RecordLine(12, "09:50", 2)}, "30,2,3,1\r\n"},
      {"laptop", {RecordLine(12, "09:20", 1), RecordLine(12, "10:40", 2)}, "1,1,1,1\r\n"}},
     // Unit 30, the start rounded up, the end to the nearer: 08:30-10:00 and 09:30-10:30.
     {"01/12,月,08:10,01/12,月,09:50,01:30,0,desk", "01/12,月,09:20,01/12,月,10:40,01:00,0,laptop"},
     120,
     {{"01/12", 120}}},
    {"three PCs: one inside another, one overlapping, equal starts in the order given",
     {{"desk", {RecordLine(13, "09:00", 1), RecordLine(13, "12:00", 2)}},
      {"laptop",
       {RecordLine(13, "10:00", 1), RecordLine(13, "11:00", 2), RecordLine(14, "09:00", 1),
        RecordLine(14, "09:30", 2)}},
      {"tablet",
       {RecordLine(13, "11:30", 1), RecordLine(13, "14:00", 2), RecordLine(14, "09:00", 1),
        RecordLine(14, "10:00", 2)}}},
     {"01/13,火,09:00,01/13,火,12:00,03:00,0,desk", "01/13,火,10:00,01/13,火,11:00,01:00,0,laptop",
      "01/13,火,11:30,01/13,火,14:00,02:30,0,tablet",
      "01/14,水,09:00,01/14,水,09:30,00:30,0,laptop",
      "01/14,水,09:00,01/14,水,10:00,01:00,0,tablet"},
     360,
     {{"01/13", 300}, {"01/14", 60}}},
    {"a PC without the month's log adds no row",
     {{"desk", {RecordLine(15, "08:00", 1), RecordLine(15, "09:00", 2)}},
      {"laptop", {}},
      {"tablet", {RecordLine(15, "08:30", 1), RecordLine(15, "08:45", 2)}}},
     {"01/15,木,08:00,01/15,木,09:00,01:00,0,desk", "01/15,木,08:30,01/15,木,08:45,00:15,0,tablet"},
     60,
     {{"01/15", 60}}},
};

std::string TotalText(std::int64_t minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

class SeveralPcsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(ReportExe().empty()) << "HAKARIN_REPORT_EXE not set"; }

  // The directories of the case under the fixture's directory; --dir for each.
  Args Lay(const MonthCase& c) {
    Args dirs;
    for (const Pc& pc : c.pcs) {
      const std::filesystem::path dir = root_ / pc.name;
      std::filesystem::create_directories(dir);
      if (!pc.records.empty()) {
        std::string log = std::to_string(pc.records.size()) + "\r\n";
        for (const std::string& r : pc.records)
          log += r;
        WriteBytes(dir / "HK202601.dat", log);
      }
      if (pc.settings)
        WriteBytes(dir / "HK.ini", pc.settings);
      dirs.insert(dirs.end(), {"--dir", dir.string()});
    }
    return dirs;
  }

  ProgramRun Run(const Args& dirs, Args args) {
    args.insert(args.begin(), dirs.begin(), dirs.end());
    args.push_back("202601");
    return RunReport(args);
  }

  std::filesystem::path root_;
};

TEST_F(SeveralPcsTest, RowsPcsAndUnionTotalsInEveryFormat) {
  for (const MonthCase& c : kCases) {
    SCOPED_TRACE(c.title);
    TempDir root;
    root_ = root.path();
    const Args dirs = Lay(c);
    const std::string listBefore = test::ListDir(root.path() / c.pcs[0].name);

    // CSV: the rows in order, each with its PC.
    const ProgramRun csv = Run(dirs, {"--all", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    std::string expectedCsv =
        "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed,"
        "end_recovered,pc\r\n";
    for (const std::string& row : c.rows)
      expectedCsv += CsvRow(row) + "\r\n";
    EXPECT_EQ(csv.out, expectedCsv);
    EXPECT_EQ(csv.err, "");

    // JSON: the same rows as cells, the PCs beside them, the union total.
    const ProgramRun js = Run(dirs, {"--all", "--format", "json"});
    ASSERT_EQ(js.exitCode, 0) << js.err;
    const json root_json = ParseJson(js.out);
    json names = json::array();
    for (const Pc& pc : c.pcs)
      names.push_back(pc.name);
    EXPECT_EQ(root_json["pcs"], names);
    EXPECT_EQ(root_json["totalMinutes"], c.totalMinutes);
    std::vector<std::string> jsonRows;
    for (const json& page : root_json["pages"]) {
      ASSERT_EQ(page["pc"].size(), page["rows"].size());
      for (std::size_t r = 0; r < page["rows"].size(); ++r) {
        const json& cells = page["rows"][r];
        if (page["pc"][r].is_null()) {
          EXPECT_EQ(cells, json::array({" ", " ", " ", " ", " ", " ", " "}));
          continue;
        }
        std::string line;
        for (const json& cell : cells)
          line +=
              (line.empty() ? "" : ",") + (cell == " " ? std::string() : cell.get<std::string>());
        line += page["endRecovered"][r].get<bool>() ? ",1," : ",0,";
        jsonRows.push_back(line + page["pc"][r].get<std::string>());
      }
    }
    EXPECT_EQ(jsonRows, c.rows);

    // Text: every row ends with its PC; the total is the union.
    const ProgramRun text = Run(dirs, {"--all"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("経過時間    PC\n"), std::string::npos) << text.out;
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; at < text.out.size(); at = next + 1) {
      next = text.out.find('\n', at);
      lines.push_back(text.out.substr(at, next - at));
    }
    for (const std::string& row : c.rows) {
      // The start date and time, the PC after the elapsed time, and the mark of a
      // recovered end after that.
      const std::string pc = row.substr(row.rfind(',') + 1);
      const bool recovered = row.find(",1," + pc) != std::string::npos;
      const std::string start = row.substr(0, 5);
      const std::string time = row.substr(row.find(',', 6) + 1, 5);
      const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        const std::size_t at = l.find("  " + pc);
        return l.starts_with(start) && l.find(time) != std::string::npos &&
               at != std::string::npos && (recovered ? l.ends_with("  ※") : l.ends_with(pc));
      });
      EXPECT_NE(found, lines.end()) << row << "\n" << text.out;
    }
    EXPECT_TRUE(text.out.ends_with("\n合計 " + TotalText(c.totalMinutes) + "\n")) << text.out;

    // The totals of the dates: union per date, in text, CSV and JSON alike.
    const ProgramRun days = Run(dirs, {"--days", "--format", "json"});
    ASSERT_EQ(days.exitCode, 0) << days.err;
    const json daysJson = ParseJson(days.out);
    EXPECT_EQ(daysJson["totalMinutes"], c.totalMinutes);
    EXPECT_EQ(daysJson["days"].size(), 31u);
    for (const json& day : daysJson["days"]) {
      const auto it = c.dayMinutes.find(day["date"].get<std::string>());
      EXPECT_EQ(day["minutes"], it == c.dayMinutes.end() ? 0 : it->second) << day.dump();
    }
    const ProgramRun daysCsv = Run(dirs, {"--days", "--format", "csv"});
    const ProgramRun daysText = Run(dirs, {"--days"});
    for (const auto& [date, minutes] : c.dayMinutes) {
      EXPECT_NE(
          daysCsv.out.find("2026-" + date.substr(0, 2) + "-" + date.substr(3) + "," +
                           std::string(daysJson["days"][std::stoi(date.substr(3)) - 1]["weekday"]) +
                           "," + std::to_string(minutes) + "," + TotalText(minutes) + "\r\n"),
          std::string::npos)
          << date << "\n"
          << daysCsv.out;
      EXPECT_NE(daysText.out.find(date), std::string::npos);
    }
    EXPECT_TRUE(daysText.out.ends_with("\n合計 " + TotalText(c.totalMinutes) + "\n"))
        << daysText.out;

    // The picture: each PC's periods in groups of its own class, coloured by the style
    // sheet, a legend that names the PCs, and the union as the month's total.
    const ProgramRun svg = Run(dirs, {"--format", "svg"});
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    for (std::size_t i = 0; i < c.pcs.size(); ++i) {
      const std::string pc = "pc-" + std::to_string(i);
      std::size_t periods = 0;
      for (const std::string& row : c.rows) {
        const bool ended = row.find(",,,,,") == std::string::npos;
        periods += ended && row.ends_with("," + std::string(c.pcs[i].name));
      }
      std::size_t groups = 0;
      for (std::size_t at = 0;
           (at = svg.out.find(" " + pc + "\">\n<title>", at)) != std::string::npos; ++at)
        ++groups;
      EXPECT_EQ(groups, periods) << pc;
      EXPECT_NE(svg.out.find("." + pc + " rect,.legend-period." + pc + "{fill:#"),
                std::string::npos);
      EXPECT_NE(svg.out.find("<rect class=\"legend-period " + pc + "\""), std::string::npos);
      // A row with a start and no end is a mark in the PC's colour.
      std::size_t open = 0;
      for (const std::string& row : c.rows)
        open += row.find(",,,,,") != std::string::npos &&
                row.ends_with("," + std::string(c.pcs[i].name));
      EXPECT_EQ(svg.out.find("<circle class=\"open-start " + pc + "\"") != std::string::npos,
                open > 0)
          << pc;
      EXPECT_NE(svg.out.find(">" + std::string(c.pcs[i].name) + "</text>"), std::string::npos);
    }
    EXPECT_NE(svg.out.find(">合計 " + TotalText(c.totalMinutes) + "</text>"), std::string::npos);

    // Nothing was written into any directory read.
    EXPECT_EQ(test::ListDir(root.path() / c.pcs[0].name), listBefore);
  }
}

TEST_F(SeveralPcsTest, PagesHoldTenRowsOfAllPcs) {
  TempDir root;
  root_ = root.path();
  // Seven days on each of two PCs: fourteen rows, two pages.
  MonthCase c{"", {{"desk", {}}, {"laptop", {}}}, {}, 0, {}};
  for (int day = 1; day <= 7; ++day) {
    c.pcs[0].records.push_back(RecordLine(day, "08:00", 1));
    c.pcs[0].records.push_back(RecordLine(day, "12:00", 2));
    c.pcs[1].records.push_back(RecordLine(day, "13:00", 1));
    c.pcs[1].records.push_back(RecordLine(day, "14:00", 2));
  }
  const Args dirs = Lay(c);
  const json all = ParseJson(Run(dirs, {"--all", "--format", "json"}).out);
  ASSERT_EQ(all["pages"].size(), 2u);
  EXPECT_EQ(all["pages"][0]["nextIndex"], 11);
  EXPECT_EQ(all["pages"][0]["nextPageUsable"], true);
  EXPECT_EQ(all["pages"][1]["startIndex"], 11);
  EXPECT_EQ(all["pages"][1]["firstPageUsable"], true);
  EXPECT_EQ(all["pages"][1]["nextPageUsable"], false);
  EXPECT_EQ(all["pages"][1]["pc"][3], "laptop");
  EXPECT_TRUE(all["pages"][1]["pc"][4].is_null());
  EXPECT_EQ(all["totalMinutes"], 7 * 5 * 60);
  // --page 2 is that page; a page past the end is blank.
  const json second = ParseJson(Run(dirs, {"--page", "2", "--format", "json"}).out);
  EXPECT_EQ(second["pages"][0]["rows"], all["pages"][1]["rows"]);
  const json past = ParseJson(Run(dirs, {"--page", "5", "--format", "json"}).out);
  EXPECT_EQ(past["pages"][0]["page"], 5);
  EXPECT_TRUE(past["pages"][0]["pc"][0].is_null());
  EXPECT_EQ(past["totalMinutes"], 0);
}

TEST_F(SeveralPcsTest, NamesDirsAndMessages) {
  TempDir root;
  const std::string log = "2\r\n" + RecordLine(5, "08:00", 1) + RecordLine(5, "09:00", 2);
  // Two installs of the package, both named hakarin; a third one named by the user.
  for (const char* dir : {"a/hakarin", "b/hakarin", "c/hakarin"}) {
    std::filesystem::create_directories(root / dir);
    WriteBytes(root / dir / "HK202601.dat", log);
  }
  const ProgramRun named =
      RunReport({"--dir", (root / "a/hakarin").string(), "--dir", (root / "b/hakarin/").string(),
                 "--dir", "ノート=" + (root / "c/hakarin").string(), "--format", "json", "202601"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(ParseJson(named.out)["pcs"], json::array({"a/hakarin", "b/hakarin", "ノート"}));
  EXPECT_EQ(ParseJson(named.out)["totalMinutes"], 60);

  // --dirs: every subdirectory with logs, by name, but not the sync engine's own folders.
  const std::filesystem::path parent = root / "Sync";
  for (const char* dir : {"laptop", "desk", ".stversions", ".stfolder", "empty"})
    std::filesystem::create_directories(parent / dir);
  for (const char* dir : {"laptop", "desk", ".stversions", ".stfolder"})
    WriteBytes(parent / dir / "HK202601.dat", log);
  WriteBytes(parent / "empty" / "notes.txt", "x");
  const ProgramRun dirs = RunReport({"--dir", "mine=" + (root / "a/hakarin").string(), "--dirs",
                                     parent.string(), "--format", "json", "202601"});
  ASSERT_EQ(dirs.exitCode, 0) << dirs.err;
  EXPECT_EQ(ParseJson(dirs.out)["pcs"], json::array({"mine", "desk", "laptop"}));

  // With one directory, by any of the three ways, the output is today's: no PC anywhere.
  const ProgramRun one = RunReport({"--dir", (parent / "desk").string(), "--all", "202601"});
  ASSERT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out.find("PC"), std::string::npos);
  EXPECT_EQ(RunReport({"--dir", "desk=" + (parent / "desk").string(), "--all", "202601"}).out,
            one.out);
  const std::filesystem::path single = root / "single";
  std::filesystem::create_directories(single / "desk");
  WriteBytes(single / "desk" / "HK202601.dat", log);
  EXPECT_EQ(RunReport({"--dirs", single.string(), "--all", "202601"}).out, one.out);

  // What cannot be: a name twice, --dirs with nothing in it, no PC with the month.
  const ProgramRun twice = RunReport({"--dir", "x=" + (parent / "desk").string(), "--dir",
                                      "x=" + (parent / "laptop").string(), "202601"});
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_NE(twice.err.find("PC の名前が重なっています: x"), std::string::npos) << twice.err;
  const ProgramRun nothing = RunReport({"--dirs", (parent / "empty").string(), "202601"});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_NE(nothing.err.find("ログ (HKyyyymm.dat) のあるディレクトリがありません"),
            std::string::npos)
      << nothing.err;
  const ProgramRun noMonth = RunReport(
      {"--dir", (parent / "desk").string(), "--dir", (parent / "laptop").string(), "202602"});
  EXPECT_EQ(noMonth.exitCode, 1);
  EXPECT_EQ(noMonth.err, "該当データがありません。\n");
  // An unreadable log of one PC is not left out in silence.
  std::filesystem::create_directory(parent / "laptop" / "HK202603.dat");
  WriteBytes(parent / "desk" / "HK202603.dat", log);
  const ProgramRun unreadable = RunReport(
      {"--dir", (parent / "desk").string(), "--dir", (parent / "laptop").string(), "202603"});
  EXPECT_EQ(unreadable.exitCode, 3);
  EXPECT_NE(unreadable.err.find("HK202603.dat を読み込めません"), std::string::npos)
      << unreadable.err;
}

// The names and paths of --dir's arguments, in-process: NAME=PATH only where NAME is not
// empty and holds no separator, and a last component named hakarin, or named twice, with
// the one before it. The paths need not exist.
TEST(PcDirectoryNames, FromTheArgumentsOfDir) {
  struct Case {
    Args dirs;
    std::vector<std::string> names;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{"desk=x/y"}, {"desk"}, {"x/y"}},
      {{"=X"}, {"=X"}, {"=X"}},  // no name before the "=": a directory of that name
      {{"desk="}, {"desk="}, {"desk="}},
      {{"./a=b"}, {"a=b"}, {"./a=b"}},  // the help's way to give a path with "=" in it
      {{"x/a=b"}, {"a=b"}, {"x/a=b"}},
      {{"x/pc1/hakarin"}, {"pc1/hakarin"}, {"x/pc1/hakarin"}},
      {{"x/pc1/hakarin/"}, {"pc1/hakarin"}, {"x/pc1/hakarin/"}},
      {{"hakarin"}, {"hakarin"}, {"hakarin"}},
      {{"a/desk", "b/desk", "c/laptop"},
       {"a/desk", "b/desk", "laptop"},
       {"a/desk", "b/desk", "c/laptop"}},
      {{"n=a/desk", "b/desk"}, {"n", "desk"}, {"a/desk", "b/desk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirs.front());
    report_tool::Request request;
    request.dirs = c.dirs;
    std::vector<report_tool::PcDirectory> pcs;
    std::ostringstream err;
    ASSERT_EQ(report_tool::ListPcDirectories(request, pcs, err), report_tool::kExitOk) << err.str();
    EXPECT_EQ(err.str(), "");
    std::vector<std::string> names;
    std::vector<std::filesystem::path> paths;
    for (const report_tool::PcDirectory& pc : pcs) {
      names.push_back(pc.name);
      paths.push_back(pc.path);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(paths, std::vector<std::filesystem::path>(c.paths.begin(), c.paths.end()));
  }
}

// The same directory reached twice, by a link or from --dirs over a parent that holds a
// link to it, is read once under its first name: each row once, and stderr says so.
TEST_F(SeveralPcsTest, TheSameDirectoryTwiceIsReadOnce) {
  TempDir root;
  const std::string log = "2\r\n" + RecordLine(5, "08:00", 1) + RecordLine(5, "09:00", 2);
  const std::filesystem::path sync = root / "Sync";
  for (const char* dir : {"desk", "laptop"}) {
    std::filesystem::create_directories(sync / dir);
    WriteBytes(sync / dir / "HK202601.dat", "2\r\n" +
                                                RecordLine(dir[0] == 'd' ? 5 : 6, "08:00", 1) +
                                                RecordLine(dir[0] == 'd' ? 5 : 6, "09:00", 2));
  }
  std::error_code ec;
  std::filesystem::create_directory_symlink("desk", sync / "desk-link", ec);
  if (ec)
    GTEST_SKIP() << "no link to a directory can be made here: " << ec.message();
  std::filesystem::create_directory_symlink(sync / "laptop", root / "laptop-link");
  struct Case {
    const char* title;
    Args dirs;
    std::vector<std::string> pcs;  // as the JSON lists them; none: one directory's output
    std::string told;              // the path read a second time
  };
  const Case cases[] = {
      {"a link to the one directory given",
       {"--dir", (sync / "desk").string(), "--dir", (sync / "desk-link").string()},
       {},
       (sync / "desk-link").string() + " は " + (sync / "desk").string()},
      {"the directory by a link and by its own name among others",
       {"--dir", "ノート=" + (root / "laptop-link").string(), "--dir", (sync / "desk").string(),
        "--dir", (sync / "laptop" / ".").string()},
       {"ノート", "desk"},
       (sync / "laptop" / ".").string() + " は " + (root / "laptop-link").string()},
      {"--dirs over a parent that holds a link to one of its PCs",
       {"--dirs", sync.string()},
       {"desk", "laptop"},
       (sync / "desk-link").string() + " は " + (sync / "desk").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Args args = c.dirs;
    args.insert(args.end(), {"--all", "--format", "json", "202601"});
    const ProgramRun run = RunReport(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.told + " と同じディレクトリです。一度だけ、PC "), std::string::npos)
        << run.err;
    const json doc = ParseJson(run.out);
    if (c.pcs.empty()) {
      EXPECT_FALSE(doc.contains("pcs")) << run.out;
      EXPECT_EQ(doc["totalMinutes"], 60);
    } else {
      EXPECT_EQ(doc["pcs"], json(c.pcs));
      EXPECT_EQ(doc["totalMinutes"], 120);
    }
  }
}

}  // namespace
}  // namespace hakarin
