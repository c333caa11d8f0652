#include "forms/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  // Exactly halfway: -2.5 has the floor -3, which is odd, so the result is -2.
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

std::int32_t ToInt32(double value) {
  if (std::isnan(value))
    return 0;
  const double r = RoundHalfEven(value);
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // The range is checked before the cast, which is undefined for a double that does not fit;
  // infinities saturate here too.
  if (r <= kMin)
    return kMin;
  if (r >= kMax)
    return kMax;
  return static_cast<std::int32_t>(r);
}

int TwipsToPixels(double twips, double twipsPerPixel) {
  return ToInt32(twips / twipsPerPixel);
}

std::int32_t CentredOffsetTwips(double screenTwips, double outerTwips) {
  return ToInt32(screenTwips - outerTwips) / 2;
}

// With 15 twips to a pixel, a screen of 1024 and a window of 345 differ by 10185 twips; half is
// 5092, which gives 339 pixels.
int CentredOffsetPixels(int screenPixels, int outerPixels, double twipsPerPixel) {
  return TwipsToPixels(CentredOffsetTwips(PixelsToTwips(screenPixels, twipsPerPixel),
                                          PixelsToTwips(outerPixels, twipsPerPixel)),
                       twipsPerPixel);
}

PixelPoint PlaceWindow(Placement placement, const PixelRect& screen, const PixelRect& workArea,
                       int outerWidth, int outerHeight, double twipsPerPixel) {
  if (placement == Placement::kCentredOnScreen) {
    return {screen.left + CentredOffsetPixels(screen.width, outerWidth, twipsPerPixel),
            screen.top + CentredOffsetPixels(screen.height, outerHeight, twipsPerPixel)};
  }
  return {
      workArea.left + std::max(0, CentredOffsetPixels(workArea.width, outerWidth, twipsPerPixel)),
      workArea.top + std::max(0, CentredOffsetPixels(workArea.height, outerHeight, twipsPerPixel))};
}

std::string WithLineBreaks(std::string_view text, std::string_view lineBreak) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.append(lineBreak);
      // Skips the line feed of a pair, so that it counts as one break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace hakarin::forms
