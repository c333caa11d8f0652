// The monthly report window: one month's periods of use, ten rows a page, with the year
// and month boxes and the redisplay, first page, next page and close buttons.
//
// The window keeps no copy of the log or of the settings: every page reads the month's
// log and the settings afresh and builds the page from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_module.h"
#include "forms/form_description.h"
#include "forms/form_window.h"
#include "report/page.h"

namespace hakarin::forms {

class ReportWindow final : public Form {
 public:
  static constexpr const char* kName = "formjoho";

  // The label arrays of the grid, one per column, in column order.
  static constexpr std::array<const char*, kPageColumns> kColumnNames = {
      "lablsdate", "lablsyobi", "lablstime", "labledate", "lableyobi", "labletime", "lablktime"};
  // The cell of `row` (0 to 9) in `column` (0 to 6), named e.g. "lablsdate_3".
  static const std::string& CellName(int row, int column);

  ReportWindow(MainModule& module, FormWindow& window) : module_(module), window_(window) {}

  // Centres the window, shows it topmost without activating it, fills the year and month
  // lists, puts today's year and month into the boxes and shows the first page.
  void FormLoad() override;
  void Click(std::string_view name) override;

  // Builds and shows the page that begins at pageStart() for the month the boxes name.
  void ShowPage();
  // Sets all 70 cells to " ".
  void ClearRows();

  void OnRedisplay();
  void OnFirstPage();
  void OnNextPage();
  // Unloads the window: it is destroyed, and the next opening loads it afresh.
  void OnClose();

  // The 1-based index of the first record of the page to show; after a page is built,
  // the index at which the next page begins.
  std::int32_t pageStart() const { return pageStart_; }

 private:
  std::int32_t pageStart_ = 1;
  MainModule& module_;
  FormWindow& window_;
};

// What a report window shows a month from: its log and the settings, read afresh (a missing
// settings file is written with the defaults). Nothing when the month has no log, or its log
// cannot be read, once `window` has shown the box that says so.
std::optional<MainModule::MonthLoad> LoadMonthOrTell(MainModule& module, FormWindow& window,
                                                     std::string_view monthKey);

// Fills the year and month boxes of a report window (combnen, combtuki) with their items and
// shows today's year and month in them, as text: also a year the list does not hold.
void ShowTodaysMonthInBoxes(FormWindow& window, const LocalDateTime& now);

const FormDescription& ReportWindowDescription();

// The items of the month list: "01" to "12".
std::vector<std::string> ReportMonths();
// The items of the year list: "1998" to "2003", then every later year up to
// `currentYear`.
std::vector<std::string> ReportYears(int currentYear);

// The box shown for a month without a log: "該当データがありません。", OK alone, the
// question icon and the third button as the default (0x220).
BoxRequest NoDataMessage();
// The box shown for a month whose log exists but cannot be read: `logError` (which names
// the file and the reason), a warning and OK.
BoxRequest UnreadableLogMessage(const std::string& logError);

}  // namespace hakarin::forms
