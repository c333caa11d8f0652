// Twips, rounding and the centring rule that every window uses at load.
#include "forms/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hakarin::forms {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    double out;
  };
  for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0},
                       Case{-1.5, -2}, Case{-2.5, -2}, Case{2.4999, 2}, Case{2.5001, 3},
                       Case{7739.4, 7739}, Case{7739.6, 7740}, Case{-7.2, -7}, Case{-7.7, -8}}) {
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  }
}

TEST(ToInt32, RoundsAndSaturatesAtTheEdgesOfTheRange) {
  EXPECT_EQ(ToInt32(5474.5), 5474);
  EXPECT_EQ(ToInt32(5475.5), 5476);
  EXPECT_EQ(ToInt32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ToInt32(std::nan("")), 0);
  EXPECT_EQ(ToInt32(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::int32_t>::max());
}

TEST(CentredOffsetTwips, RoundsTheDifferenceThenHalvesTowardZero) {
  struct Case {
    double screen;
    double outer;
    std::int32_t offset;
  };
  for (const Case c : {
           Case{12000, 5250, 3375},  // left of a 5250-twip window on a 12000-twip screen
           Case{9000, 3525, 2737},   // 5475 / 2 = 2737.5, truncated
           Case{5000, 5005, -2},     // a screen smaller than the window: -5 / 2 = -2
           Case{5000, 5006, -3},
           Case{100, 97.5, 1},    // 2.5 rounds to 2
           Case{100, 96.5, 2},    // 3.5 rounds to 4
           Case{100, 100.5, 0},   // -0.5 rounds to 0
           Case{100, 101.5, -1},  // -1.5 rounds to -2
           Case{15360, 5160, 5100},
       }) {
    EXPECT_EQ(CentredOffsetTwips(c.screen, c.outer), c.offset) << c.screen << " " << c.outer;
  }
}

TEST(CentredOffsetPixels, TheTwipsRuleOnPixelsOfTheScreensSize) {
  struct Case {
    int screen;
    int outer;
    double twipsPerPixel;
    int offset;
  };
  for (const Case c : {
           // 800 - 387 pixels = 6195 twips, 3097 twips after halving, 206.47 pixels.
           Case{800, 387, 15, 206},
           // 5475 twips / 2 = 2737, 182.47 pixels: rounded, not the pixels halved (182.5).
           Case{800, 435, 15, 182},
           // At 120 dots per inch (12 twips a pixel): 1024 - 355 = 669 pixels, 8028 twips,
           // 4014 twips, 334.5 pixels, halves to the even neighbour.
           Case{1024, 355, 12, 334}, Case{300, 305, 15, -2},  // smaller than the window
       }) {
    EXPECT_EQ(CentredOffsetPixels(c.screen, c.outer, c.twipsPerPixel), c.offset)
        << c.screen << " " << c.outer << " " << c.twipsPerPixel;
  }
}

TEST(Twips, ToPixelsOfTheirSize) {
  EXPECT_EQ(TwipsToPixels(5160, 15), 344);
  EXPECT_EQ(TwipsToPixels(2737, 15), 182);  // 182.47
  EXPECT_EQ(TwipsToPixels(7, 15), 0);
  EXPECT_EQ(TwipsToPixels(8, 15), 1);
  EXPECT_EQ(TwipsToPixels(-2, 15), 0);
  EXPECT_EQ(TwipsToPixels(5160, 12), 430);  // 120 dots per inch
  EXPECT_EQ(TwipsToPixels(255, 10), 26);    // 144 dots per inch: 25.5 halves to 26
  EXPECT_EQ(PixelsToTwips(515, 15), 7725);
}

TEST(PlaceWindow, OnTheScreenByTheRuleOrInTheWorkAreaAndNeverAboveIt) {
  // A 1920 x 1080 screen at 144 dots per inch (10 twips a pixel) with its task bar of 72
  // pixels at the bottom; one at the left, on a second screen to the right of the first.
  const PixelRect screen{0, 0, 1920, 1080};
  const PixelRect below{0, 0, 1920, 1008};
  const PixelRect second{1920, 0, 1366, 768};
  const PixelRect secondLeftBar{1968, 0, 1318, 768};
  struct Case {
    Placement placement;
    PixelRect screen;
    PixelRect work;
    int width;
    int height;
    PixelPoint at;
  };
  for (const Case c : {
           // As always: on the whole screen, the task bar not looked at.
           Case{Placement::kCentredOnScreen, screen, below, 540, 330, {690, 375}},
           Case{Placement::kCentredInWorkArea, screen, below, 540, 330, {690, 339}},
           // The same rule in the area: 1008 - 995 = 13 pixels, 130 twips, 65, 6.5 -> 6.
           Case{Placement::kCentredInWorkArea, screen, below, 1290, 995, {315, 6}},
           // Larger than the area: at its top, not above it; on the screen the rule's
           // negative offset stays.
           Case{Placement::kCentredInWorkArea, screen, below, 1290, 1040, {315, 0}},
           Case{Placement::kCentredOnScreen, screen, below, 1290, 1100, {315, -10}},
           Case{Placement::kCentredInWorkArea, second, secondLeftBar, 860, 700, {2197, 34}},
           Case{Placement::kCentredOnScreen, second, secondLeftBar, 860, 700, {2173, 34}},
       }) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(PlaceWindow(c.placement, c.screen, c.work, c.width, c.height, 10), c.at);
  }
}

TEST(WithLineBreaks, EveryLineBreakBecomesTheOneGiven) {
  EXPECT_EQ(WithLineBreaks("a\rb\rc", "\n"), "a\nb\nc");
  EXPECT_EQ(WithLineBreaks("a\r\nb\nc", "\n"), "a\nb\nc");
  EXPECT_EQ(WithLineBreaks("a\r\rb", "\n"), "a\n\nb");
  EXPECT_EQ(WithLineBreaks("a\rb\nc", "\r\n"), "a\r\nb\r\nc");
  EXPECT_EQ(WithLineBreaks("one line", "\n"), "one line");
}

}  // namespace
}  // namespace hakarin::forms
