#include "forms/forms.h"

#include "forms/formdays.h"
#include "forms/formjoho.h"
#include "forms/formoption.h"
#include "forms/formversion.h"

namespace hakarin::forms {

const FormDescription* Describe(std::string_view name) {
  if (name == FormJoho::kName)
    return &FormJohoDescription();
  if (name == FormDays::kName)
    return &FormDaysDescription();
  if (name == FormOption::kName)
    return &FormOptionDescription();
  if (name == FormVersion::kName)
    return &FormVersionDescription();
  return nullptr;
}

const FormDescription* Describe(std::string_view name, const MainModule& module) {
  if (name == FormDays::kName && DaysWithTargets(module))
    return &FormDaysTargetDescription();
  return Describe(name);
}

std::unique_ptr<Form> MakeForm(std::string_view name, MainModule& module, FormWindow& window) {
  if (name == FormJoho::kName)
    return std::make_unique<FormJoho>(module, window);
  if (name == FormDays::kName)
    return std::make_unique<FormDays>(module, window, DaysWithTargets(module));
  if (name == FormOption::kName)
    return std::make_unique<FormOption>(module, window);
  if (name == FormVersion::kName)
    return std::make_unique<FormVersion>(window, BuildAuthorInfo());
  return nullptr;
}

}  // namespace hakarin::forms
