/*
 * Builds the labels, buttons and combo boxes that windows place by pixel rectangle, and prepares
 * and shows their message boxes. Each control becomes a child of the given parent, which deletes
 * it, so callers keep the returned pointers without owning them.
 */
#include "windows/form_controls.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace hakarin::forms {

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect,
                 const QFont& font, Qt::Alignment alignment) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setGeometry(rect);
  l->setFont(font);
  l->setAlignment(alignment);
  return l;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, const QRect& rect,
                       const QFont& font) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(rect);
  b->setFont(font);
  b->setAutoDefault(false);
  return b;
}

QComboBox* AddTextCombo(QWidget* parent, const char* name, const QRect& rect) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setGeometry(rect);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setCompleter(nullptr);
  return c;
}

void SetComboText(QComboBox& box, const QString& text) {
  const int i = box.findText(text);
  if (i >= 0)
    box.setCurrentIndex(i);
  // Runs even without a match: the search is exact, so "5" does not find the item "05", and the
  // box then shows "5" while its current index stays as it was.
  box.setEditText(text);
}

MessageBoxRequest TellingBox(const QString& prompt, QMessageBox::Icon icon) {
  MessageBoxRequest r;
  r.prompt = prompt;
  r.icon = icon;
  r.buttons = QMessageBox::Ok;
  r.defaultButton = QMessageBox::Ok;
  r.escapeButton = QMessageBox::Ok;
  return r;
}

QMessageBox::StandardButton ShowOwnedMessageBox(QWidget& owner, const MessageBoxRequest& request) {
  // The owner is the box's parent; exec() blocks in its own event loop until an answer is given.
  const auto box = BuildMessageBox(request, &owner);
  return static_cast<QMessageBox::StandardButton>(box->exec());
}

}  // namespace hakarin::forms
