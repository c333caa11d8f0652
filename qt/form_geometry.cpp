#include "qt/form_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "forms/geometry.h"
#include "qt/window_frame.h"

namespace hakarin::qt {

int TwipsToPixels(double twips) {
  return forms::TwipsToPixels(twips, kTwipsPerPixel);
}

QRect TwipsRect(const forms::TwipsRect& twips) {
  return QRect(TwipsToPixels(twips.left), TwipsToPixels(twips.top), TwipsToPixels(twips.width),
               TwipsToPixels(twips.height));
}

QMargins FrameOf(const QWidget& w) {
  const QRect inner = w.geometry();
  const QRect outer = w.frameGeometry();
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
  if (known.isNull() && w.windowHandle() != nullptr) {
    if (const auto asked = platform::FrameBeforeShowing(*w.windowHandle()))
      frame = *asked;
  }
  const QSize outer = w.size().grownBy(frame);
  const int left = forms::CentredOffsetPixels(area.width(), outer.width(), kTwipsPerPixel);
  const int top = forms::CentredOffsetPixels(area.height(), outer.height(), kTwipsPerPixel);
  // move() places the outer frame of a top-level window as far as Qt knows the frame; the
  // part it does not know yet is added.
  w.move(area.left() + left + frame.left() - known.left(),
         area.top() + top + frame.top() - known.top());
}

QFont FormFont(const forms::Font& font) {
  QFont f;
  QStringList families{QString::fromUtf8(forms::kFormFontFamily)};
  for (const char* fallback : forms::kFormFontFallbacks)
    families << QString::fromUtf8(fallback);
  f.setFamilies(families);
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(font.points);
  f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  return f;
}

}  // namespace hakarin::qt
