#include "qt/form_geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <optional>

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

QPoint CentredTopLeft(forms::Placement placement, const QRect& screen, const QRect& available,
                      const QSize& outer) {
  const forms::PixelPoint at =
      forms::PlaceWindow(placement, {screen.x(), screen.y(), screen.width(), screen.height()},
                         {available.x(), available.y(), available.width(), available.height()},
                         outer.width(), outer.height(), kTwipsPerPixel);
  return {at.x, at.y};
}

namespace {

// How long a window centred without its frame waits for the frame the window manager may
// give it once it is shown.
constexpr int kFrameWaitMs = 5000;

// Where a window goes: `placement` on a screen of geometry `screen` and available geometry
// `available`.
struct Area {
  forms::Placement placement;
  QRect screen;
  QRect available;
};

// Moves the top-level window `w` to the centre of `area`, its outer size being its size
// with `frame`, of which Qt knows `known` so far; returns where it was put.
QPoint CentreWithFrame(QWidget& w, const Area& area, const QMargins& frame, const QMargins& known) {
  const QPoint corner =
      CentredTopLeft(area.placement, area.screen, area.available, w.size().grownBy(frame));
  // move() places the outer frame of a top-level window as far as Qt knows the frame; the
  // part it does not know yet is added.
  const QPoint placed(corner.x() + frame.left() - known.left(),
                      corner.y() + frame.top() - known.top());
  w.move(placed);
  return placed;
}

// A window manager that tells the frame only once the window is mapped (KWin sets
// _NET_FRAME_EXTENTS then, and answers no request for it): the window was centred by its
// inner size, and is centred once more with its frame when the frame is first known, unless
// it has been moved from where it was put meanwhile.
class FrameArrivalWatch : public QObject {
 public:
  FrameArrivalWatch(QWidget& w, const Area& area, QPoint placed)
      : QObject(&w), window_(w), area_(area), placed_(placed) {
    // Woken only when a window's frame is told (the window system's window of `w` may be
    // made anew meanwhile, as when it is lent the stay-on-top flag), when `w` moves, and
    // once more when the wait ends: nothing is polled while no window manager answers (a
    // bare X server).
    changes_ = WatchFrameChanges([this] { Look(); });
    if (!changes_) {
      deleteLater();
      return;
    }
    // The window manager may move the window into its frame after it has told the frame.
    w.installEventFilter(this);
    QTimer::singleShot(kFrameWaitMs, this, [this] { Done(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Move)
      QMetaObject::invokeMethod(
          this, [this] { Look(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  void Look() {
    if (done_)
      return;
    const std::optional<QMargins> frame =
        window_.windowHandle() != nullptr ? FrameNow(*window_.windowHandle()) : std::nullopt;
    if (!frame || frame->isNull())
      return;
    // Where it was put is its inner corner, or its frame's when the window manager put the
    // frame at the point asked for.
    const QPoint inner = window_.geometry().topLeft();
    if (inner != placed_ && inner != placed_ + QPoint(frame->left(), frame->top()))
      return;  // not yet where it was put (or moved away: then until the wait ends)
    CentreWithFrame(window_, area_, *frame, FrameOf(window_));
    Done();
  }

  void Done() {
    // The filter goes with the watch, not from inside its own call.
    done_ = true;
    deleteLater();
  }

  QWidget& window_;  // the parent: it outlives the watch
  Area area_;
  QPoint placed_;
  std::unique_ptr<QObject> changes_;
  bool done_ = false;
};

bool OnX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

QMargins FrameOf(const QWidget& w) {
  const QRect inner = w.geometry();
  const QRect outer = w.frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

void CentreOnScreen(QWidget& w, forms::Placement placement) {
  const QScreen* screen = w.screen() != nullptr ? w.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  const Area area{placement, screen->geometry(), screen->availableGeometry()};
  // Qt learns a window's frame once the window manager has framed it; before the first
  // showing the window manager is asked for the frame it will draw.
  const QMargins known = FrameOf(w);
  QMargins frame = known;
  bool frameKnown = !known.isNull();
  if (!frameKnown && w.windowHandle() != nullptr) {
    if (const auto asked = FrameBeforeShowing(*w.windowHandle())) {
      frame = *asked;
      frameKnown = true;
    }
  }
  const QPoint placed = CentreWithFrame(w, area, frame, known);
  // Centred anew: a watch of an earlier centring has nothing more to do.
  const QObjectList children = w.children();
  for (QObject* child : children) {
    if (auto* earlier = dynamic_cast<FrameArrivalWatch*>(child))
      delete earlier;
  }
  if (!frameKnown && OnX11())
    new FrameArrivalWatch(w, area, placed);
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
