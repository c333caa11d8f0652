// The windows the tray window opens, by name: their descriptions and their handlers.
#pragma once

#include <memory>
#include <string_view>

#include "core/main_module.h"
#include "forms/form_description.h"
#include "forms/form_window.h"

namespace hakarin::forms {

// The windows the tray window opens, by name.
inline constexpr const char* kFormNames[] = {"formjoho", "formdays", "formoption", "formversion"};

// The description of the window `name` (formjoho, formdays, formoption, formversion), or nullptr.
const FormDescription* Describe(std::string_view name);
// The description of the window `name` as it is made now for `module`: the days window
// with the target's column while a target is set (MakeForm gives it the handlers to match).
const FormDescription* Describe(std::string_view name, const MainModule& module);
// The event handlers of the window `name` on `window`, or nullptr for another name.
std::unique_ptr<Form> MakeForm(std::string_view name, MainModule& module, FormWindow& window);

}  // namespace hakarin::forms
