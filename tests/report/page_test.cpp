#include "report/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "report/day_totals.h"

namespace hakarin {
namespace {

// Passed to BuildPage as the year for dates that are compared by month and day. A common year, so
// 02/29 is no date of it.
constexpr int kYear = 2026;
// With unit 15 and both ends truncated, times on a quarter hour pass unchanged, while 01:20 counts
// as 01:15. That is why 01/25 08:00 to 01/26 01:20 is expected as 17:15 and not 17:20.
const Settings kMode1{15, kTruncate, kTruncate, kEveryRecord};
const Settings kMode2{15, kTruncate, kTruncate, kFirstAndLastOfDate};

// A record of January 2026 with its true weekday: Rec("01/25", "08:00", kStart).
LogRecord Rec(const std::string& mmdd, const std::string& hhmm, EventKind kind) {
  // The cuts are by position, so month and day need two digits each: "01/25" gives 1 and 25. A
  // text without a number there makes std::stoi throw.
  const int month = std::stoi(mmdd.substr(0, 2));
  const int day = std::stoi(mmdd.substr(3, 2));
  // The weekday is worked out from the date so that it cannot disagree with it. A case that needs
  // a wrong weekday overwrites the field afterwards.
  return {"2026/" + mmdd, static_cast<std::int16_t>(WeekdayOf(kYear, month, day)), hhmm + ":00",
          kind};
}
LogRecord S(const std::string& mmdd, const std::string& hhmm) {
  return Rec(mmdd, hhmm, kStart);
}
LogRecord E(const std::string& mmdd, const std::string& hhmm) {
  return Rec(mmdd, hhmm, kEnd);
}
// An END recovered after an unclean stop.
LogRecord R(const std::string& mmdd, const std::string& hhmm) {
  return Rec(mmdd, hhmm, kRecoveredEnd);
}

// A loaded log declaring `count` records, with `records` in its first slots.
LoadedLog Log(std::int32_t count, const std::vector<LogRecord>& records) {
  // The declared count and the stored records are set independently, so a case can declare more
  // records than it holds, or fewer.
  LoadedLog log;
  log.recordCount = count;
  for (const auto& r : records)
    log.Append(r);
  // Records count from 1, hence one slot more than the count: a count of 5 needs slots 0 to 5. The
  // sum is made in 64 bits because one case declares the largest int32 value, where count + 1
  // would overflow. The maximum also keeps the slots of records stored past the declared count.
  log.slotCount = std::max<std::int64_t>(std::int64_t{count} + 1, log.FilledSlots());
  return log;
}
// A log that holds exactly its records.
LoadedLog Log(const std::vector<LogRecord>& records) {
  return Log(static_cast<std::int32_t>(records.size()), records);
}

// The ten rows as "c1|c2|c3|c4|c5|c6|c7".
std::vector<std::string> Rows(const ReportPage& page) {
  std::vector<std::string> out;
  for (const auto& row : page.cells) {
    std::string line;
    // The bar goes before each cell but the first, so an empty cell and a cell holding one blank
    // stay distinguishable: "||" against "| |".
    for (int c = 0; c < kPageColumns; ++c)
      line += (c ? "|" : "") + row[c];
    out.push_back(line);
  }
  return out;
}

// Seven cells of one blank each, as an unused row holds them. A cell written with an empty text
// does not match it.
const std::string kBlankRow = " | | | | | | ";

// The expected rows: those given, then blank rows up to ten.
std::vector<std::string> Expect(std::vector<std::string> rows) {
  // Padding to the full page makes the comparison cover the unused rows too: a page that writes a
  // row too many fails. A list already longer than ten is left as it is and cannot match.
  while (rows.size() < kPageRows)
    rows.push_back(kBlankRow);
  return rows;
}

// Days 01/05 (月) to 01/14 (水) of January 2026, i = 0..9.
std::string Day(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "01/%02d", 5 + i);
  return buf;
}
std::string DayKanji(int i) {
  // Copied into a std::string so that PairRow can join it with other text.
  return std::string(WeekdayText(WeekdayOf(kYear, 1, 5 + i)));
}

// n start/end pairs on consecutive days, 08:00 to 17:00.
std::vector<LogRecord> Pairs(int n) {
  // Pair i takes records 2i + 1 and 2i + 2, so ten pairs end at record 20 and the eleventh begins
  // at 21. Dates repeat after ten pairs: pair 10 is on 01/05 again, which in mode 1 still opens a
  // row of its own.
  std::vector<LogRecord> records;
  for (int i = 0; i < n; ++i) {
    records.push_back(S(Day(i % 10), "08:00"));
    records.push_back(E(Day(i % 10), "17:00"));
  }
  return records;
}
// Must stay in step with Pairs: the same i % 10, the same times. Start and end share the date, and
// 08:00 to 17:00 lies on quarter hours, so the elapsed cell is 09:00 in kMode1.
std::string PairRow(int i) {
  const std::string d = Day(i % 10) + "|" + DayKanji(i % 10);
  return d + "|08:00|" + d + "|17:00|09:00";
}

// One call of BuildPage with what it must return. nextIndex is the record at which the following
// page would start, normally one past the last record read when the log is finished.
struct PageCase {
  const char* name;
  LoadedLog log;
  Settings settings;
  std::int32_t startIndex;
  std::vector<std::string> rows;  // the first rows; the rest are blank
  std::int32_t nextIndex;
  bool firstPageUsable;
  bool nextPageUsable;
  // The empty default lets cases without a recovered end leave the field out.
  std::vector<std::size_t> recoveredRows = {};  // rows whose end is a recovered END
};

// Builds the logs that several cases share first, then the table itself. The totals test walks the
// same logs from record 1 and ignores the start index and expected values given here.
std::vector<PageCase> Cases() {
  std::vector<std::string> tenPairs;
  for (int i = 0; i < 10; ++i)
    tenPairs.push_back(PairRow(i));
  // Record 21 is a lone start. It finds the ten rows taken, so the first page stops before it with
  // nextIndex 21 and a usable next page.
  std::vector<LogRecord> tenPairsAndStart = Pairs(10);
  tenPairsAndStart.push_back(S("01/26", "08:00"));
  // An end with no start before it takes a row with blank start cells and no elapsed time. That
  // leaves nine rows for pairs: 1 + 9 * 2 = 19 records are read and the next page starts at 20.
  std::vector<LogRecord> endFirst = {E("01/01", "01:30")};
  std::vector<std::string> endFirstRows = {" | | |01/01|木|01:30| "};
  for (int i = 0; i < 10; ++i) {
    endFirst.push_back(S(Day(i), "08:00"));
    endFirst.push_back(E(Day(i), "17:00"));
    // The tenth pair belongs to the second page and so is not among the expected rows.
    if (i < 9)
      endFirstRows.push_back(PairRow(i));
  }
  // Mode 2: eleven dates 01/15 to 01/25, each with two periods of use.
  std::vector<LogRecord> mode2TwoPerDay;
  std::vector<std::string> mode2TwoPerDayRows;
  // Eleven dates of four records make 44 records. Ten dates fill the page with 40 of them, so
  // 01/25 starts the next page at record 41. Each row runs from the date's first start to its last
  // end, 08:00 to 18:00, and the gap from 12:00 to 13:00 counts in the 10:00.
  for (int day = 15; day <= 25; ++day) {
    const std::string d = "01/" + std::to_string(day);
    for (const auto& r : {S(d, "08:00"), E(d, "12:00"), S(d, "13:00"), E(d, "18:00")}) {
      mode2TwoPerDay.push_back(r);
    }
    if (day < 25) {
      const std::string cell = d + "|" + std::string(WeekdayText(WeekdayOf(kYear, 1, day)));
      mode2TwoPerDayRows.push_back(cell + "|08:00|" + cell + "|18:00|10:00");
    }
  }

  // Weekdays 0 and 9 have no name and leave their cell untouched. In the row of these three
  // records the start weekday stays blank, and the end shows 火 from end3 beside the date and time
  // of end9. The elapsed time is three days and ten hours, 82:00.
  LogRecord badStart = S("01/25", "08:00");
  badStart.weekday = 0;
  LogRecord end3 = E("01/27", "17:00");  // 火
  LogRecord end9 = E("01/28", "18:00");
  end9.weekday = 9;
  LogRecord kind0 = E("01/25", "12:00");
  kind0.kind = 0;
  LogRecord kind7 = E("01/25", "18:00");
  kind7.kind = 7;
  // The cells are cut by position: "2026" ends before the sixth character and gives an empty date,
  // and "8" stays "8". Without a start date only the times count, 17:00 less 8 hours, hence 09:00.
  LogRecord shortTexts = {"2026", 1, "8", kStart};
  // Cut from its sixth character this date shows as "/00". The record must still open a row
  // although its date equals the value the page starts comparing with.
  LogRecord leadDate = {"00/00/00", 1, "09:00:00", kStart};

  // Ten and eleven pairs both give nextIndex 21; the flag for the next page tells whether a record
  // waits there. The first page counts as usable whenever the start index is not 1, even on an
  // empty page. Fresh slots have empty texts and walk as ends: 0 minutes less 08:00 shows as
  // -8:00. With the largest int32 as count, nextIndex stays at that value, since one more would
  // overflow.
  return {
      {"declared count 0", Log({}), kMode1, 1, {}, 1, false, false},
      {"ten pairs fill one page", Log(Pairs(10)), kMode1, 1, tenPairs, 21, false, false},
      {"eleven pairs: first page", Log(Pairs(11)), kMode1, 1, tenPairs, 21, false, true},
      {"eleven pairs: second page", Log(Pairs(11)), kMode1, 21, {PairRow(10)}, 23, true, false},
      {"ten pairs and a start: first page", Log(tenPairsAndStart), kMode1, 1, tenPairs, 21, false,
       true},
      {"ten pairs and a start: second page",
       Log(tenPairsAndStart),
       kMode1,
       21,
       {"01/26|月|08:00| | | | "},
       22,
       true,
       false},
      {"start without end",
       Log({S("01/25", "08:07")}),
       kMode1,
       1,
       {"01/25|日|08:07| | | | "},
       2,
       false,
       false},
      {"two ends after one start: the last wins",
       Log({S("01/25", "08:00"), E("01/25", "12:00"), E("01/26", "01:20")}),
       kMode1,
       1,
       {"01/25|日|08:00|01/26|月|01:20|17:15"},
       4,
       false,
       false},
      {"log begins with an end record", Log(endFirst), kMode1, 1, endFirstRows, 20, false, true},
      {"mode 2: one row per date",
       Log({S("01/25", "08:00"), E("01/25", "12:00"), S("01/25", "13:00"), E("01/25", "18:00")}),
       kMode2,
       1,
       {"01/25|日|08:00|01/25|日|18:00|10:00"},
       5,
       false,
       false},
      {"mode 2: end after midnight stays on its start's row",
       Log({S("01/25", "22:00"), E("01/26", "02:00"), S("01/26", "09:00")}),
       kMode2,
       1,
       {"01/25|日|22:00|01/26|月|02:00|04:00", "01/26|月|09:00| | | | "},
       4,
       false,
       false},
      {"mode 2: a date's run never spreads over two pages", Log(mode2TwoPerDay), kMode2, 1,
       mode2TwoPerDayRows, 41, false, true},
      {"mode 2: the next page starts with the date that did not fit",
       Log(mode2TwoPerDay),
       kMode2,
       41,
       {"01/25|日|08:00|01/25|日|18:00|10:00"},
       45,
       true,
       false},
      {"display mode 7 walks as mode 2",
       Log({S("01/25", "08:00"), E("01/25", "12:00"), S("01/25", "13:00"), E("01/25", "18:00")}),
       Settings{15, 1, 1, 7},
       1,
       {"01/25|日|08:00|01/25|日|18:00|10:00"},
       5,
       false,
       false},
      {"mode 1: a second start of the date opens a row",
       Log({S("01/25", "08:00"), E("01/25", "12:00"), S("01/25", "13:00"), E("01/25", "18:00")}),
       kMode1,
       1,
       {"01/25|日|08:00|01/25|日|12:00|04:00", "01/25|日|13:00|01/25|日|18:00|05:00"},
       5,
       false,
       false},
      {"weekday outside 1 to 7 writes nothing",
       Log({badStart, end3, end9}),
       kMode1,
       1,
       {"01/25| |08:00|01/28|火|18:00|82:00"},
       4,
       false,
       false},
      {"kinds other than 1 and 2 are end records",
       Log({S("01/25", "08:00"), kind0, kind7}),
       kMode1,
       1,
       {"01/25|日|08:00|01/25|日|18:00|10:00"},
       4,
       false,
       false},
      {"rounding settings reach the elapsed time",
       Log({S("01/25", "08:07"), E("01/25", "17:53")}),
       Settings{15, 3, 3, 1},
       1,
       {"01/25|日|08:07|01/25|日|17:53|10:00"},
       3,
       false,
       false},
      {"start index past the count", Log(Pairs(2)), kMode1, 7, {}, 7, true, false},
      {"slot past the count is not read",
       Log(1, {S("01/25", "08:00"), E("01/25", "17:00")}),
       kMode1,
       1,
       {"01/25|日|08:00| | | | "},
       2,
       false,
       false},
      // Damaged logs: nothing fails, and the cells show what the texts hold.
      {"fresh slots past the record lines walk as end records",
       Log(5, {S("01/25", "08:00")}),
       kMode1,
       1,
       {"01/25|日|08:00|| ||-8:00"},
       6,
       false,
       false},
      {"a huge count of fresh slots",
       Log(std::numeric_limits<std::int32_t>::max(), {}),
       kMode1,
       1,
       {" | | || || "},
       std::numeric_limits<std::int32_t>::max(),
       false,
       false},
      {"texts shorter than the cuts",
       Log({shortTexts, E("01/25", "17:00")}),
       kMode1,
       1,
       {"|日|8|01/25|日|17:00|09:00"},
       3,
       false,
       false},
      {"mode 2: a date equal to the page's initial previous date",
       Log({leadDate}),
       kMode2,
       1,
       {"/00|日|09:00| | | | "},
       2,
       false,
       false},
      // Ends recovered after an unclean stop: the row is marked when its last end is one.
      {"a recovered end marks its row",
       Log({S("01/25", "08:00"), R("01/25", "11:35"), S("01/25", "12:00"), E("01/25", "17:00")}),
       kMode1,
       1,
       {"01/25|日|08:00|01/25|日|11:35|03:30", "01/25|日|12:00|01/25|日|17:00|05:00"},
       5,
       false,
       false,
       {0}},
      {"a later end of the row takes the mark away",
       Log({S("01/25", "08:00"), R("01/25", "11:35"), E("01/25", "12:00"), S("01/26", "08:00"),
            E("01/26", "09:00"), R("01/26", "10:00")}),
       kMode1,
       1,
       {"01/25|日|08:00|01/25|日|12:00|04:00", "01/26|月|08:00|01/26|月|10:00|02:00"},
       7,
       false,
       false,
       {1}},
      {"mode 2: only the date's last end counts",
       Log({S("01/25", "08:00"), R("01/25", "12:00"), S("01/25", "13:00"), E("01/25", "18:00"),
            S("01/26", "09:00"), R("01/26", "10:00")}),
       kMode2,
       1,
       {"01/25|日|08:00|01/25|日|18:00|10:00", "01/26|月|09:00|01/26|月|10:00|01:00"},
       7,
       false,
       false,
       {1}},
      {"a recovered end before any start",
       Log({R("01/01", "00:40"), S("01/01", "09:00")}),
       kMode1,
       1,
       {" | | |01/01|木|00:40| ", "01/01|木|09:00| | | | "},
       3,
       false,
       false,
       {0}},
      {"start index 0 reads no slot 0",
       Log({S("01/25", "08:00")}),
       kMode1,
       0,
       {" | | || || ", "01/25|日|08:00| | | | "},
       2,
       true,
       false},
  };
}

TEST(BuildPageTest, Pages) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    const ReportPage page = BuildPage(c.log, c.settings, c.startIndex, kYear);
    EXPECT_EQ(Rows(page), Expect(c.rows));
    EXPECT_EQ(page.nextIndex, c.nextIndex);
    EXPECT_EQ(page.firstPageUsable, c.firstPageUsable);
    EXPECT_EQ(page.nextPageUsable, c.nextPageUsable);
    // The marked rows are gathered in row order and compared as a list, so a mark on a wrong row
    // fails as well as a missing one.
    std::vector<std::size_t> recovered;
    for (std::size_t r = 0; r < kPageRows; ++r) {
      if (page.endRecovered[r])
        recovered.push_back(r);
    }
    EXPECT_EQ(recovered, c.recoveredRows);
  }
}

// Every page of a walk from record 1 (the pages the report shows, one after the other).
std::vector<ReportPage> AllPages(const LoadedLog& log, const Settings& settings) {
  // A page is built before the flag is looked at, so an empty log still gives one page. The loop
  // ends only if nextIndex moves on whenever the next page is usable.
  std::vector<ReportPage> pages;
  std::int32_t index = 1;
  do {
    pages.push_back(BuildPage(log, settings, index, kYear));
    index = pages.back().nextIndex;
  } while (pages.back().nextPageUsable);
  return pages;
}

TEST(DayTotalsTest, DatesAddUpToTheMonthOnEveryWalk) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    DayTotals totals(kYear, 1);
    std::int64_t month = 0;
    std::map<std::string, std::int64_t> byStartCell;
    for (const ReportPage& page : AllPages(c.log, c.settings)) {
      totals.Add(page);
      for (std::size_t r = 0; r < kPageRows; ++r) {
        // A row that ends before it starts counts 0, whatever its cell shows.
        const std::int64_t counted = std::max<std::int64_t>(page.elapsedMinutes[r].value_or(0), 0);
        month += counted;
        if (page.elapsedMinutes[r])
          byStartCell[page.cells[r][kColStartDate]] += counted;
      }
    }
    EXPECT_EQ(totals.totalMinutes(), month);
    std::int64_t sum = 0;
    std::map<std::string, std::int64_t> shown;
    for (const DayTotal& day : totals.days()) {
      sum += day.minutes;
      EXPECT_TRUE(shown.emplace(day.date, day.minutes).second) << "twice: " << day.date;
    }
    EXPECT_EQ(sum, month);
    // Each total is that of the rows that start on its date, as the rows show it.
    for (const auto& [cell, minutes] : byStartCell)
      EXPECT_EQ(shown[cell], minutes) << cell;
  }
}

TEST(DayTotalsTest, EveryDateOfTheMonthInOrderThenCellsThatNameNone) {
  // February of a leap year: 29 dates. A period across midnight counts on its start's
  // date; a start cell of another month, or none, gets a line of its own after the dates.
  LoadedLog log = Log({S("02/28", "22:00"), E("02/29", "01:30"), S("02/29", "09:00"),
                       E("02/29", "10:00"), S("03/01", "08:00"), E("03/01", "09:00")});
  // The 2028 given here makes 02/29 a date, although Rec writes 2026 into the records. From 02/28
  // 22:00 to 02/29 01:30 is then one day on: 90 - 1320 + 1440 = 210 minutes.
  const ReportPage page = BuildPage(log, Settings{1, 1, 1, 1}, 1, 2028);
  DayTotals totals(2028, 2);
  totals.Add(page);
  ASSERT_EQ(totals.daysInMonth(), 29);
  // 29 dates of the month, used or not, and one further line for 03/01. ASSERT, because the
  // indexes below would run past a shorter list.
  ASSERT_EQ(totals.days().size(), 30u);
  EXPECT_EQ(totals.days()[0].date, "02/01");
  EXPECT_EQ(totals.days()[0].weekday, WeekdayOf(2028, 2, 1));
  EXPECT_EQ(totals.days()[27].minutes, 210);  // 02/28 22:00 to 02/29 01:30
  EXPECT_EQ(totals.days()[28].minutes, 60);
  EXPECT_EQ(totals.days()[29].date, "03/01");
  // A line that is no date of this month has weekday 0, which WeekdayText shows as nothing.
  EXPECT_EQ(totals.days()[29].weekday, 0);
  EXPECT_EQ(totals.days()[29].minutes, 60);
  EXPECT_EQ(totals.totalMinutes(), 330);
  // In turn: day 0, a day past the month's end, a one-digit month, a wrong separator, another
  // month, and a blank cell. None of them names a day of February 2028.
  for (const char* cell : {"02/00", "02/30", "2/01", "02-01", "03/01", " "})
    EXPECT_EQ(totals.DayOf(cell), std::nullopt) << cell;
  // DayOf counts from 1, days() from 0: the 29th is days()[28].
  EXPECT_EQ(totals.DayOf("02/29"), 29);

  // A log named after a month that is none (HK202613.dat): no dates, every row after them.
  DayTotals none(2026, 13);
  none.Add(page);
  EXPECT_EQ(none.daysInMonth(), 0);
  // The page has three different start cells, 02/28, 02/29 and 03/01, and each gets its own line.
  // The minutes are kept in full although the month has no dates.
  ASSERT_EQ(none.days().size(), 3u);
  EXPECT_EQ(none.days()[0].date, "02/28");
  EXPECT_EQ(none.totalMinutes(), 330);
}

TEST(DayTotalsTest, OverlapsCountOnceOverTheRowsOfSeveralLogs) {
  // Each case: the rows of two logs (walked on their own, unit 15, truncated) and what the
  // union gives the month and its dates (1-based), beside the plain sum of the rows.
  const struct {
    const char* name;
    std::vector<LogRecord> a;
    std::vector<LogRecord> b;
    std::int64_t total;
    std::map<int, std::int64_t> days;
    std::int64_t sum;
  } cases[] = {
      {"apart",
       {S("01/05", "08:00"), E("01/05", "09:00")},
       {S("01/05", "10:00"), E("01/05", "11:00")},
       120,
       {{5, 120}},
       120},
      {"touching join",
       {S("01/05", "08:00"), E("01/05", "10:00")},
       {S("01/05", "10:00"), E("01/05", "11:00")},
       180,
       {{5, 180}},
       180},
      {"one inside the other",
       {S("01/05", "08:00"), E("01/05", "12:00")},
       {S("01/05", "09:00"), E("01/05", "10:00")},
       240,
       {{5, 240}},
       300},
      {"same start, the longer wins",
       {S("01/05", "08:00"), E("01/05", "09:00")},
       {S("01/05", "08:00"), E("01/05", "09:30")},
       90,
       {{5, 90}},
       150},
      {"a stretch across midnight counts on its first date",
       {S("01/05", "23:00"), E("01/06", "01:00")},
       {S("01/06", "00:30"), E("01/06", "02:00")},
       180,
       {{5, 180}},
       210},
      {"a later row reaches back over two stretches",
       {S("01/05", "08:00"), E("01/05", "09:00"), S("01/05", "10:00"), E("01/05", "11:00")},
       {S("01/05", "07:00"), E("01/05", "10:30")},
       240,
       {{5, 240}},
       330},
      {"two PCs touching at midnight join on the first date",
       {S("01/01", "23:00"), E("01/02", "00:00")},
       {S("01/02", "00:00"), E("01/02", "01:00")},
       120,
       {{1, 120}},
       120},
      // Rows out of start order, as damaged times sorted as text give: the later one first.
      {"an earlier row ending at midnight where a later one added first starts",
       {S("01/02", "00:00"), E("01/02", "01:00")},
       {S("01/01", "23:00"), E("01/02", "00:00")},
       120,
       {{1, 120}},
       120},
      {"an earlier row across midnight over a later one added first",
       {S("01/06", "00:30"), E("01/06", "02:00")},
       {S("01/05", "23:00"), E("01/06", "01:00")},
       180,
       {{5, 180}},
       210},
      {"an end before its start adds nothing",
       {S("01/05", "09:00"), E("01/05", "08:00")},
       {S("01/05", "10:00"), E("01/05", "11:00")},
       60,
       {{5, 60}},
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DayTotals once(kYear, 1);
    once.CountOverlapsOnce(Settings{15, 1, 1, 1});
    DayTotals sum(kYear, 1);
    for (const auto& records : {c.a, c.b}) {
      for (const ReportPage& page : AllPages(Log(records), Settings{15, 1, 1, 1})) {
        once.Add(page);
        sum.Add(page);
      }
    }
    EXPECT_EQ(once.totalMinutes(), c.total);
    EXPECT_EQ(sum.totalMinutes(), c.sum);
    ASSERT_EQ(once.days().size(), 31u);
    for (int day = 1; day <= 31; ++day) {
      const auto it = c.days.find(day);
      EXPECT_EQ(once.days()[static_cast<std::size_t>(day - 1)].minutes,
                it == c.days.end() ? 0 : it->second)
          << day;
    }
  }
}

TEST(BuildPageTest, ElapsedMinutesMatchTheCellsAndKeepWhatTheTextLoses) {
  // 01/01 08:00 to 01/06 09:00 is 121 hours: the cell shows 21:00, the number keeps it all.
  const LoadedLog log = Log({S("01/01", "08:00"), E("01/06", "09:00"), S("01/07", "10:00"),
                             E("01/07", "09:30"), S("01/08", "08:00")});
  const ReportPage page = BuildPage(log, Settings{1, 1, 1, 1}, 1, kYear);
  // The hour text keeps its last two characters, so 121 becomes 21.
  EXPECT_EQ(page.cells[0][kColElapsed], "21:00");
  EXPECT_EQ(page.elapsedMinutes[0], 121 * 60);
  // Half an hour backwards is hour -1 and minute 30 by floor division, hence the text -1:30 for
  // -30 minutes.
  EXPECT_EQ(page.cells[1][kColElapsed], "-1:30");
  EXPECT_EQ(page.elapsedMinutes[1], -30);
  EXPECT_EQ(page.cells[2][kColElapsed], " ");
  // A start without an end has no value, which differs from an elapsed time of 0.
  EXPECT_EQ(page.elapsedMinutes[2], std::nullopt);
  for (int r = 3; r < kPageRows; ++r)
    EXPECT_EQ(page.elapsedMinutes[r], std::nullopt);
}

TEST(BuildPageTest, FullDatesComeFromEachRecordsOwnDate) {
  // The log of January 2026 holding a night from New Year's Eve of 2025 (as a log moved
  // between months may), a date of no calendar, and a row with no end. Each full date is
  // its own record's, never the log's month or the year counted in; in mode 2 those of the
  // first start and the last end of the date.
  const LoadedLog log = Log({{"2025/12/31", 4, "22:00:00", kStart},
                             {"2026/01/01", 5, "01:00:00", kEnd},
                             {"2026/02/30", 2, "08:00:00", kStart},
                             {"2026/01/05", 2, "09:00:00", kEnd},
                             S("01/06", "08:00"),
                             E("01/06", "09:00"),
                             S("01/06", "10:00"),
                             E("01/06", "11:00"),
                             S("01/07", "08:00")});
  const ReportPage every = BuildPage(log, kMode1, 1, 2027);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"2025-12-31", "2026-01-01"}, {"", "2026-01-05"}, {"2026-01-06", "2026-01-06"},
      {"2026-01-06", "2026-01-06"}, {"2026-01-07", ""},
  };
  for (std::size_t r = 0; r < kPageRows; ++r) {
    const auto want = r < expected.size() ? expected[r] : std::pair<std::string, std::string>{};
    EXPECT_EQ(every.startDates[r], want.first) << r;
    EXPECT_EQ(every.endDates[r], want.second) << r;
  }
  const ReportPage firstAndLast = BuildPage(log, kMode2, 1, 2027);
  EXPECT_EQ(firstAndLast.startDates[2], "2026-01-06");
  EXPECT_EQ(firstAndLast.cells[2][kColEndTime], "11:00");
  EXPECT_EQ(firstAndLast.endDates[2], "2026-01-06");
  for (const char* bad : {"2026/1/05", "2026-01-05", "2026/01/32", "2025/02/29", "", " "})
    EXPECT_EQ(IsoDate(bad), "") << bad;
  EXPECT_EQ(IsoDate("2028/02/29"), "2028-02-29");

  // A start cell that names no date of the month counts on a line of its own, with its
  // record's full date; the dates of the month have the month's.
  DayTotals totals(2026, 1);
  totals.Add(every);
  EXPECT_EQ(totals.days()[0].isoDate, "2026-01-01");
  EXPECT_EQ(totals.days()[30].isoDate, "2026-01-31");
  ASSERT_EQ(totals.days().size(), 33u);
  EXPECT_EQ(totals.days()[31].date, "12/31");
  EXPECT_EQ(totals.days()[31].isoDate, "2025-12-31");
  EXPECT_EQ(totals.days()[32].date, "02/30");
  EXPECT_EQ(totals.days()[32].isoDate, "");
}

TEST(BuildPageTest, WalkingPagesTakesEveryRecordOnce) {
  // Mode 1 with an end record first and 25 pairs: pages begin where the one before ended,
  // and together hold every start record exactly once.
  std::vector<LogRecord> records = {E("01/01", "01:00")};
  for (int i = 0; i < 25; ++i) {
    records.push_back(S(Day(i % 10), "08:00"));
    records.push_back(E(Day(i % 10), "17:00"));
  }
  const LoadedLog log = Log(records);
  std::int32_t index = 1;
  int starts = 0;
  int pages = 0;
  // pages goes up after the body, so inside it is the number of pages before this one, and the
  // first page is expected to have no way back to a first page.
  for (bool more = true; more; ++pages) {
    const ReportPage page = BuildPage(log, kMode1, index, kYear);
    // The row of the leading end has a blank start time and is not counted.
    for (const auto& row : page.cells)
      starts += row[kColStartTime] != kBlankCell ? 1 : 0;
    EXPECT_EQ(page.firstPageUsable, pages > 0);
    more = page.nextPageUsable;
    index = page.nextIndex;
  }
  EXPECT_EQ(starts, 25);
  // The 51 records split as 1 + 18, then 20, then 12, so the pages start at 1, 20 and 40 and hold
  // 9, 10 and 6 starts. The last nextIndex is 52, one past the end.
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(index, 52);
}

TEST(WeekdayTextTest, OneKanjiPerWeekday) {
  const char* names[] = {"日", "月", "火", "水", "木", "金", "土"};
  for (int w = 1; w <= 7; ++w)
    EXPECT_EQ(WeekdayText(w), names[w - 1]);
  // Out of range gives an empty text on both sides, negative values included; damaged records can
  // carry such weekdays.
  EXPECT_EQ(WeekdayText(0), "");
  EXPECT_EQ(WeekdayText(8), "");
  EXPECT_EQ(WeekdayText(-1), "");
}

}  // namespace
}  // namespace hakarin
