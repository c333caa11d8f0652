// Twips, fonts and centring for the Qt windows.
//
// Qt lays widgets out in device-independent pixels, 96 to the inch whatever the screen
// (high-DPI scaling happens below them), so a twip is always 1/15 of a Qt pixel.
#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>

#include "forms/form_description.h"

class QWidget;

namespace hakarin::qt {

inline constexpr int kTwipsPerPixel = 15;

// Twips to Qt pixels, rounded to the nearest pixel (halves to even).
int TwipsToPixels(double twips);
// A rectangle given in twips, in pixels.
QRect TwipsRect(const forms::TwipsRect& twips);

// Where a window of outer size `outer` goes by `placement` (forms::PlaceWindow): centred on
// `screen`, or in `available`, the screen's available geometry (its work area).
QPoint CentredTopLeft(forms::Placement placement, const QRect& screen, const QRect& available,
                      const QSize& outer);

// Moves the top-level window `w` to the centre of its screen by the windows' rule
// (forms::CentredOffsetTwips), or by `placement` to that of its screen's available
// geometry, its size staying as it is. The outer size is the window
// with the window manager's frame, known from the window system or, before the window is
// first shown, asked of the window manager; on Wayland, where a program cannot place its
// windows, the compositor places it.
void CentreOnScreen(QWidget& w, forms::Placement placement = forms::Placement::kCentredOnScreen);
// The frame around the top-level window `w` as Qt knows it now (none until the window
// manager has framed it, or when it has none).
QMargins FrameOf(const QWidget& w);

// The windows' font face at `font`'s size and weight, with the faces that stand in for it
// where it is not installed.
QFont FormFont(const forms::Font& font);

}  // namespace hakarin::qt
