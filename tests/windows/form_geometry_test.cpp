// Twips, rounding and the centring rule that every window uses at load.
#include "windows/form_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hakarin::forms {
namespace {

// Ties go to the even neighbour on both sides of zero, so 2.5 and 1.5 both give 2. The values just
// off a half show that only exact ties are treated this way.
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
  // Rounding half up would give 5475 here; the tie goes down to the even 5474, while 5475.5 goes
  // up to 5476.
  EXPECT_EQ(ToInt32(5474.5), 5474);
  EXPECT_EQ(ToInt32(5475.5), 5476);
  // Converting an out-of-range double to an integer is undefined in C++, so the limit has to be
  // applied before the cast.
  EXPECT_EQ(ToInt32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ToInt32(-1e12), std::numeric_limits<std::int32_t>::min());
  // NaN compares false with both limits, so range checks alone would not catch it.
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
  // The order shows in 100 - 96.5 = 3.5: rounded first it is 4, halved 2; halving first gives
  // 1.75, truncated 1.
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

TEST(Twips, FifteenToAPixel) {
  EXPECT_EQ(TwipsToPixels(5160), 344);
  EXPECT_EQ(TwipsToPixels(2737), 182);  // 182.47
  EXPECT_EQ(TwipsToPixels(7), 0);
  // 8 / 15 = 0.53 rounds up, where truncation would give 0.
  EXPECT_EQ(TwipsToPixels(8), 1);
  EXPECT_EQ(TwipsToPixels(-2), 0);
  EXPECT_EQ(TwipsRect(600, 360, 4575, 495), QRect(40, 24, 305, 33));
  EXPECT_EQ(PixelsToTwips(515), 7725);
}

TEST(LabelLines, EveryLineBreakBecomesOneLabelLine) {
  EXPECT_EQ(LabelLines(QStringLiteral("a\rb\rc")), QStringLiteral("a\nb\nc"));
  // CR LF counts as one break; replacing each character separately would leave an empty line
  // between a and b.
  EXPECT_EQ(LabelLines(QStringLiteral("a\r\nb\nc")), QStringLiteral("a\nb\nc"));
  EXPECT_EQ(LabelLines(QStringLiteral("a\r\rb")), QStringLiteral("a\n\nb"));
  EXPECT_EQ(LabelLines(QStringLiteral("one line")), QStringLiteral("one line"));
}

}  // namespace
}  // namespace hakarin::forms
