// Twips and pixels, and the centring rule every window follows at load.
//
// The windows are laid out in twips (1/1440 inch). A toolkit places them in pixels: Qt in
// device-independent pixels, 96 to the inch, so 15 twips to a pixel; Win32 in the screen's
// own pixels, 1440 / dots per inch twips to a pixel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hakarin::forms {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);
// The nearest signed 32-bit integer, halves to even; values beyond the range saturate.
std::int32_t ToInt32(double value);

// Twips to pixels of `twipsPerPixel` twips each, rounded to the nearest pixel (halves to
// even), and back.
int TwipsToPixels(double twips, double twipsPerPixel);
inline double PixelsToTwips(double pixels, double twipsPerPixel) {
  return pixels * twipsPerPixel;
}

// One coordinate of a window centred on the screen: the difference of the screen's and
// the window's outer extent, rounded to whole twips (halves to even), halved with the
// quotient truncated toward zero. A screen smaller than the window gives a negative value.
std::int32_t CentredOffsetTwips(double screenTwips, double outerTwips);
// The same rule on extents in pixels, the result in pixels.
int CentredOffsetPixels(int screenPixels, int outerPixels, double twipsPerPixel);

// Where a window is put when it loads. The windows the program was first made with are
// centred on the screen by the rule above, as they always were; the windows of this
// program's own design, larger ones among them, are centred in the work area (the screen
// without the task bar), so that no part of them lies under the task bar.
enum class Placement {
  kCentredOnScreen,
  kCentredInWorkArea,
};

// A rectangle of the screen in pixels.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The top left corner of a window of outer size `outerWidth` x `outerHeight` pixels as
// `placement` puts it on `screen`, whose work area is `workArea`: centred on the screen by
// CentredOffsetPixels (negative where the screen is smaller); or centred in the work area by
// the same rule, but never above or left of it, so that a window larger than the work area
// keeps its title bar in reach.
struct PixelPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
PixelPoint PlaceWindow(Placement placement, const PixelRect& screen, const PixelRect& workArea,
                       int outerWidth, int outerHeight, double twipsPerPixel);

// The most a window system draws around a window's client area, in twips: Windows' title
// bar with its top border (31 pixels at 96 dots per inch, scaled with the resolution), and
// its border on the other sides (8 pixels); the window managers of Linux draw less or as
// much. A window fits a work area when its client area and this frame do.
inline constexpr int kFrameTopTwips = 465;
inline constexpr int kFrameEdgeTwips = 120;

// The windows' font face, and the proportional Japanese sans serifs that stand in for it
// where it is not installed, best first: IPA P Gothic has the same metrics, so text fits
// its labels as designed; Noto Sans CJK JP is taller and may clip at the bottom.
inline constexpr const char* kFormFontFamily = "ＭＳ Ｐゴシック";
inline constexpr const char* kFormFontFallbacks[] = {"MS PGothic", "IPAPGothic",
                                                     "Noto Sans CJK JP"};
// The character set of the windows' fonts: Shift-JIS, the Japanese one.
inline constexpr int kFormFontCharset = 128;

// A window text with line breaks as the windows write them (carriage return, or carriage
// return and line feed) with every line break written as `lineBreak` instead.
std::string WithLineBreaks(std::string_view text, std::string_view lineBreak);

}  // namespace hakarin::forms
