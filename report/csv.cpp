/*
 * Builds the CSV texts from report pages and date totals. MonthCsvFile drives the rest: a single
 * walk over the pages appends their rows and feeds the same pages to a DayTotals, so rows and
 * totals rest on the same data. The totals are written once the walk has ended.
 */
#include "report/csv.h"

#include <algorithm>

#include "report/month.h"

namespace hakarin {
namespace {

// A cleaned cell (no line breaks left in it) as a CSV field.
void AppendCsvField(std::string& line, std::string_view cell) {
  // With no line breaks left in the cell, only a comma or a quote calls for quoting. For example,
  // a"b,c is written as "a""b,c".
  if (cell.find_first_of(",\"") == std::string_view::npos) {
    line.append(cell);
    return;
  }
  line.push_back('"');
  for (char c : cell) {
    if (c == '"')
      line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

bool AnyFilled(const ReportRow& row) {
  return std::any_of(row.begin(), row.end(),
                     [](const std::string& cell) { return cell != kBlankCell; });
}

}  // namespace

void AppendCsvRows(std::string& out, const ReportPage& page,
                   const std::array<std::string, kPageRows>* pcNames) {
  for (std::size_t r = 0; r < kPageRows; ++r) {
    const ReportRow& row = page.cells[r];
    if (!AnyFilled(row))
      continue;
    // The comma goes in before the value is looked at, so a blank cell still takes up its field
    // and the columns stay aligned with the header.
    for (std::size_t c = 0; c < kPageColumns; ++c) {
      if (c > 0)
        out.push_back(',');
      // A date in full, so that a spreadsheet files it under its own year.
      const std::string* full = c == kColStartDate ? &page.startDates[r]
                                : c == kColEndDate ? &page.endDates[r]
                                                   : nullptr;
      // The full date goes in unquoted, as ISO digits and hyphens need no quoting; without one,
      // the cell's own text is used.
      if (full && !full->empty())
        out.append(*full);
      else if (row[c] != kBlankCell)
        AppendCsvField(out, CleanUtf8(row[c], Controls::kReplace));
    }
    out.append(page.endRecovered[r] ? ",1" : ",0");
    if (pcNames) {
      out.push_back(',');
      AppendCsvField(out, CleanUtf8((*pcNames)[r], Controls::kReplace));
    }
    out.append("\r\n");
  }
}

std::string DayTotalsCsv(const DayTotals& totals, const MonthTargets* targets) {
  std::string text = targets ? "date,weekday,minutes,total,target,difference\r\n"
                             : "date,weekday,minutes,total\r\n";
  const std::vector<DayTotal>& days = totals.days();
  for (std::size_t i = 0; i < days.size(); ++i) {
    const DayTotal& day = days[i];
    if (!day.isoDate.empty())
      text.append(day.isoDate);
    else
      AppendCsvField(text, CleanUtf8(day.date, Controls::kReplace));
    text.append(",").append(WeekdayText(day.weekday)).append(",");
    text.append(std::to_string(day.minutes)).append(",").append(TotalText(day.minutes));
    // Targets are matched to dates by index, so they must have been made from these same totals.
    if (targets && i < targets->days.size()) {
      const DayTarget& t = targets->days[i];
      text.append(",");
      // A missing target leaves an empty field, whereas a target of 0 on a day off is written out.
      if (t.targetMinutes)
        text.append(TotalText(*t.targetMinutes));
      text.append(",");
      if (t.differenceMinutes)
        text.append(DifferenceText(*t.differenceMinutes));
    }
    text.append("\r\n");
  }
  return text;
}

std::string MonthCsvFile(const LoadedLog& log, const Settings& settings, int currentYear,
                         std::string_view month, const TargetRule* rule) {
  std::string text(kByteOrderMark);
  text.append(kCsvRowsHeader);
  DayTotals totals = MonthDays(month);
  WalkPages(log, settings, currentYear, 1, true, [&](const NumberedPage& page) {
    AppendCsvRows(text, page.page);
    totals.Add(page.page);
  });
  // No rule, or one with a target of 0, gives the four-column totals.
  if (rule != nullptr && rule->on()) {
    const MonthTargets targets = ApplyTargets(totals, month, *rule);
    // The text already ends in CR LF, so this one makes the empty line.
    text.append("\r\n").append(DayTotalsCsv(totals, &targets));
    return text;
  }
  text.append("\r\n").append(DayTotalsCsv(totals));
  return text;
}

}  // namespace hakarin
