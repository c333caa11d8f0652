// Controls as the program's windows make them: placed in twips, named, with their font.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "windows/message_box.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace hakarin::forms {

// A label named `name` at `rect` (pixels; see TwipsRect).
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                 const QFont& font, Qt::Alignment alignment);

// A command button named `name`; it is never pressed by Enter elsewhere in the window.
QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, const QRect& rect,
                       const QFont& font);

// A combo box whose text is typed or picked from its list. The program reads and sets its
// text: the list stays as the window filled it (nothing typed is added to it) and nothing
// typed is completed from it.
QComboBox* AddTextCombo(QWidget* parent, const char* name, const QRect& rect);

// Sets a text combo box's text; the list item with that text, if any, becomes current.
void SetComboText(QComboBox& box, const QString& text);

// A box that tells something: `prompt`, `icon` and an OK button alone.
MessageBoxRequest TellingBox(const QString& prompt, QMessageBox::Icon icon);

// Shows a message box owned by `owner`, so that it stays above that window (also above a
// window that stays on top of all others); returns the button pressed.
QMessageBox::StandardButton ShowOwnedMessageBox(QWidget& owner, const MessageBoxRequest& request);

}  // namespace hakarin::forms
