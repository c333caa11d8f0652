// The monthly report window: one month's periods of use, ten rows a page, with the year
// and month boxes and the redisplay, first page, next page and close buttons.
//
// The window keeps no copy of the log or of the settings: every page loads the month's
// log into the main module's LoadedLog and the settings into its Settings, and builds the
// page from there.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "core/main_module.h"
#include "report/page.h"
#include "windows/message_box.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace hakarin {

class FormJoho : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kName = "formjoho";

  // The label arrays of the grid, one per column, in column order.
  static constexpr std::array<const char*, kPageColumns> kColumnNames = {
      "lablsdate", "lablsyobi", "lablstime", "labledate", "lableyobi", "labletime", "lablktime"};

  // Loads the window: builds its controls and runs FormLoad, which shows it (topmost,
  // without taking the focus) and builds the first page of the current month. Message
  // boxes go through `messageBox` when one is given (tests answer them so), otherwise
  // they are shown owned by the window.
  explicit FormJoho(MainModule& module, QWidget* owner = nullptr,
                    MessageBoxFunction messageBox = {});
  ~FormJoho() override;

  // Centres the window, shows it topmost without activating it, fills the year and month
  // lists, puts today's year and month into the boxes and shows the first page.
  void FormLoad();
  // Builds and shows the page that begins at SaveWorkIdx for the month the boxes name.
  void ShowPage();
  // Sets all 70 cells to " ".
  void ClearRows();

  void ComdHyojiClick();
  void ComdtopClick();
  void ComdnextClick();
  // Unloads the window: it is destroyed, and the next opening loads it afresh.
  void ComdtojiruClick();

  // The cell of `row` (0 to 9) in `column` (0 to 6), named e.g. "lablsdate_3".
  QLabel* cell(int row, int column) const { return cells_[row][column]; }
  QComboBox* combnen() const { return combnen_; }
  QComboBox* combtuki() const { return combtuki_; }
  QPushButton* comdtop() const { return comdtop_; }
  QPushButton* comdnext() const { return comdnext_; }

  // The 1-based index of the first record of the page to show; after a page is built,
  // the index at which the next page begins.
  std::int32_t SaveWorkIdx = 1;

 private:
  QMessageBox::StandardButton Ask(const MessageBoxRequest& request);

  MainModule& module_;
  MessageBoxFunction messageBox_;
  QComboBox* combnen_ = nullptr;
  QComboBox* combtuki_ = nullptr;
  QPushButton* comdtop_ = nullptr;
  QPushButton* comdnext_ = nullptr;
  std::array<std::array<QLabel*, kPageColumns>, kPageRows> cells_{};
};

// The box shown for a month without a log: "該当データがありません。", question icon, OK.
MessageBoxRequest NoDataMessage();
// The box shown for a month whose log exists but cannot be read: `logError` (which names
// the file and the reason), warning icon, OK.
MessageBoxRequest UnreadableLogMessage(const std::string& logError);

}  // namespace hakarin
