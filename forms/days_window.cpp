#include "forms/days_window.h"

#include <array>
#include <filesystem>
#include <utility>

#include "core/clock.h"
#include "core/file_system.h"
#include "core/holidays.h"
#include "core/notice.h"
#include "forms/controls.h"
#include "forms/report_window.h"
#include "report/csv.h"
#include "report/day_targets.h"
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
// With a target the list has a fourth column, each date's difference, and the picture
// moves right by its width.
constexpr std::array<const char*, 4> kColumns = {
    DaysWindow::kDateColumn, DaysWindow::kWeekdayColumn, DaysWindow::kTotalColumn,
    DaysWindow::kDifferenceColumn};
constexpr std::array<const char*, 4> kHeadings = {"日付", "曜日", "使用時間", "差"};
constexpr std::array<int, 4> kColumnLeft = {240, 960, 1440, 2280};
constexpr std::array<int, 4> kColumnWidth = {735, 495, 855, 1095};
constexpr int kDifferenceShift = 1080;
constexpr int kTotalTop = kRowTop + DaysWindow::kRows * kRowPitch + 120;
// The picture, right of the list, as high as the list and its total.
constexpr TwipsRect kPictureRect = {2520, kHeadingTop, 9900, kTotalTop + 600 - kHeadingTop};
// CSVで保存 and 閉じる at the right of the top line, above the picture's right edge: the
// window stays low enough for the work area of a laptop's screen at 150 %.
constexpr int kButtonTop = 120;
constexpr int kRedisplayRight = 3600 + 1095;

std::size_t ColumnsOf(bool withTargets) {
  return withTargets ? kColumns.size() : kColumns.size() - 1;
}

Control Cell(std::string name, TwipsRect rect, std::string text, Align align) {
  Control c = Label(std::move(name), rect, std::move(text), Font{9, false}, align);
  // Black on white whatever the desktop's colours, in a single-line border.
  c.text = Colour::Rgb(0, 0, 0);
  c.fill = Colour::Rgb(255, 255, 255);
  c.border = true;
  return c;
}

FormDescription Describe(bool withTargets) {
  const int shift = withTargets ? kDifferenceShift : 0;
  const TwipsRect pictureRect = {kPictureRect.left + shift, kPictureRect.top, kPictureRect.width,
                                 kPictureRect.height};
  const std::size_t columns = ColumnsOf(withTargets);
  const Font boxFont{12, true};
  const Font boxLabelFont{14.25, true};
  const Font listFont{9, false};

  FormDescription f;
  f.name = DaysWindow::kName;
  f.caption = "日ごとの使用時間";
  f.clientWidth = pictureRect.left + pictureRect.width + 240;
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
      Button("comdHyoji", {kRedisplayRight - 1095, 120, 1095, 375}, "再表示", listFont),
  };
  f.sharedEdges.push_back({{"LablNen", kMonthBox}, kBorderShare});

  SharedEdges grid{{}, kBorderShare};
  for (std::size_t c = 0; c < columns; ++c) {
    const std::string heading = std::string("labltitle_") + std::to_string(c);
    f.controls.push_back(Label(heading, {kColumnLeft[c], kHeadingTop, kColumnWidth[c], kCellHeight},
                               kHeadings[c], listFont, Align::kTopCentre));
    grid.controls.push_back(heading);
  }
  for (int r = 0; r < DaysWindow::kRows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      Control cell = Cell(DaysWindow::CellName(kColumns[c], r),
                          {kColumnLeft[c], kRowTop + kRowPitch * r, kColumnWidth[c], kCellHeight},
                          std::string(kBlankCell), Align::kMiddleCentre);
      grid.controls.push_back(cell.name);
      f.controls.push_back(std::move(cell));
    }
  }
  f.sharedEdges.push_back(std::move(grid));

  f.controls.push_back(Label("lablgoukei", {240, kTotalTop, 1200, kCellHeight}, "合計",
                             Font{9, true}, Align::kTopCentre));
  Control total = Cell(DaysWindow::kMonthTotal, {1440, kTotalTop, 855, kCellHeight},
                       std::string(kBlankCell), Align::kMiddleCentre);
  total.font = Font{9, true};
  f.controls.push_back(std::move(total));
  f.controls.push_back(Label(DaysWindow::kOtherTotal, {240, kTotalTop + 300, 2055, 255}, ""));

  Control picture;
  picture.kind = ControlKind::kPicture;
  picture.name = DaysWindow::kPicture;
  picture.rect = pictureRect;
  f.controls.push_back(std::move(picture));

  const int closeLeft = pictureRect.left + pictureRect.width - 1095;
  const int saveLeft = closeLeft - 120 - 1455;
  f.controls.push_back(
      Button(DaysWindow::kSaveButton, {saveLeft, kButtonTop, 1455, 375}, "CSVで保存", listFont));
  f.controls.push_back(
      Button("comdtojiru", {closeLeft, kButtonTop, 1095, 375}, "閉じる", listFont));
  if (withTargets) {
    // The month against the target, on the top line between 再表示 and CSVで保存.
    const int left = kRedisplayRight + 120;
    f.controls.push_back(Label(DaysWindow::kTargetLine,
                               {left, kButtonTop + 60, saveLeft - 120 - left, 255}, "",
                               Font{9, true}));
  }
  // Esc closes it as 閉じる does; Enter in the year or month box shows the month they name.
  f.cancelButton = "comdtojiru";
  f.enterPresses = {{{kYearBox, kMonthBox}, "comdHyoji"}};
  return f;
}

}  // namespace

std::string DaysWindow::CellName(std::string_view column, int row) {
  return std::string(column) + "_" + std::to_string(row);
}

const FormDescription& DaysWindowDescription() {
  static const FormDescription description = Describe(false);
  return description;
}

const FormDescription& DaysWindowTargetDescription() {
  static const FormDescription description = Describe(true);
  return description;
}

bool DaysWithTargets(const MainModule& module) {
  return module.programSettings().targetMinutes > 0;
}

std::string DifferenceCellText(const DayTarget& day) {
  if (!day.differenceMinutes)
    return std::string(kBlankCell);
  return DifferenceText(*day.differenceMinutes) + (day.soFar ? " 途中" : "");
}

std::string TargetLineText(const MonthTargets& targets) {
  return "目標 " + TotalText(targets.targetMinutes) + (targets.soFar ? "（今日まで）" : "") +
         "　超過 " + TotalText(targets.overMinutes) + "　不足 " + TotalText(targets.underMinutes);
}

SaveFileRequest CsvSaveRequest(std::string_view month) {
  return {"CSVで保存", "hakarin-" + std::string(month) + ".csv", "CSV ファイル", "csv"};
}

BoxRequest CsvNotSavedMessage(const std::string& why) {
  return TellingBox("CSVファイルを保存できませんでした。\n" + why, BoxIcon::kWarning);
}

void DaysWindow::FormLoad() {
  window_.Centre();
  ShowTodaysMonthInBoxes(window_, module_.clock().Now());
  ShowMonth();
}

void DaysWindow::Click(std::string_view name) {
  static constexpr std::pair<std::string_view, void (DaysWindow::*)()> kClicks[] = {
      {"comdHyoji", &DaysWindow::OnRedisplay},
      {kSaveButton, &DaysWindow::OnSaveCsv},
      {"comdtojiru", &DaysWindow::OnClose},
  };
  DispatchClick(*this, kClicks, name);
}

void DaysWindow::ClearMonth() {
  for (int r = 0; r < kRows; ++r) {
    for (std::size_t c = 0; c < ColumnsOf(withTargets_); ++c)
      window_.SetText(CellName(kColumns[c], r), kBlankCell);
  }
  if (withTargets_)
    window_.SetText(kTargetLine, "");
  window_.SetText(kMonthTotal, kBlankCell);
  window_.SetText(kOtherTotal, "");
  window_.ClearPicture(kPicture);
  window_.SetEnabled(kSaveButton, false);
  shownMonth_.clear();
}

void DaysWindow::ShowMonth() {
  ClearMonth();
  // As the report window: only six digits name a log, and the log and the settings are
  // read afresh.
  const std::string key = window_.Text(kYearBox) + window_.Text(kMonthBox);
  const std::optional<MainModule::MonthLoad> loaded = LoadMonthOrTell(module_, window_, key);
  if (!loaded)
    return;
  // One walk of the month gives the picture and, with it, the totals of the dates. This
  // program's own period in progress is drawn as running up to now, its date's total so
  // far beside it; the list and what is saved keep the records' totals.
  const LocalDateTime now = module_.clock().Now();
  std::optional<RunningPeriod> running;
  if (const std::optional<LocalDateTime> start = module_.openPeriodStart())
    running = RunningPeriod{*start, now};
  MonthPicture picture = BuildMonthPicture(loaded->log, loaded->settings, now.year, key,
                                           running ? &*running : nullptr);
  const DayTotals& totals = picture.totals();
  // Against the target as hakarin.ini holds it now, with the days off of holidays.csv.
  std::optional<MonthTargets> targets;
  HolidaysLoad holidays;
  if (withTargets_) {
    const ProgramSettingsFile::Loaded program = module_.LoadProgramSettings();
    for (const std::string& problem : program.problems)
      Notice(problem);
    if (program.values.targetMinutes > 0) {
      holidays =
          LoadHolidays(module_.fileSystem(), module_.programDir(), module_.shiftJisDecoder());
      for (const std::string& problem : holidays.problems)
        Notice(problem);
      const LocalDateTime now = module_.clock().Now();
      targets = ApplyTargets(
          totals, key, TargetRuleOf(program.values, &holidays.days, now.year, now.month, now.day));
    }
  }
  std::int64_t others = 0;
  bool anyOther = false;
  const std::vector<DayTotal>& days = totals.days();
  for (std::size_t i = 0; i < days.size(); ++i) {
    const DayTotal& day = days[i];
    const std::optional<int> d = totals.DayOf(day.date);
    if (!d) {
      others += day.minutes;
      anyOther = true;
      continue;
    }
    const int r = *d - 1;
    window_.SetText(CellName(kDateColumn, r), day.date);
    window_.SetText(CellName(kWeekdayColumn, r), WeekdayText(day.weekday));
    window_.SetText(CellName(kTotalColumn, r), TotalText(day.minutes));
    if (targets && i < targets->days.size()) {
      const DayTarget& t = targets->days[i];
      if (t.differenceMinutes)
        window_.SetText(CellName(kDifferenceColumn, r), DifferenceCellText(t));
      // A holiday's date in the colour of the days off, as a Sunday's.
      if (t.holiday)
        picture.DrawDateAsSunday(*d);
    }
  }
  window_.SetText(kMonthTotal, TotalText(totals.totalMinutes()));
  if (targets) {
    window_.SetText(kTargetLine, TargetLineText(*targets));
  }
  if (anyOther)
    window_.SetText(kOtherTotal, "日付が読めない行 " + TotalText(others));
  window_.SetPicture(kPicture, picture);
  window_.SetEnabled(kSaveButton, true);
  shownMonth_ = key;
}

void DaysWindow::OnRedisplay() {
  ShowMonth();
}

void DaysWindow::OnSaveCsv() {
  if (shownMonth_.empty())
    return;
  const std::string month = shownMonth_;
  const std::optional<std::string> chosen = window_.AskSaveFileName(CsvSaveRequest(month));
  if (!chosen || chosen->empty())
    return;
  // The month as it is now on the disk, as the list would show it after 再表示.
  const std::optional<MainModule::MonthLoad> loaded = LoadMonthOrTell(module_, window_, month);
  if (!loaded)
    return;
  // With a target in hakarin.ini, the dates' lines against it, as hakarin-report --days.
  const ProgramSettingsFile::Loaded program = module_.LoadProgramSettings();
  for (const std::string& problem : program.problems)
    Notice(problem);
  const LocalDateTime now = module_.clock().Now();
  HolidaysLoad holidays;
  if (program.values.targetMinutes > 0) {
    holidays = LoadHolidays(module_.fileSystem(), module_.programDir(), module_.shiftJisDecoder());
    for (const std::string& problem : holidays.problems)
      Notice(problem);
  }
  const TargetRule rule =
      TargetRuleOf(program.values, &holidays.days, now.year, now.month, now.day);
  const std::string text = MonthCsvFile(loaded->log, loaded->settings, now.year, month, &rule);
  const std::filesystem::path path = std::u8string(chosen->begin(), chosen->end());
  // Written beside the chosen name and renamed over it: a failure leaves no part of a file.
  // A read-only file or one that is no regular file there is refused and stays, whatever
  // answered the dialog.
  const Status saved =
      ReplaceFileContents(module_.fileSystem(), path, text, Flush::kYes, FileOwner::kUserChosen);
  if (!saved)
    window_.ShowBox(CsvNotSavedMessage(saved.message()));
}

void DaysWindow::OnClose() {
  window_.Unload();
}

}  // namespace hakarin::forms
