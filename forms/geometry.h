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
