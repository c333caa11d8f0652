// Values of the sequential format: whole numbers and their ranges, texts and delimiters.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/sequential_reader.h"

namespace hakarin {
namespace {

TEST(SequentialReader, NumbersAndTheirRanges) {
  // ok16/v16: the settings reader's 16-bit read; ok32/v32: the same value parsed for a
  // 32-bit field.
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

    const ScannedValue value = ScanValue(c.input, 0);
    std::int64_t v32 = 0;
    const bool ok32 =
        value.present && ParseLeadingInteger(value.text, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max(), v32);
    EXPECT_EQ(ok32, c.ok32);
    EXPECT_EQ(v32, c.v32);
  }
}

TEST(SequentialReader, TextsAndDelimiters) {
  const std::string data = "\"a,b\" junk,plain text  ,\"\",\r\n\"open";
  struct Value {
    std::string text;
    bool closedByComma;
  };
  std::vector<Value> values;
  for (std::size_t pos = 0;;) {
    const ScannedValue v = ScanValue(data, pos);
    if (!v.present)
      break;
    values.push_back({std::string(v.text), v.closedByComma});
    pos = v.next;
    ASSERT_LT(values.size(), 10u);
  }
  const std::vector<std::pair<std::string, bool>> expected = {
      {"a,b", true},         // a comma inside quotes belongs to the text; the junk is skipped
      {"plain text", true},  // without quotes: up to the comma, blanks at the end dropped
      {"", true},            // an empty text in quotes
      {"", false},           // the empty value between the comma and the line end
      {"open", false},       // an unclosed quote runs to the end
  };
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].text, expected[i].first) << i;
    EXPECT_EQ(values[i].closedByComma, expected[i].second) << i;
  }

  // Each line end closes a value: CR LF, a lone LF, a lone CR.
  const std::string ends = "1\r\n2\n3\r4";
  std::size_t pos = 0;
  for (const char* want : {"1", "2", "3", "4"}) {
    const ScannedValue v = ScanValue(ends, pos);
    EXPECT_EQ(v.text, want);
    EXPECT_FALSE(v.closedByComma);
    pos = v.next;
  }
  EXPECT_EQ(pos, ends.size());
}

TEST(SequentialReader, WholeNumbers) {
  for (const char* yes : {"0", "12", "-3", "+7", "0012"})
    EXPECT_TRUE(IsWholeNumber(yes)) << yes;
  for (const char* no : {"", "-", "+", "1.5", "12abc", "abc", "1 2",
                         "\xEF\xBB\xBF"
                         "3"})
    EXPECT_FALSE(IsWholeNumber(no)) << no;
}

}  // namespace
}  // namespace hakarin
