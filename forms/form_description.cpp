#include "forms/form_description.h"

namespace hakarin::forms {

int FormDescription::IndexOf(std::string_view controlName) const {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == controlName)
      return static_cast<int>(i);
  }
  return -1;
}

bool TakesFocus(const Control& c) {
  return c.kind == ControlKind::kButton || c.kind == ControlKind::kTextCombo ||
         c.kind == ControlKind::kOption || c.kind == ControlKind::kCheck;
}

std::vector<std::string> FormDescription::FocusOrder() const {
  if (!tabOrder.empty())
    return tabOrder;
  std::vector<std::string> order;
  for (const Control& c : controls) {
    if (TakesFocus(c))
      order.push_back(c.name);
  }
  return order;
}

const Control* FormDescription::Find(std::string_view controlName) const {
  const int i = IndexOf(controlName);
  return i < 0 ? nullptr : &controls[static_cast<std::size_t>(i)];
}

}  // namespace hakarin::forms
