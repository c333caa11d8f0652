#include "forms/formdays.h"

#include <array>
#include <filesystem>
#include <utility>

#include "core/clock.h"
#include "core/file_system.h"
#include "forms/controls.h"
#include "forms/formjoho.h"
#include "report/csv.h"
#include "report/elapsed_time.h"
#include "report/month.h"
#include "report/month_picture.h"

namespace hakarin::forms {
namespace {

constexpr const char* kYearBox = "combnen";
constexpr const char* kMonthBox = "combtuki";

// The list, in twips: the headings, then a row per date, each cell 15 taller than the
// pitch so that neighbouring borders fall on one another, as in the report's grid.
constexpr int kHeadingTop = 720;
constexpr int kRowTop = 960;
constexpr int kRowPitch = 240;
constexpr int kCellHeight = 255;
constexpr int kBorderShare = 15;
constexpr std::array<const char*, 3> kColumns = {FormDays::kDateColumn, FormDays::kWeekdayColumn,
                                                 FormDays::kTotalColumn};
constexpr std::array<const char*, 3> kHeadings = {"日付", "曜日", "使用時間"};
constexpr std::array<int, 3> kColumnLeft = {240, 960, 1440};
constexpr std::array<int, 3> kColumnWidth = {735, 495, 855};
constexpr int kTotalTop = kRowTop + FormDays::kRows * kRowPitch + 120;
// The picture, right of the list, as high as the list and its total.
constexpr TwipsRect kPictureRect = {2520, kHeadingTop, 9900, kTotalTop + 600 - kHeadingTop};
// CSVで保存 and 閉じる at the right of the top line, above the picture's right edge: the
// window stays low enough for the work area of a laptop's screen at 150 %.
constexpr int kButtonTop = 120;
constexpr int kCloseLeft = kPictureRect.left + kPictureRect.width - 1095;

Control Cell(std::string name, TwipsRect rect, std::string text, Align align) {
  Control c = Label(std::move(name), rect, std::move(text), Font{9, false}, align);
  // Black on white whatever the desktop's colours, in a single-line border.
  c.text = Colour::Rgb(0, 0, 0);
  c.fill = Colour::Rgb(255, 255, 255);
  c.border = true;
  return c;
}

FormDescription Describe() {
  const Font boxFont{12, true};
  const Font boxLabelFont{14.25, true};
  const Font listFont{9, false};

  FormDescription f;
  f.name = FormDays::kName;
  f.caption = "日ごとの使用時間";
  f.clientWidth = kPictureRect.left + kPictureRect.width + 240;
  f.clientHeight = kPictureRect.top + kPictureRect.height + 165;
  // An ordinary window with a button of its own in the task bar, of this program's own
  // design: centred in the work area.
  f.style = {.closeBox = true, .taskBar = true, .topmost = false};
  f.placement = Placement::kCentredInWorkArea;
  f.font = listFont;

  // The year and month boxes as the report window has them.
  Control year = TextCombo(kYearBox, {240, 120, 1095, 360});
  year.font = boxFont;
  Control month = TextCombo(kMonthBox, {1800, 120, 855, 360});
  month.font = boxFont;
  f.controls = {
      year,
      Label("LablNen", {1440, 120, 375, 495}, "年", boxLabelFont),
      month,
      Label("labltuki", {2760, 120, 735, 375}, "月分", boxLabelFont),
      Button("comdHyoji", {3600, 120, 1095, 375}, "再表示", listFont),
  };
  f.sharedEdges.push_back({{"LablNen", kMonthBox}, kBorderShare});

  SharedEdges grid{{}, kBorderShare};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    const std::string heading = std::string("labltitle_") + std::to_string(c);
    f.controls.push_back(Label(heading, {kColumnLeft[c], kHeadingTop, kColumnWidth[c], kCellHeight},
                               kHeadings[c], listFont, Align::kTopCentre));
    grid.controls.push_back(heading);
  }
  for (int r = 0; r < FormDays::kRows; ++r) {
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
      Control cell = Cell(FormDays::CellName(kColumns[c], r),
                          {kColumnLeft[c], kRowTop + kRowPitch * r, kColumnWidth[c], kCellHeight},
                          std::string(kBlankCell), Align::kMiddleCentre);
      grid.controls.push_back(cell.name);
      f.controls.push_back(std::move(cell));
    }
  }
  f.sharedEdges.push_back(std::move(grid));

  f.controls.push_back(Label("lablgoukei", {240, kTotalTop, 1200, kCellHeight}, "合計",
                             Font{9, true}, Align::kTopCentre));
  Control total = Cell(FormDays::kMonthTotal, {1440, kTotalTop, 855, kCellHeight},
                       std::string(kBlankCell), Align::kMiddleCentre);
  total.font = Font{9, true};
  f.controls.push_back(std::move(total));
  f.controls.push_back(Label(FormDays::kOtherTotal, {240, kTotalTop + 300, 2055, 255}, ""));

  Control picture;
  picture.kind = ControlKind::kPicture;
  picture.name = FormDays::kPicture;
  picture.rect = kPictureRect;
  f.controls.push_back(std::move(picture));

  f.controls.push_back(Button(FormDays::kSaveButton,
                              {kCloseLeft - 120 - 1455, kButtonTop, 1455, 375}, "CSVで保存",
                              listFont));
  f.controls.push_back(
      Button("comdtojiru", {kCloseLeft, kButtonTop, 1095, 375}, "閉じる", listFont));
  // Esc closes it as 閉じる does; Enter in the year or month box shows the month they name.
  f.cancelButton = "comdtojiru";
  f.enterPresses = {{{kYearBox, kMonthBox}, "comdHyoji"}};
  return f;
}

}  // namespace

std::string FormDays::CellName(std::string_view column, int row) {
  return std::string(column) + "_" + std::to_string(row);
}

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid between showings of the window.
const FormDescription& FormDaysDescription() {
  static const FormDescription description = Describe();
  return description;
}

SaveFileRequest CsvSaveRequest(std::string_view month) {
  return {"CSVで保存", "hakarin-" + std::string(month) + ".csv", "CSV ファイル", "csv"};
}

BoxRequest CsvNotSavedMessage(const std::string& why) {
  return TellingBox("CSVファイルを保存できませんでした。\n" + why, kMbIconWarning);
}

// The lists are filled before the boxes get their texts, so that SetText() can find the matching
// item and make it the current one.
void FormDays::FormLoad() {
  window_.Centre();
  for (const std::string& m : ReportMonths())
    window_.AddItem(kMonthBox, m);
  // Read once, so that the list of years and the month put into the boxes come from the same
  // moment, even when the year turns while the window loads.
  const LocalDateTime now = module_.clock().Now();
  for (const std::string& y : ReportYears(now.year))
    window_.AddItem(kYearBox, y);
  // The year is taken from characters 1 to 4 and the month from 6 and 7; character 5 between them
  // is left out.
  const std::string today = FormatDate(now);
  window_.SetText(kYearBox, TextCut(today, 1, 4));
  window_.SetText(kMonthBox, TextCut(today, 6, 2));
  ShowMonth();
}

void FormDays::Click(std::string_view name) {
  static constexpr std::pair<std::string_view, void (FormDays::*)()> kClicks[] = {
      {"comdHyoji", &FormDays::ComdHyojiClick},
      {kSaveButton, &FormDays::ComdcsvClick},
      {"comdtojiru", &FormDays::ComdtojiruClick},
  };
  DispatchClick(*this, kClicks, name);
}

// Takes back all that ShowMonth() sets, including the save button and shownMonth_, so that no
// earlier month can be saved from a blank window.
void FormDays::ClearMonth() {
  for (int r = 0; r < kRows; ++r) {
    for (const char* column : kColumns)
      window_.SetText(CellName(column, r), kBlankCell);
  }
  window_.SetText(kMonthTotal, kBlankCell);
  window_.SetText(kOtherTotal, "");
  window_.ClearPicture(kPicture);
  window_.SetEnabled(kSaveButton, false);
  shownMonth_.clear();
}

// Clears first and sets shownMonth_ last, so a failed load leaves a blank window with saving
// disabled. The key is the two box texts joined: "2026" and "12" give "202612".
void FormDays::ShowMonth() {
  ClearMonth();
  // As the report window: only six digits name a log, and the log and the settings are
  // read afresh.
  const std::string key = window_.Text(kYearBox) + window_.Text(kMonthBox);
  const MainModule::MonthLoad loaded = module_.LoadMonthForReport(key);
  // An unreadable log is reported with its reason; every other outcome but kOk is reported as no
  // data.
  if (loaded.log != ReadOutcome::kOk) {
    window_.ShowBox(loaded.log == ReadOutcome::kUnreadable ? UnreadableLogMessage(loaded.logError)
                                                           : NoDataMessage());
    return;
  }
  // One walk of the month gives the picture and, with it, the totals of the dates.
  const MonthPicture picture =
      BuildMonthPicture(module_.loadedLog, module_.settings, module_.clock().Now().year, key);
  const DayTotals& totals = picture.totals();
  std::int64_t others = 0;
  bool anyOther = false;
  for (const DayTotal& day : totals.days()) {
    const std::optional<int> d = totals.DayOf(day.date);
    // Rows whose date is not a day of this month have no line in the list, so their minutes are
    // summed apart. The flag is kept beside the sum so that such rows are still mentioned when
    // they add up to 0.
    if (!d) {
      others += day.minutes;
      anyOther = true;
      continue;
    }
    // Day 1 goes to row 0 and day 31 to row 30, the last one. Rows that get no day here keep the
    // blanks from ClearMonth().
    const int r = *d - 1;
    window_.SetText(CellName(kDateColumn, r), day.date);
    window_.SetText(CellName(kWeekdayColumn, r), WeekdayText(day.weekday));
    window_.SetText(CellName(kTotalColumn, r), TotalText(day.minutes));
  }
  window_.SetText(kMonthTotal, TotalText(totals.totalMinutes()));
  if (anyOther)
    window_.SetText(kOtherTotal, "日付が読めない行 " + TotalText(others));
  window_.SetPicture(kPicture, picture);
  window_.SetEnabled(kSaveButton, true);
  shownMonth_ = key;
}

void FormDays::ComdHyojiClick() {
  ShowMonth();
}

void FormDays::ComdcsvClick() {
  if (shownMonth_.empty())
    return;
  const std::string month = shownMonth_;
  const std::optional<std::string> chosen = window_.AskSaveFileName(CsvSaveRequest(month));
  if (!chosen || chosen->empty())
    return;
  // The month as it is now on the disk, as the list would show it after 再表示.
  const MainModule::MonthLoad loaded = module_.LoadMonthForReport(month);
  if (loaded.log != ReadOutcome::kOk) {
    window_.ShowBox(loaded.log == ReadOutcome::kUnreadable ? UnreadableLogMessage(loaded.logError)
                                                           : NoDataMessage());
    return;
  }
  const std::string text =
      MonthCsvFile(module_.loadedLog, module_.settings, module_.clock().Now().year, month);
  const std::filesystem::path path = std::u8string(chosen->begin(), chosen->end());
  // Written beside the chosen name and renamed over it: a failure leaves no part of a file.
  // A read-only file or one that is no regular file there is refused and stays, whatever
  // answered the dialog.
  const Status saved =
      ReplaceFileContents(module_.fileSystem(), path, text, Flush::kYes, FileOwner::kUserChosen);
  if (!saved)
    window_.ShowBox(CsvNotSavedMessage(saved.message()));
}

void FormDays::ComdtojiruClick() {
  window_.Unload();
}

}  // namespace hakarin::forms
