// The picture control in Qt: the shapes of the month's picture drawn with QPainter,
// scaled to fit the control with their proportions kept.
#pragma once

#include <QWidget>
#include <vector>

#include "report/month_picture.h"

class QPainter;

namespace hakarin::qt {

// Draws `shapes`, laid out on a picture `width` x `height` pixels, into `painter` as they
// are; the caller sets the painter's scale.
void PaintShapes(QPainter& painter, const std::vector<PictureShape>& shapes, double width,
                 double height);

class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent) : QWidget(parent) {}

  void SetPicture(const MonthPicture& picture);
  void Clear();
  const std::vector<PictureShape>& shapes() const { return shapes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<PictureShape> shapes_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace hakarin::qt
