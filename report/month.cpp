/*
 * Walks a log page by page and derives the month's totals and texts. The start of a page is known
 * only from the page before it, so WalkPages builds from index 1 even when a single later page is
 * wanted. MonthDayTotals feeds the whole walk into the empty totals that MonthDays makes.
 */
#include "report/month.h"

#include <algorithm>

#include "core/utf8.h"

namespace hakarin {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool IsControl(char32_t c) {
  // Tested on the code point, not on bytes: 0x80 to 0x9F also occur as continuation bytes inside
  // ordinary characters.
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

void WalkPages(const LoadedLog& log, const Settings& settings, int currentYear,
               std::int32_t pageNumber, bool all,
               const std::function<void(const NumberedPage&)>& visit) {
  std::int32_t number = 1;
  std::int32_t startIndex = 1;
  for (;;) {
    const NumberedPage current{number, startIndex,
                               BuildPage(log, settings, startIndex, currentYear)};
    if (all || current.number == pageNumber)
      visit(current);
    const bool more = current.page.nextPageUsable;
    // A walk of all pages ends with the last usable one; a walk to one page goes on past the end
    // until its number is reached.
    if (all ? !more : current.number >= pageNumber)
      break;
    const std::int32_t next = current.page.nextIndex;
    // The next round would build the same page again, so the number jumps to the wanted one and
    // the loop ends after one more build, however large that number is.
    if (!more && next == current.startIndex) {
      // The walk has passed the last record: every page from here on is this blank one.
      number = pageNumber;
      continue;
    }
    ++number;
    startIndex = next;
  }
}

DayTotals MonthDayTotals(const LoadedLog& log, const Settings& settings, int currentYear,
                         std::string_view month) {
  DayTotals totals = MonthDays(month);
  WalkPages(log, settings, currentYear, 1, true,
            [&totals](const NumberedPage& page) { totals.Add(page.page); });
  return totals;
}

std::string TotalText(std::int64_t minutes) {
  const std::int64_t magnitude = minutes < 0 ? -minutes : minutes;
  const std::int64_t hours = magnitude / 60;
  const std::int64_t rest = magnitude % 60;
  return (minutes < 0 ? "-" : "") + std::string(hours < 10 ? "0" : "") + std::to_string(hours) +
         (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

std::string MonthTitle(std::string_view month) {
  return std::string(month.substr(0, 4)) + "年" + std::string(month.substr(4, 2)) + "月分";
}

DayTotals MonthDays(std::string_view month) {
  // The characters are taken as digits unchecked, so six digits are a precondition: "202601" gives
  // 2026 and 1.
  const auto number = [&](std::size_t first, std::size_t count) {
    int n = 0;
    for (const char c : month.substr(first, count))
      n = n * 10 + (c - '0');
    return n;
  };
  return DayTotals(number(0, 4), number(4, 2));
}

std::string CleanUtf8(std::string_view text, Controls controls) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length == 0 || (controls == Controls::kReplace && IsControl(c.code))) {
      clean.append(kReplacementCharacter);
      // A malformed byte has length 0, so at least one byte is skipped to keep the loop moving. A
      // control character is skipped whole and leaves one replacement.
      i += std::max<std::size_t>(c.length, 1);
    } else {
      clean.append(text.substr(i, c.length));
      i += c.length;
    }
  }
  return clean;
}

}  // namespace hakarin
