// The rows of several PCs listed together: their order by start (equal starts keep the
// order of the PCs and of each walk, a row with only an END goes by its end) and their
// pages of ten, on rows made here.
#include "report/several_pcs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hakarin {
namespace {

const char* const kB = " ";  // a blank cell

// A row of PC `pc` named by `tag` (in its elapsed cell).
PcRow Row(std::int32_t pc, const char* startDate, const char* startTime, const char* endDate,
          const char* endTime, std::string tag) {
  PcRow row;
  row.cells = {startDate, kB, startTime, endDate, kB, endTime, std::move(tag)};
  row.pc = pc;
  return row;
}

std::vector<std::string> Tags(const std::vector<PcRow>& rows) {
  std::vector<std::string> tags;
  for (const PcRow& r : rows)
    tags.push_back(r.cells[kColElapsed]);
  return tags;
}

TEST(OrderByStartTest, ByDateThenTimeAnEndAloneByItsEnd) {
  const struct {
    const char* name;
    std::vector<PcRow> rows;
    std::vector<std::string> order;
  } cases[] = {
      {"two PCs' rows merged",
       {Row(0, "01/05", "08:00", "01/05", "09:00", "a"),
        Row(0, "01/06", "08:00", "01/06", "09:00", "b"),
        Row(1, "01/05", "10:00", "01/05", "11:00", "c"),
        Row(1, "01/04", "23:00", "01/05", "01:00", "d")},
       {"d", "a", "c", "b"}},
      {"an END alone goes by its end, not its blank start",
       {Row(0, "01/05", "10:00", "01/05", "11:00", "a"),
        Row(1, kB, kB, "01/05", "09:00", "end alone"),
        Row(1, "01/05", "08:00", kB, kB, "start alone")},
       {"start alone", "end alone", "a"}},
      {"an END alone at a start's time comes after it when its PC does",
       {Row(0, "01/05", "09:00", "01/05", "10:00", "a"), Row(1, kB, kB, "01/05", "09:00", "b")},
       {"a", "b"}},
      {"a start with its date alone still goes by its start",
       {Row(0, "01/05", "09:00", "01/05", "10:00", "a"),
        Row(1, "01/04", kB, "01/06", "08:00", "b")},
       {"b", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PcRow> rows = c.rows;
    OrderByStart(rows);
    EXPECT_EQ(Tags(rows), c.order);
  }
}

TEST(OrderByStartTest, ManyEqualStartsKeepThePcsOrder) {
  // More rows than a sort sorts by insertion alone: three PCs of eight rows each, every
  // other row at one start.
  std::vector<PcRow> rows;
  std::vector<std::string> at8;
  std::vector<std::string> at9;
  for (std::int32_t pc = 0; pc < 3; ++pc) {
    for (int i = 0; i < 8; ++i) {
      const std::string tag = std::to_string(pc) + "-" + std::to_string(i);
      const bool early = i % 2 == 0;
      rows.push_back(Row(pc, "01/05", early ? "08:00" : "09:00", "01/05", "12:00", tag));
      (early ? at8 : at9).push_back(tag);
    }
  }
  std::vector<std::string> expected = at8;
  expected.insert(expected.end(), at9.begin(), at9.end());
  OrderByStart(rows);
  EXPECT_EQ(Tags(rows), expected);
}

TEST(WalkPcPagesTest, TenRowsAPageAndBlankPagesPastTheLast) {
  std::vector<PcRow> rows;
  for (int i = 1; i <= 23; ++i)
    rows.push_back(Row(i % 2, "01/05", "08:00", "01/05", "09:00", std::to_string(i)));
  const struct {
    std::int32_t page;
    std::size_t rowCount;
    const char* firstTag;
    std::int32_t startIndex;
    std::int32_t nextIndex;
    bool firstUsable;
    bool nextUsable;
  } cases[] = {
      {1, 10, "1", 1, 11, false, true},
      {2, 10, "11", 11, 21, true, true},
      {3, 3, "21", 21, 24, true, false},
      {4, 0, nullptr, 24, 24, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    int visits = 0;
    WalkPcPages(rows, c.page, false, [&](const NumberedPage& p) {
      ++visits;
      EXPECT_EQ(p.number, c.page);
      EXPECT_EQ(p.startIndex, c.startIndex);
      EXPECT_EQ(p.page.nextIndex, c.nextIndex);
      EXPECT_EQ(p.page.firstPageUsable, c.firstUsable);
      EXPECT_EQ(p.page.nextPageUsable, c.nextUsable);
      std::size_t filled = 0;
      for (std::size_t r = 0; r < kPageRows; ++r) {
        if (p.page.cells[r][kColElapsed] != kBlankCell) {
          ++filled;
          EXPECT_EQ(p.pc[r], rows[static_cast<std::size_t>(c.startIndex - 1) + r].pc);
        } else {
          EXPECT_EQ(p.pc[r], -1);
        }
      }
      EXPECT_EQ(filled, c.rowCount);
      if (c.firstTag) {
        EXPECT_EQ(p.page.cells[0][kColElapsed], c.firstTag);
      }
    });
    EXPECT_EQ(visits, 1);
  }
  // Every page: three of them; no rows at all: one blank page.
  std::vector<std::int32_t> numbers;
  WalkPcPages(rows, 1, true, [&](const NumberedPage& p) { numbers.push_back(p.number); });
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3}));
  numbers.clear();
  WalkPcPages({}, 1, true, [&](const NumberedPage& p) {
    numbers.push_back(p.number);
    EXPECT_EQ(p.page.cells[0][kColStartDate], kBlankCell);
    EXPECT_FALSE(p.page.nextPageUsable);
  });
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1}));
}

}  // namespace
}  // namespace hakarin
