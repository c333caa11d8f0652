// The options dialog: the unit time, the rounding of start and end times and the report's
// display mode, then the program's own settings (sleep records, locks and time without
// input that count as away, the daily target and the working days).
// It shows HK.ini and hakarin.ini when it opens and writes them back on OK.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/main_module.h"
#include "forms/form_description.h"
#include "forms/form_window.h"

namespace hakarin::forms {

class FormOption final : public Form {
 public:
  static constexpr const char* kName = "formoption";

  FormOption(MainModule& module, FormWindow& window) : module_(module), window_(window) {}

  // Centres the dialog, fills the unit list, loads (or creates) the settings file and
  // shows the settings.
  void FormLoad() override;
  void Click(std::string_view name) override;

  // OK: checks the unit text (and the away and idle minutes, when their check boxes are
  // on), saves the controls' values into both settings files, has the run follow the
  // program's own at once, and closes. A text that is not allowed is refused before anything is
  // touched, and a settings file that exists but cannot be read is replaced only after the user
  // agrees (hakarin.ini is never replaced while it cannot be read).
  void ComdokClick();
  // Cancel and Close: close without saving.
  void ComdcancelClick();
  void CmndtojiruClick();
  // The away check box: its minutes box is enabled while it is on.
  void ChekAwayClick();
  // The idle check box: the same for the minutes without input.
  void ChekIdleClick();
  // The target's check box: the target and the working days are enabled while it is on.
  void ChekTargetClick();

 private:
  void ShowSettings(const Settings& s);
  void ShowProgramSettings();
  // Whether OK may write the settings file: yes, unless it exists but cannot be read and
  // the user, asked, does not agree to replace it.
  bool MayReplaceSettingsFile();

  MainModule& module_;
  FormWindow& window_;
  // HK.ini and hakarin.ini as the dialog showed them.
  Settings shownSettings_;
  ProgramSettings shownProgramSettings_;
};

const FormDescription& FormOptionDescription();

// The unit time a text of the unit box gives: a whole number from 1 to 60, with leading
// zeros and blanks around it allowed ("07", " 7 "); full-width digits and blanks count as
// their ASCII forms. Nothing for any other text.
std::optional<std::int16_t> ParseUnitText(std::string_view text);

// The minutes a text of the away box gives: a whole number from 1 to 1440, read as the
// unit box's text is. Nothing for any other text.
std::optional<int> ParseAwayText(std::string_view text);
// The same for the idle box.
std::optional<int> ParseIdleText(std::string_view text);

// The minutes a text of the target box gives: hours and minutes ("8:00", "７：３０"; the
// minutes in two digits) or minutes alone ("450"), from 1 to 1440, blanks and full-width
// digits read as the unit box's text is. Nothing for any other text.
std::optional<int> ParseTargetText(std::string_view text);
// The text the target box shows for `minutes`: "8:00", "7:45".
std::string TargetText(int minutes);

// The box that refuses a unit text, saying what is allowed.
BoxRequest UnitRefusedMessage();
// The box that refuses a text of the away minutes.
BoxRequest AwayRefusedMessage();
// The box that refuses a text of the idle minutes.
BoxRequest IdleRefusedMessage();
// The boxes that refuse a text of the target, and a target without a working day.
BoxRequest TargetRefusedMessage();
BoxRequest WorkDaysRefusedMessage();
// The box that tells the settings could not be written, and why: `settings` is what saving
// HK.ini gave, `program` what saving hakarin.ini gave (at least one of them failed). Where
// one of the two was saved it says which.
BoxRequest SaveFailedMessage(const Status& settings, const Status& program);
// The box that tells the settings file cannot be read and the defaults are shown.
BoxRequest UnreadableSettingsMessage(const Status& st);
// The question OK asks before it replaces a settings file that cannot be read.
BoxRequest ReplaceUnreadableQuestion();

}  // namespace hakarin::forms
