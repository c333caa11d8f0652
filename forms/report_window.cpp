#include "forms/report_window.h"

#include <algorithm>
#include <utility>

#include "core/clock.h"
#include "forms/controls.h"
#include "report/elapsed_time.h"

namespace hakarin::forms {
namespace {

// The grid, in twips: the rows' top and pitch, each cell 15 taller than the pitch; the
// columns' left edges and widths. Within the start and the end group neighbouring cells
// overlap by 15, so their borders fall on one another and draw the grid lines.
constexpr int kRowTop = 1320;
constexpr int kRowPitch = 240;
constexpr int kCellHeight = 255;
constexpr int kBorderShare = 15;
constexpr std::array<int, kPageColumns> kColumnLeft = {240, 960, 1440, 2160, 3000, 3480, 4200};
constexpr std::array<int, kPageColumns> kColumnWidth = {735, 495, 615, 855, 495, 615, 855};

// The column headings above the grid, at the grid's columns.
constexpr int kHeadingTop = 1080;
constexpr std::array<const char*, kPageColumns> kHeadingNames = {
    "labltdate_0", "labltyobi_0",  "labltstime_0", "labltdate_1",
    "labltyobi_1", "labltstime_1", "labltktime"};

// The page buttons, all in one line.
constexpr int kButtonTop = 3960;

// The year list: the years 1998 to 2003 always, then every later year up to today's.
constexpr int kFirstYear = 1998;
constexpr int kLastListedYear = 2003;

constexpr const char* kYearBox = "combnen";
constexpr const char* kMonthBox = "combtuki";
constexpr const char* kFirstPage = "comdtop";
constexpr const char* kNextPage = "comdnext";

FormDescription Describe() {
  const Font boxLabelFont{14.25, true};
  const Font groupFont{12, false};
  const Font gridFont{9, false};

  FormDescription f;
  f.name = ReportWindow::kName;
  f.caption = "時間情報表示";
  f.clientWidth = 5310;
  f.clientHeight = 4575;
  // Fixed frame with a title and a close box; above every other window; no task-bar
  // button of its own.
  f.style = {.closeBox = true, .taskBar = false, .topmost = true};
  // The window's font; the year and month boxes use it.
  f.font = {12, true};

  f.controls = {
      TextCombo(kYearBox, {240, 120, 1095, 360}),
      Label("LablNen", {1440, 120, 375, 495}, "年", boxLabelFont),
      TextCombo(kMonthBox, {1800, 120, 855, 360}),
      Label("labltuki", {2760, 120, 735, 375}, "月分", boxLabelFont),
      Label("Label1_0", {240, 720, 1815, 255}, std::string(kStartGroupTitle), groupFont,
            Align::kTopCentre),
      Label("Label1_1", {2160, 720, 1935, 255}, std::string(kEndGroupTitle), groupFont,
            Align::kTopCentre),
  };
  // The year and month labels reach one band into the boxes beside them.
  f.sharedEdges.push_back({{"LablNen", kMonthBox}, kBorderShare});

  SharedEdges grid{{}, kBorderShare};
  for (int c = 0; c < kPageColumns; ++c) {
    f.controls.push_back(Label(kHeadingNames[c],
                               {kColumnLeft[c], kHeadingTop, kColumnWidth[c], kCellHeight},
                               std::string(kColumnHeadings[c]), gridFont, Align::kTopCentre));
    grid.controls.push_back(kHeadingNames[c]);
  }
  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c) {
      Control cell = Label(ReportWindow::CellName(r, c),
                           {kColumnLeft[c], kRowTop + kRowPitch * r, kColumnWidth[c], kCellHeight},
                           std::string(kBlankCell), gridFont, Align::kMiddleCentre);
      // Black on white whatever the desktop's colours, in a single-line border.
      cell.text = Colour::Rgb(0, 0, 0);
      cell.fill = Colour::Rgb(255, 255, 255);
      cell.border = true;
      grid.controls.push_back(cell.name);
      f.controls.push_back(std::move(cell));
    }
  }
  f.sharedEdges.push_back(std::move(grid));

  const Font buttonFont{9, false};
  f.controls.push_back(Button("comdHyoji", {240, kButtonTop, 1095, 375}, "再表示", buttonFont));
  f.controls.push_back(Button(kFirstPage, {1440, kButtonTop, 1095, 375}, "先頭ページ", buttonFont));
  f.controls.push_back(Button(kNextPage, {2640, kButtonTop, 1095, 375}, "次ページ", buttonFont));
  f.controls.push_back(Button("comdtojiru", {3960, kButtonTop, 1095, 375}, "閉じる", buttonFont));
  // Esc closes it as 閉じる does; Enter in the year or month box shows the month they name.
  f.cancelButton = "comdtojiru";
  f.enterPresses = {{{kYearBox, kMonthBox}, "comdHyoji"}};
  return f;
}

}  // namespace

const std::string& ReportWindow::CellName(int row, int column) {
  static const auto names = [] {
    std::array<std::array<std::string, kPageColumns>, kPageRows> n;
    for (int r = 0; r < kPageRows; ++r) {
      for (int c = 0; c < kPageColumns; ++c)
        n[r][c] = std::string(kColumnNames[c]) + "_" + std::to_string(r);
    }
    return n;
  }();
  return names[row][column];
}

const FormDescription& ReportWindowDescription() {
  static const FormDescription description = Describe();
  return description;
}

std::vector<std::string> ReportMonths() {
  std::vector<std::string> months;
  for (int m = 1; m <= 12; ++m)
    months.push_back((m < 10 ? "0" : "") + std::to_string(m));
  return months;
}

std::vector<std::string> ReportYears(int currentYear) {
  std::vector<std::string> years;
  for (int y = kFirstYear; y <= std::max(currentYear, kLastListedYear); ++y)
    years.push_back(std::to_string(y));
  return years;
}

BoxRequest NoDataMessage() {
  return {"該当データがありません。", BoxButtons::kOk, BoxIcon::kQuestion, DefaultButton::kThird};
}

BoxRequest UnreadableLogMessage(const std::string& logError) {
  return TellingBox(logError, BoxIcon::kWarning);
}

void ShowTodaysMonthInBoxes(FormWindow& window, const LocalDateTime& now) {
  for (const std::string& m : ReportMonths())
    window.AddItem(kMonthBox, m);
  for (const std::string& y : ReportYears(now.year))
    window.AddItem(kYearBox, y);
  const std::string today = FormatDate(now);
  window.SetText(kYearBox, TextCut(today, 1, 4));
  window.SetText(kMonthBox, TextCut(today, 6, 2));
}

void ReportWindow::FormLoad() {
  window_.Centre();
  // Topmost and shown without taking the focus.
  window_.ShowTopmostWithoutActivating();

  ShowTodaysMonthInBoxes(window_, module_.clock().Now());

  pageStart_ = 1;
  ShowPage();
}

void ReportWindow::Click(std::string_view name) {
  static constexpr std::pair<std::string_view, void (ReportWindow::*)()> kClicks[] = {
      {"comdHyoji", &ReportWindow::OnRedisplay},
      {kFirstPage, &ReportWindow::OnFirstPage},
      {kNextPage, &ReportWindow::OnNextPage},
      {"comdtojiru", &ReportWindow::OnClose},
  };
  DispatchClick(*this, kClicks, name);
}

std::optional<MainModule::MonthLoad> LoadMonthOrTell(MainModule& module, FormWindow& window,
                                                     std::string_view monthKey) {
  MainModule::MonthLoad loaded = module.LoadMonthForReport(monthKey);
  if (loaded.outcome == ReadOutcome::kOk)
    return loaded;
  window.ShowBox(loaded.outcome == ReadOutcome::kUnreadable ? UnreadableLogMessage(loaded.logError)
                                                            : NoDataMessage());
  return std::nullopt;
}

void ReportWindow::ClearRows() {
  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c)
      window_.SetText(CellName(r, c), kBlankCell);
  }
}

void ReportWindow::ShowPage() {
  ClearRows();

  // The month key as the boxes name it. Only six digits name a log file: any other text
  // the user typed (a one-digit month, letters, a longer year) names none.
  // The log and the settings are read afresh for every page, so settings saved in the
  // options show at once. A failure to write the defaults leaves the page with them.
  const std::string key = window_.Text(kYearBox) + window_.Text(kMonthBox);
  const std::optional<MainModule::MonthLoad> loaded = LoadMonthOrTell(module_, window_, key);
  if (!loaded) {
    // The rows stay blank; the page's start and the buttons stay as they were.
    return;
  }

  window_.SetEnabled(kFirstPage, false);
  window_.SetEnabled(kNextPage, false);

  const ReportPage page =
      BuildPage(loaded->log, loaded->settings, pageStart_, module_.clock().Now().year);

  for (int r = 0; r < kPageRows; ++r) {
    for (int c = 0; c < kPageColumns; ++c)
      window_.SetText(CellName(r, c), page.cells[r][c]);
  }
  if (page.firstPageUsable)
    window_.SetEnabled(kFirstPage, true);
  pageStart_ = page.nextIndex;
  if (page.nextPageUsable)
    window_.SetEnabled(kNextPage, true);
}

void ReportWindow::OnRedisplay() {
  pageStart_ = 1;
  ShowPage();
}

void ReportWindow::OnFirstPage() {
  pageStart_ = 1;
  ShowPage();
}

void ReportWindow::OnNextPage() {
  ShowPage();
}

void ReportWindow::OnClose() {
  window_.Unload();
}

}  // namespace hakarin::forms
