#include "forms/form_description.h"

namespace hakarin::forms {

int FormDescription::IndexOf(std::string_view controlName) const {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].name == controlName)
      return static_cast<int>(i);
  }
  return -1;
}

const Control* FormDescription::Find(std::string_view controlName) const {
  const int i = IndexOf(controlName);
  return i < 0 ? nullptr : &controls[static_cast<std::size_t>(i)];
}

}  // namespace hakarin::forms
