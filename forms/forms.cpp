#include "forms/forms.h"

#include "forms/about_window.h"
#include "forms/days_window.h"
#include "forms/options_dialog.h"
#include "forms/report_window.h"

namespace hakarin::forms {

const FormDescription* Describe(std::string_view name) {
  if (name == ReportWindow::kName)
    return &ReportWindowDescription();
  if (name == DaysWindow::kName)
    return &DaysWindowDescription();
  if (name == OptionsDialog::kName)
    return &OptionsDialogDescription();
  if (name == AboutWindow::kName)
    return &AboutWindowDescription();
  return nullptr;
}

const FormDescription* Describe(std::string_view name, const MainModule& module) {
  if (name == DaysWindow::kName && DaysWithTargets(module))
    return &DaysWindowTargetDescription();
  return Describe(name);
}

std::unique_ptr<Form> MakeForm(std::string_view name, MainModule& module, FormWindow& window) {
  if (name == ReportWindow::kName)
    return std::make_unique<ReportWindow>(module, window);
  if (name == DaysWindow::kName)
    return std::make_unique<DaysWindow>(module, window, DaysWithTargets(module));
  if (name == OptionsDialog::kName)
    return std::make_unique<OptionsDialog>(module, window);
  if (name == AboutWindow::kName)
    return std::make_unique<AboutWindow>(window, BuildAuthorInfo());
  return nullptr;
}

}  // namespace hakarin::forms
