// The month of several PCs, each with its own log in its own directory: the rows of each
// PC walked as its report walks them (a START of one PC is never paired with an END of
// another), then listed together by their start, ten to a page.
//
// Pure code: it reads only its arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/types.h"
#include "report/month.h"
#include "report/page.h"

namespace hakarin {

// One row of the month with the PC it comes from.
struct PcRow {
  ReportRow cells;
  std::optional<std::int64_t> elapsedMinutes;
  bool endRecovered = false;
  std::string startDate;  // ISO, as ReportPage's startDates and endDates
  std::string endDate;
  std::int32_t pc = 0;
};

// Appends every row with a cell filled of the whole walk of `log` (the pages WalkPages
// gives), tagged with `pc`.
void AppendPcRows(std::vector<PcRow>& rows, const LoadedLog& log, const Settings& settings,
                  int currentYear, std::int32_t pc);

// Orders rows by their start, the date cell and then the time cell; a row without a start
// by its end. Rows of equal keys keep their order (the order of the PCs, then of the
// walk).
void OrderByStart(std::vector<PcRow>& rows);

// Hands page `pageNumber` of `rows`, ten to a page, or with `all` every page (at least
// one), to `visit`. A page's startIndex and nextIndex count the rows from 1; first-page
// is usable on every page but the first, next-page where rows follow. Past the last row
// every page is blank.
void WalkPcPages(const std::vector<PcRow>& rows, std::int32_t pageNumber, bool all,
                 const std::function<void(const NumberedPage&)>& visit);

}  // namespace hakarin
