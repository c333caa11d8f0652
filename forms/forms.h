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
// The event handlers of the window `name` on `window`, or nullptr for another name.
std::unique_ptr<Form> MakeForm(std::string_view name, MainModule& module, FormWindow& window);

}  // namespace hakarin::forms
