// The CSV's fields: which cells are quoted and how, and which rows are written, on pages
// built here. The cells tested are the PC's name and the time cells, which the dates'
// form leaves alone.
#include "report/csv.h"

#include <gtest/gtest.h>

#include <string>

namespace hakarin {
namespace {

ReportPage BlankPage() {
  ReportPage page;
  for (ReportRow& row : page.cells)
    row.fill(std::string(kBlankCell));
  return page;
}

TEST(CsvFieldTest, QuotedWhereACommaOrAQuoteIsInside) {
  const struct {
    const char* cell;
    const char* field;
  } cases[] = {
      {"desk", "desk"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},  // a quote and no comma
      {"\"", "\"\"\"\""},
      {"a,\"b\"", "\"a,\"\"b\"\"\""},
      {"ノート", "ノート"},
      {"tab\there", "tab\xEF\xBF\xBDhere"},  // a control character as U+FFFD, not quoted
      {"line\r\nbreak",
       "line\xEF\xBF\xBD\xEF\xBF\xBD"
       "break"},
      {"\xFF,", "\"\xEF\xBF\xBD,\""},  // a byte that is not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    ReportPage page = BlankPage();
    page.cells[0][kColElapsed] = "01:00";
    std::array<std::string, kPageRows> pcs;
    pcs[0] = c.cell;
    std::string out;
    AppendCsvRows(out, page, &pcs);
    EXPECT_EQ(out, ",,,,,,01:00,0," + std::string(c.field) + "\r\n");
  }
}

TEST(CsvRowsTest, FilledRowsOnlyBlankCellsEmptyAndTheRecoveredColumn) {
  ReportPage page = BlankPage();
  page.cells[1][kColStartTime] = "08:00";
  page.cells[1][kColEndTime] = "12:00";
  page.cells[1][kColElapsed] = "04:00";
  page.endRecovered[1] = true;
  page.cells[4][kColStartTime] = "09:00";
  page.cells[6][kColEndTime] = "\"x\"";  // a damaged time cell
  std::string out;
  AppendCsvRows(out, page);
  EXPECT_EQ(out,
            ",,08:00,,,12:00,04:00,1\r\n"
            ",,09:00,,,,,0\r\n"
            ",,,,,\"\"\"x\"\"\",,0\r\n");
  // A page of blank rows writes nothing.
  std::string none;
  AppendCsvRows(none, BlankPage());
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace hakarin
