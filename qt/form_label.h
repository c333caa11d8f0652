// A label that lays out its lines the way the windows were designed: one line every em of
// its font, whatever face stands in for the designed one. A face with more room above or
// below its letters than "ＭＳ Ｐゴシック" would otherwise push the last lines of a text
// sized for that face out of its label.
#pragma once

#include <QLabel>

namespace hakarin::qt {

class FormLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  // Distance from one line's baseline to the next, in pixels.
  int linePitch() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace hakarin::qt
