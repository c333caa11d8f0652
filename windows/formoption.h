// The options dialog: the unit time, the rounding of start and end times and the report's
// display mode. It shows the shared settings when it opens and writes them back on OK.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "core/main_module.h"
#include "windows/message_box.h"

class QComboBox;
class QRadioButton;

namespace hakarin {

class FormOption : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kName = "formoption";

  // Loads the dialog: builds its controls and runs FormLoad; it is not shown yet. A
  // dialog without a parent has its own button in the task bar. Message boxes go through
  // `messageBox` when one is given (tests answer them so); otherwise they are shown owned
  // by the dialog.
  explicit FormOption(MainModule& module, QWidget* parent = nullptr,
                      MessageBoxFunction messageBox = {});
  ~FormOption() override;

  // Centres the dialog, fills the unit list, loads (or creates) the settings file and
  // shows the settings.
  void FormLoad();
  // OK: checks the unit text, stores the controls into the shared settings, writes them
  // and closes. A unit text that is not allowed is refused before anything is touched, and
  // a settings file that exists but cannot be read is replaced only after the user agrees.
  void ComdokClick();
  // Cancel and Close: close without saving.
  void ComdcancelClick();
  void CmndtojiruClick();

  QComboBox* combTani() const { return combTani_; }

 private:
  void ShowSettings();
  QMessageBox::StandardButton Ask(const MessageBoxRequest& request);
  // Whether OK may write the settings file: yes, unless it exists but cannot be read and
  // the user, asked, does not agree to replace it.
  bool MayReplaceSettingsFile();

  MainModule& module_;
  MessageBoxFunction messageBox_;
  QComboBox* combTani_ = nullptr;
  // Each frame's option buttons, in the order of the values they stand for (1, 2, 3).
  std::array<QRadioButton*, 3> startOptions_{};
  std::array<QRadioButton*, 3> endOptions_{};
  std::array<QRadioButton*, 2> displayOptions_{};
};

// The unit time a text of the unit box gives: a whole number from 1 to 60, with leading
// zeros and blanks around it allowed ("07", " 7 "); full-width digits and blanks count as
// their ASCII forms. Nothing for any other text.
std::optional<std::int16_t> ParseUnitText(const QString& text);

// The box that refuses a unit text, saying what is allowed.
MessageBoxRequest UnitRefusedMessage();
// The box that tells the settings could not be written, and why.
MessageBoxRequest SaveFailedMessage(const Status& st);
// The box that tells the settings file cannot be read and the defaults are shown.
MessageBoxRequest UnreadableSettingsMessage(const Status& st);
// The question OK asks before it replaces a settings file that cannot be read.
MessageBoxRequest ReplaceUnreadableQuestion();

}  // namespace hakarin
