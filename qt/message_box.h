// The program's message boxes in Qt: a box request (prompt, buttons, icon and default
// button) becomes a QMessageBox with those, titled with the application's title.
#pragma once

#include <QMessageBox>
#include <functional>
#include <memory>

#include "forms/boxes.h"

class QWidget;

namespace hakarin::qt {

// Shows a box modally and answers the button pressed; tests answer them so, without a box.
using BoxFunction = std::function<forms::BoxAnswer(const forms::BoxRequest&)>;

// The box for `request`, not yet shown. It comes above the program's windows that stay on
// top (see KeepAboveTopmostWindows).
std::unique_ptr<QMessageBox> BuildMessageBox(const forms::BoxRequest& request,
                                             QWidget* parent = nullptr);
// Builds the box and runs it; the answer is the button pressed, or what Esc answers when
// the box went away otherwise.
forms::BoxAnswer ShowMessageBox(const forms::BoxRequest& request);
// The same for a box owned by `owner`, so that it stays above that window (also above a
// window that stays on top of all others).
forms::BoxAnswer ShowOwnedMessageBox(QWidget& owner, const forms::BoxRequest& request);

// Loads Qt's own Japanese translation (qtbase_ja, Debian's qt6-translations-l10n) into the
// application whatever the system's language, since the whole interface is Japanese: the
// standard buttons then read はい(Y), いいえ(N), キャンセル and OK. Call once the
// application exists; false when the translation is not installed (the buttons then
// stay in English).
bool LoadToolkitTranslation();

// Makes the top-level window `w` stay on top as well while another window of the program
// stays on top of all others (the report window), so that `w`, shown or brought to the
// front after it, comes above it instead of opening hidden behind it. Call before showing
// or raising `w`. Once none of those is shown any more (the report closes), `w` stays on
// top no longer.
void KeepAboveTopmostWindows(QWidget& w);

}  // namespace hakarin::qt
