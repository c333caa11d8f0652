// Whole-number values of the sequential format.
#include <gtest/gtest.h>

#include <limits>

#include "core/sequential_reader.h"

namespace hakarin {
namespace {

TEST(SequentialReader, NumbersAndTheirRanges) {
  struct Case {
    const char* input;
    bool ok16;
    std::int16_t v16;
    bool ok32;
    std::int32_t v32;
  };
  const Case cases[] = {
      {"15\r\n", true, 15, true, 15},
      {"-5,", true, -5, true, -5},
      {"+7,", true, 7, true, 7},
      {"007,", true, 7, true, 7},
      {"abc,", true, 0, true, 0},
      {",", true, 0, true, 0},
      {"\r\n", true, 0, true, 0},
      {"  12  ,", true, 12, true, 12},
      {"\"42\",", true, 42, true, 42},
      {"32767,", true, 32767, true, 32767},
      {"32768,", false, 0, true, 32768},
      {"-32768,", true, -32768, true, -32768},
      {"-32769,", false, 0, true, -32769},
      {"2147483647,", false, 0, true, 2147483647},
      {"2147483648,", false, 0, false, 0},
      {"99999999999999999999999999,", false, 0, false, 0},
      {"12abc,", true, 12, true, 12},
      {"2.5,", true, 2, true, 2},
      {"", false, 0, false, 0},
      {"   ", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::int16_t v16 = 0;
    SequentialReader r16(c.input);
    EXPECT_EQ(r16.ReadInt16(v16), c.ok16);
    EXPECT_EQ(v16, c.v16);
    std::int32_t v32 = 0;
    SequentialReader r32(c.input);
    EXPECT_EQ(r32.ReadInt32(v32), c.ok32);
    EXPECT_EQ(v32, c.v32);
  }
}

TEST(SequentialReader, TextsAndDelimiters) {
  SequentialReader r("\"a,b\" junk,plain text  ,\"\",\r\n\"open");
  std::string t;
  ASSERT_TRUE(r.ReadText(t));
  EXPECT_EQ(t, "a,b");  // a comma inside quotes belongs to the text
  ASSERT_TRUE(r.ReadText(t));
  EXPECT_EQ(t, "plain text");
  ASSERT_TRUE(r.ReadText(t));
  EXPECT_EQ(t, "");
  ASSERT_TRUE(r.ReadText(t));
  EXPECT_EQ(t, "");  // the empty value between the comma and the line end
  EXPECT_FALSE(r.AtEnd());
  ASSERT_TRUE(r.ReadText(t));
  EXPECT_EQ(t, "open");  // an unclosed quote runs to the end
  EXPECT_TRUE(r.AtEnd());
  t = "kept";
  EXPECT_FALSE(r.ReadText(t));
  EXPECT_EQ(t, "kept");
}

}  // namespace
}  // namespace hakarin
