/*
 * Builds an empty, titled window and returns it unshown.
 */
#include "windows/placeholder_window.h"

#include <QWidget>

#include "windows/form_geometry.h"

namespace hakarin {

QWidget* MakePlaceholderWindow(const QString& objectName, const QString& title, QWidget* owner) {
  // Qt::Window makes it a separate top-level window even when it has a parent.
  auto* w = new QWidget(owner, Qt::Window);
  w->setObjectName(objectName);
  w->setWindowTitle(title);
  w->resize(forms::TwipsToPixels(6000), forms::TwipsToPixels(4000));
  forms::CentreOnScreen(*w);
  return w;
}

}  // namespace hakarin
