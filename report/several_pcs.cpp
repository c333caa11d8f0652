/*
 * Merges the report rows of several logs into one list and cuts that list into numbered pages. The
 * steps run in a fixed order: AppendPcRows once for each log, OrderByStart over the whole list,
 * then WalkPcPages, which takes the rows as they stand and hands finished pages to a callback. The
 * vector of rows is the state they share, and each row carries its pc tag through the sort.
 */
#include "report/several_pcs.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace hakarin {
namespace {

bool AnyFilled(const ReportRow& row) {
  return std::any_of(row.begin(), row.end(),
                     [](const std::string& cell) { return cell != kBlankCell; });
}

// The date and time cells a row is ordered by.
std::pair<std::string_view, std::string_view> StartKey(const PcRow& row) {
  // One filled start cell is enough to choose the start pair. Keys compare as text, the date
  // first, and a blank cell sorts before any digit.
  if (row.cells[kColStartTime] != kBlankCell || row.cells[kColStartDate] != kBlankCell)
    return {row.cells[kColStartDate], row.cells[kColStartTime]};
  return {row.cells[kColEndDate], row.cells[kColEndTime]};
}

NumberedPage BlankPage(std::int32_t number, std::int32_t startIndex) {
  NumberedPage page;
  page.number = number;
  page.startIndex = startIndex;
  for (ReportRow& row : page.page.cells)
    row.fill(std::string(kBlankCell));
  page.pc.fill(-1);
  page.page.nextIndex = startIndex;
  page.page.firstPageUsable = number != 1;
  return page;
}

}  // namespace

void AppendPcRows(std::vector<PcRow>& rows, const LoadedLog& log, const Settings& settings,
                  int currentYear, std::int32_t pc) {
  WalkPages(log, settings, currentYear, 1, true, [&](const NumberedPage& page) {
    for (std::size_t r = 0; r < kPageRows; ++r) {
      // Pages come padded to ten rows; dropping the blank ones keeps gaps out of the merged list.
      if (AnyFilled(page.page.cells[r]))
        rows.push_back({page.page.cells[r], page.page.elapsedMinutes[r], page.page.endRecovered[r],
                        page.page.startDates[r], page.page.endDates[r], pc});
    }
  });
}

void OrderByStart(std::vector<PcRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PcRow& a, const PcRow& b) { return StartKey(a) < StartKey(b); });
}

void WalkPcPages(const std::vector<PcRow>& rows, std::int32_t pageNumber, bool all,
                 const std::function<void(const NumberedPage&)>& visit) {
  const std::int64_t count = static_cast<std::int64_t>(rows.size());
  // Rounds up: 21 rows give (21 + 9) / 10 = 3 pages. No rows give 0, which max raises to one blank
  // page.
  const std::int64_t pages = std::max<std::int64_t>(1, (count + kPageRows - 1) / kPageRows);
  const std::int64_t first = all ? 1 : pageNumber;
  const std::int64_t last = all ? pages : pageNumber;
  for (std::int64_t number = first; number <= last; ++number) {
    // A page past the last row begins where the rows end, as the walk of one log does.
    const std::int64_t start = std::min(count, (std::min(number, pages) - 1) * kPageRows);
    const std::int64_t startIndex = number <= pages ? start + 1 : count + 1;
    NumberedPage page =
        BlankPage(static_cast<std::int32_t>(number), static_cast<std::int32_t>(startIndex));
    std::int64_t next = startIndex;
    if (number <= pages) {
      for (std::int64_t i = start; i < std::min(count, start + kPageRows); ++i) {
        const PcRow& row = rows[static_cast<std::size_t>(i)];
        const std::size_t r = static_cast<std::size_t>(i - start);
        page.page.cells[r] = row.cells;
        page.page.elapsedMinutes[r] = row.elapsedMinutes;
        page.page.endRecovered[r] = row.endRecovered;
        page.page.startDates[r] = row.startDate;
        page.page.endDates[r] = row.endDate;
        page.pc[r] = row.pc;
        // Row i has index i + 1, so the next one is i + 2. With 21 rows, page 1 ends at i = 9 and
        // next is 11; page 3 ends at i = 20 and next is 22, past count.
        next = i + 2;
      }
    }
    page.page.nextIndex = static_cast<std::int32_t>(next);
    page.page.nextPageUsable = next <= count;
    visit(page);
  }
}

}  // namespace hakarin
