// The program's message boxes as MessageBoxW shows them: the MB_ flags of a box request's
// buttons, icon and default button, and the answer of the button pressed.
#pragma once

#include <windows.h>

#include "forms/boxes.h"

namespace hakarin::win32 {

// The flags MessageBoxW takes for `request`'s buttons, icon and default button.
UINT MessageBoxFlags(const forms::BoxRequest& request);

// The answer of MessageBoxW's result `id` for a box of `buttons`; 0, a box that went with
// its owner before it was answered, answers what changes nothing.
forms::BoxAnswer MessageBoxAnswer(int id, forms::BoxButtons buttons);

// Shows `request` owned by `owner` (nullptr: by no window), titled with the application's
// title, and answers the button pressed.
forms::BoxAnswer ShowMessageBox(HWND owner, const forms::BoxRequest& request);

}  // namespace hakarin::win32
