#include "windows/message_box.h"

#include <QAbstractButton>
#include <QPushButton>

namespace hakarin {

std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(request.icon, QString::fromLatin1(kAppTitle),
                                           request.prompt, request.buttons, parent);
  if (request.defaultButton != QMessageBox::NoButton)
    box->setDefaultButton(request.defaultButton);
  if (request.escapeButton != QMessageBox::NoButton)
    box->setEscapeButton(request.escapeButton);
  return box;
}

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request) {
  auto box = BuildMessageBox(request);
  box->exec();
  QAbstractButton* clicked = box->clickedButton();
  if (clicked == nullptr)
    return request.escapeButton;
  return box->standardButton(clicked);
}

}  // namespace hakarin
