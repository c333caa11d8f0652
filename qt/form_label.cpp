#include "qt/form_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace hakarin::qt {

int FormLabel::linePitch() const {
  return std::max(1, QFontInfo(font()).pixelSize());
}

void FormLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QFontMetrics metrics(font());
  const int pitch = linePitch();
  // The first baseline where a line of the designed face has it: its ascent, taken as the
  // larger part of the em.
  int baseline = area.top() + std::min(metrics.ascent(), pitch - pitch / 8);
  const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  for (const QString& line : text().split(QLatin1Char('\n'))) {
    const int width = metrics.horizontalAdvance(line);
    int x = area.left();
    if (h & Qt::AlignHCenter)
      x = area.left() + (area.width() - width) / 2;
    if (h & Qt::AlignRight)
      x = area.right() + 1 - width;
    painter.drawText(x, baseline, line);
    baseline += pitch;
  }
}

}  // namespace hakarin::qt
