// The month's use by date: for the month the year and month boxes name, each date's total
// (its rows' rounded minutes, counted on the date their start shows), the month's total
// and the month as a picture; and the month saved as CSV for a spreadsheet program.
//
// Like the report window it keeps no copy of the log: 再表示 and CSVで保存 read the month
// afresh and walk what they read.
#pragma once

#include <string>
#include <string_view>

#include "core/main_module.h"
#include "forms/form_description.h"
#include "forms/form_window.h"
#include "report/day_targets.h"

namespace hakarin::forms {

class FormDays final : public Form {
 public:
  static constexpr const char* kName = "formdays";
  // Rows of the list: one per date, as many as the longest month has.
  static constexpr int kRows = 31;

  // The cells of the list, one array per column: date, weekday, the date's total.
  static constexpr const char* kDateColumn = "labldate";
  static constexpr const char* kWeekdayColumn = "lablyobi";
  static constexpr const char* kTotalColumn = "labltotal";
  // With a target (DaysWithTargets): each date's difference from it.
  static constexpr const char* kDifferenceColumn = "labldiff";
  // The cell of `row` (0 to 30) in the column `column` (one of the three above), e.g.
  // "labltotal_4".
  static std::string CellName(std::string_view column, int row);
  static constexpr const char* kMonthTotal = "lablmonthtotal";
  // What the rows of a damaged log add up to whose start names no date of the month;
  // empty when there are none.
  static constexpr const char* kOtherTotal = "lablother";
  static constexpr const char* kPicture = "picmonth";
  static constexpr const char* kSaveButton = "comdcsv";
  // With a target: the month's target, over and under.
  static constexpr const char* kTargetLine = "lablmokuhyo";

  // `withTargets`: the window is made from FormDaysTargetDescription.
  FormDays(MainModule& module, FormWindow& window, bool withTargets = false)
      : module_(module), window_(window), withTargets_(withTargets) {}

  // Centres the window, fills the year and month lists, puts today's year and month into
  // the boxes and shows that month.
  void FormLoad() override;
  void Click(std::string_view name) override;

  // Shows the month the boxes name.
  void ComdHyojiClick();
  // Asks where to save the month shown and saves it there as CSV.
  void ComdcsvClick();
  void ComdtojiruClick();

  // The month (YYYYMM) the window shows; empty while it shows none.
  const std::string& shownMonth() const { return shownMonth_; }

 private:
  void ShowMonth();
  void ClearMonth();

  MainModule& module_;
  FormWindow& window_;
  const bool withTargets_;
  std::string shownMonth_;
};

// The window as it is without a target, and with one: a column of each date's difference
// (the picture moved right by its width) and the month's line of target, over and under.
const FormDescription& FormDaysDescription();
const FormDescription& FormDaysTargetDescription();
// Whether a days window made now is made with the target's column: hakarin.ini's target,
// as the program follows it, is set.
bool DaysWithTargets(const MainModule& module);

// A date's cell of the differences: "+01:15", today's "-05:00 途中", " " for none.
std::string DifferenceCellText(const DayTarget& day);
// The month's line: "目標 64:00（今日まで）　超過 02:30　不足 38:00".
std::string TargetLineText(const MonthTargets& targets);

// The save dialog for the month `month` (YYYYMM): its title, the name it proposes
// ("hakarin-202612.csv") and the kind of file.
SaveFileRequest CsvSaveRequest(std::string_view month);

// The box shown when the CSV could not be saved: `why` names the file and the reason.
BoxRequest CsvNotSavedMessage(const std::string& why);

}  // namespace hakarin::forms
