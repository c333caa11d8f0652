// A whole month of the report: the walk of its pages, the texts of its totals and title,
// and its cells cleaned for a reader that wants well-formed UTF-8.
//
// Pure code: it reads only its arguments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/types.h"
#include "report/day_totals.h"
#include "report/page.h"

namespace hakarin {

// A page of the walk with its place in it: page 1 begins at index 1, page k + 1 at the
// next index of page k.
struct NumberedPage {
  std::int32_t number = 1;
  std::int32_t startIndex = 1;
  ReportPage page;
  // Over several PCs (report/several_pcs.h): the PC of each row, an index into their
  // names, or -1 for a blank row. A walk of one log leaves it 0.
  std::array<std::int32_t, kPageRows> pc{};
};

// Hands page `pageNumber` of the walk, or with `all` every page the walk gives (at least
// one), to `visit`, one after the other. Past the end of the walk every page is the blank
// page that begins after the last record.
void WalkPages(const LoadedLog& log, const Settings& settings, int currentYear,
               std::int32_t pageNumber, bool all,
               const std::function<void(const NumberedPage&)>& visit);

// The totals of the dates of the month `month` (YYYYMM) from every page of the walk.
DayTotals MonthDayTotals(const LoadedLog& log, const Settings& settings, int currentYear,
                         std::string_view month);

// A total as hours and minutes, with its sign: 7260 gives "121:00", -30 gives "-00:30".
std::string TotalText(std::int64_t minutes);

// The title of a month YYYYMM as the report shows it: "2026年01月分".
std::string MonthTitle(std::string_view month);

// The dates of a month YYYYMM (six digits), no row counted yet.
DayTotals MonthDays(std::string_view month);

// What becomes of a control character (C0, DEL and C1) in a cell.
enum class Controls { kKeep, kReplace };

// `text` as well-formed UTF-8: every byte that begins no well-formed sequence (the byte
// ranges of the Unicode standard: no overlong forms, no surrogates, nothing above
// U+10FFFF) becomes U+FFFD, and with Controls::kReplace so does every control character.
std::string CleanUtf8(std::string_view text, Controls controls);

}  // namespace hakarin
