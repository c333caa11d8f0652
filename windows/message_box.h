// The program's message boxes, described as data so a window can take the box as a
// replaceable function and tests can answer it without a dialog ever blocking.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace hakarin {

// The application's title; message boxes show it in their title bar.
inline constexpr const char* kAppTitle = "HKR";

struct MessageBoxRequest {
  QString prompt;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  // The button that Enter presses, and the answer that Esc (or closing the box) gives.
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
};

// Shows a box modally and returns the button pressed.
using MessageBoxFunction = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// The box for `request`, titled with the application's title, not yet shown. It comes
// above the program's windows that stay on top (see KeepAboveTopmostWindows).
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request,
                                             QWidget* parent = nullptr);
// Builds the box and runs it; the answer is the button pressed, or the escape button when
// the box went away otherwise.
QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request);

// Loads Qt's own Japanese translation (qtbase_ja, Debian's qt6-translations-l10n) into the
// application whatever the system's language, since the whole interface is Japanese: the
// standard buttons then read はい(Y), いいえ(N), キャンセル and OK. Call once the
// application exists; false when the translation is not installed (the buttons then
// stay in English).
bool LoadToolkitTranslation();

// Makes the top-level window `w` stay on top as well while another window of the program
// stays on top of all others (the report window), so that `w`, shown or brought to the
// front after it, comes above it instead of opening hidden behind it. Call before showing
// or raising `w`.
void KeepAboveTopmostWindows(QWidget& w);

}  // namespace hakarin
