// Geometry and fonts shared by the program's windows.
//
// The windows are laid out in twips (1/1440 inch). Qt lays widgets out in
// device-independent pixels, 96 to the inch whatever the screen (high-DPI scaling happens
// below them), so a twip is always 1/15 of a Qt pixel.
#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace hakarin::forms {

inline constexpr int kTwipsPerPixel = 15;

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);
// The nearest signed 32-bit integer, halves to even; values beyond the range saturate.
std::int32_t ToInt32(double value);

// Twips to Qt pixels, rounded to the nearest pixel (halves to even).
int TwipsToPixels(double twips);
inline double PixelsToTwips(double pixels) {
  return pixels * kTwipsPerPixel;
}
// A rectangle given in twips (left, top, width, height), in pixels.
QRect TwipsRect(int left, int top, int width, int height);

// One coordinate of a window centred on the screen: the difference of the screen's and
// the window's outer extent, rounded to whole twips (halves to even), halved with the
// quotient truncated toward zero. A screen smaller than the window gives a negative value.
std::int32_t CentredOffsetTwips(double screenTwips, double outerTwips);

// Moves the top-level window `w` to the centre of its screen by the rule above, its size
// staying as it is. The outer size is the window with the window manager's frame, known
// from the window system or, before the window is first shown, asked of the window
// manager; on Wayland, where a program cannot place its windows, the compositor places it.
void CentreOnScreen(QWidget& w);
// The frame around the top-level window `w` as Qt knows it now (none until the window
// manager has framed it, or when it has none).
QMargins FrameOf(const QWidget& w);

// The windows' font face, and the proportional Japanese sans serifs that stand in for it
// where it is not installed, best first: IPA P Gothic has the same metrics, so text fits
// its labels as designed; Noto Sans CJK JP is taller and may clip at the bottom.
inline constexpr const char* kFormFontFamily = "ＭＳ Ｐゴシック";
inline constexpr const char* kFormFontFallbacks[] = {"MS PGothic", "IPAPGothic",
                                                     "Noto Sans CJK JP"};
QFont FormFont(double pointSize, bool bold = false);

// A window text with line breaks as the windows write them (carriage return, or carriage
// return and line feed) in the form a Qt label shows as separate lines.
QString LabelLines(const QString& text);

}  // namespace hakarin::forms
