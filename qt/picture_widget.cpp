/*
 * Paints a month picture, kept as a list of shapes in the picture's own units, scaled to fit the
 * widget. SetPicture and Clear change the kept list and request a repaint; paintEvent then scales
 * the painter and hands the list to PaintShapes, which works on whatever painter it is given.
 * Shapes are drawn in list order, so a later one covers an earlier one.
 */
#include "qt/picture_widget.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace hakarin::qt {
namespace {

QColor ColourOf(const Rgb& c) {
  return QColor(c.red, c.green, c.blue);
}

// A missing stroke or fill is set as no pen or no brush, because the painter would otherwise keep
// the previous shape's.
void SetPaint(QPainter& p, const ShapePaint& paint) {
  p.setPen(paint.stroke ? QPen(ColourOf(*paint.stroke), paint.strokeWidth) : QPen(Qt::NoPen));
  p.setBrush(paint.fill ? QBrush(ColourOf(*paint.fill)) : QBrush(Qt::NoBrush));
}

}  // namespace

void PaintShapes(QPainter& p, const std::vector<PictureShape>& shapes, double width,
                 double height) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const PictureShape& s : shapes) {
    const ShapePaint paint = PaintOf(s.style);
    switch (s.kind) {
      case ShapeKind::kBackground:
        p.fillRect(QRectF(0, 0, width, height), Qt::white);
        break;
      case ShapeKind::kRect:
        SetPaint(p, paint);
        p.drawRect(QRectF(s.x, s.y, s.width, s.height));
        break;
      case ShapeKind::kLine:
        SetPaint(p, paint);
        p.drawLine(QPointF(s.x, s.y), QPointF(s.x2, s.y2));
        break;
      case ShapeKind::kCircle:
        SetPaint(p, paint);
        p.drawEllipse(QPointF(s.x, s.y), s.radius, s.radius);
        break;
      case ShapeKind::kMark: {
        SetPaint(p, paint);
        // A triangle standing on its tip, as y grows downwards: for (100, 50) the upper corners
        // are (95, 45) and (105, 45).
        QPainterPath path;
        path.moveTo(s.x, s.y);
        path.lineTo(s.x - 5, s.y - 5);
        path.lineTo(s.x + 5, s.y - 5);
        path.closeSubpath();
        p.drawPath(path);
        break;
      }
      case ShapeKind::kText: {
        QFont font = p.font();
        font.setPixelSize(static_cast<int>(paint.fontPixels));
        font.setBold(paint.bold);
        p.setFont(font);
        p.setPen(ColourOf(paint.fill.value_or(Rgb{})));
        const QString text = QString::fromStdString(s.text);
        // drawText takes the left end of the baseline, so the anchor is worked out here: text 40
        // wide at x 100 starts at 80 for kMiddle and at 60 for kEnd.
        const double advance = QFontMetricsF(font).horizontalAdvance(text);
        const double x = paint.anchor == TextAnchor::kMiddle ? s.x - advance / 2
                         : paint.anchor == TextAnchor::kEnd  ? s.x - advance
                                                             : s.x;
        p.drawText(QPointF(x, s.y), text);
        break;
      }
      case ShapeKind::kPeriodBegin:  // the row's cells: a tooltip in SVG, nothing drawn
      case ShapeKind::kPeriodEnd:
        break;
    }
  }
}

void PictureWidget::SetPicture(const MonthPicture& picture) {
  shapes_ = picture.shapes();
  width_ = picture.width();
  height_ = picture.height();
  update();
}

void PictureWidget::Clear() {
  shapes_.clear();
  update();
}

void PictureWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (shapes_.empty() || width_ <= 0 || height_ <= 0)
    return;
  // The smaller ratio keeps the proportions and fits both sides: a 400 by 200 picture in an 800 by
  // 600 widget is doubled, filling the top 400 pixels.
  const double scale = std::min(width() / width_, height() / height_);
  p.scale(scale, scale);
  PaintShapes(p, shapes_, width_, height_);
}

}  // namespace hakarin::qt
