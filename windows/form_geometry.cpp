/*
 * Turns layouts given in twips into Qt pixels, centres windows and prepares their fonts and label
 * texts. Conversions go through ToInt32, so they share one rounding rule and saturate instead of
 * overflowing. Centring works in twips and returns to pixels only for the final move.
 */
#include "windows/form_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <cmath>
#include <limits>

#include "platform/window_frame.h"

namespace hakarin::forms {

double RoundHalfEven(double value) {
  if (!std::isfinite(value))
    return value;
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5)
    return lower + 1;
  if (fraction < 0.5)
    return lower;
  // An exact half goes to the even side: for -2.5 lower is -3, which is odd, so the result is -2.
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

std::int32_t ToInt32(double value) {
  // NaN would fail both range checks below and reach the cast, which is undefined for it.
  if (std::isnan(value))
    return 0;
  const double r = RoundHalfEven(value);
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (r <= kMin)
    return kMin;
  if (r >= kMax)
    return kMax;
  return static_cast<std::int32_t>(r);
}

int TwipsToPixels(double twips) {
  return ToInt32(twips / kTwipsPerPixel);
}

QRect TwipsRect(int left, int top, int width, int height) {
  // Each value is rounded by itself, so a right edge can be a pixel off the rounded sum: left 7
  // and width 7 both give 0, though 14 twips round to 1.
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
               TwipsToPixels(height));
}

std::int32_t CentredOffsetTwips(double screenTwips, double outerTwips) {
  return ToInt32(screenTwips - outerTwips) / 2;
}

QMargins FrameOf(const QWidget& w) {
  const QRect inner = w.geometry();
  const QRect outer = w.frameGeometry();
  // QRect's right() and bottom() lie one pixel inside the true edge, but the differences cancel
  // that.
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void CentreOnScreen(QWidget& w) {
  const QScreen* screen = w.screen() != nullptr ? w.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  const QRect area = screen->geometry();
  // Qt learns a window's frame once the window manager has framed it; before the first
  // showing the window manager is asked for the frame it will draw.
  const QMargins known = FrameOf(w);
  QMargins frame = known;
  // Null margins mean no frame or one not known yet; asking needs the native window, so callers
  // create it first, as with winId().
  if (known.isNull() && w.windowHandle() != nullptr) {
    if (const auto asked = platform::FrameBeforeShowing(*w.windowHandle()))
      frame = *asked;
  }
  const QSize outer = w.size().grownBy(frame);
  // For a 1920 pixel screen and a 400 pixel window: 28800 - 6000 = 22800 twips, halved to 11400,
  // which is 760 pixels.
  const int left =
      TwipsToPixels(CentredOffsetTwips(PixelsToTwips(area.width()), PixelsToTwips(outer.width())));
  const int top = TwipsToPixels(
      CentredOffsetTwips(PixelsToTwips(area.height()), PixelsToTwips(outer.height())));
  // move() places the outer frame of a top-level window as far as Qt knows the frame; the
  // part it does not know yet is added.
  w.move(area.left() + left + frame.left() - known.left(),
         area.top() + top + frame.top() - known.top());
}

QFont FormFont(double pointSize, bool bold) {
  QFont f;
  QStringList families{QString::fromUtf8(kFormFontFamily)};
  for (const char* fallback : kFormFontFallbacks)
    families << QString::fromUtf8(fallback);
  f.setFamilies(families);
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(pointSize);
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  return f;
}

QString LabelLines(const QString& text) {
  QString out = text;
  // Pairs go first; otherwise the next replacement would turn each one into two line breaks.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

}  // namespace hakarin::forms
