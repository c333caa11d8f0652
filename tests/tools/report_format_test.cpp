// The report's output formats on pages built in the test: the cells of a damaged log as
// well-formed UTF-8, the widths of the text table, and the JSON document assembled page
// by page.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "report/page.h"
#include "tools/display_width.h"
#include "tools/report_format.h"

namespace hakarin::report_tool {
namespace {

using nlohmann::json;

const std::string kFffd = "\xef\xbf\xbd";  // U+FFFD

TEST(CleanUtf8, InvalidBytesAndControlsBecomeReplacementCharacters) {
  const struct {
    std::string text;
    std::string keepControls;  // as JSON gets it
    std::string noControls;    // as text and CSV get it
  } cases[] = {
      {"", "", ""},
      {"01/25", "01/25", "01/25"},
      {"a\"b\\c/d", "a\"b\\c/d", "a\"b\\c/d"},
      // C0 controls, DEL and the C1 controls (U+0080 to U+009F); U+00A0 is no control.
      {std::string("\x00\x01\x1b[31m\t\r\n\x7f", 11), std::string("\x00\x01\x1b[31m\t\r\n\x7f", 11),
       kFffd + kFffd + kFffd + "[31m" + kFffd + kFffd + kFffd + kFffd},
      {"\xc2\x80\xc2\x9b\xc2\xa0", "\xc2\x80\xc2\x9b\xc2\xa0", kFffd + kFffd + "\xc2\xa0"},
      // UTF-8 passes as it is: two, three and four bytes, a non-character.
      {"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbe",
       "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbe",
       "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbe"},
      // Every byte that begins no well-formed sequence becomes U+FFFD: a Shift_JIS text, a
      // lone continuation byte, a sequence cut short (at the end and before ASCII), an
      // overlong form, a surrogate, a code point above U+10FFFF, bytes that never occur.
      {"\x93\xfa", kFffd + kFffd, kFffd + kFffd},
      {"\x80", kFffd, kFffd},
      {"\xe6\x97", kFffd + kFffd, kFffd + kFffd},
      {"\xe6"
       "a",
       kFffd + "a", kFffd + "a"},
      {"\xc0\xaf", kFffd + kFffd, kFffd + kFffd},
      {"\xe0\x80\xaf", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
      {"\xed\xa0\x80", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
      {"\xf4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, kFffd + kFffd + kFffd + kFffd},
      {"\xf5\xff", kFffd + kFffd, kFffd + kFffd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CleanUtf8(c.text, Controls::kKeep), c.keepControls);
    EXPECT_EQ(CleanUtf8(c.text, Controls::kReplace), c.noControls);
  }
}

TEST(CleanUtf8, AnyBytesGiveWellFormedUtf8AndWellFormedTextStays) {
  std::mt19937 rng(20260101);
  // Bytes around every edge of the decoding: controls, ASCII, lead and continuation bytes.
  const std::string alphabet(
      "\x00\x01\x08\x1f \"\\/a\x7f\x80\x9f\xa0\xbf\xc0\xc2\xdf\xe0\xe6\xed\xef"
      "\xf0\xf4\xf5\xff\x97\xa5",
      27);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k)
      text += alphabet[rng() % alphabet.size()];
    const std::string kept = CleanUtf8(text, Controls::kKeep);
    // The library's strict writer refuses any text that is not UTF-8: what passes it is
    // left as it is, and what comes out always passes.
    bool wellFormed = true;
    try {
      static_cast<void>(json(text).dump());
    } catch (const json::type_error&) {
      wellFormed = false;
    }
    if (wellFormed) {
      ASSERT_EQ(kept, text) << i;
    }
    ASSERT_NO_THROW(static_cast<void>(json(kept).dump())) << i;
    const std::string replaced = CleanUtf8(text, Controls::kReplace);
    ASSERT_NO_THROW(static_cast<void>(json(replaced).dump())) << i;
    for (const char ch : replaced)
      ASSERT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << i;
  }
}

TEST(DisplayWidth, WideCharactersTakeTwoColumnsAndEveryOtherOne) {
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {"", 0},
      {"08:07", 5},
      {"日", 2},
      {"＜開始情報＞", 12},
      {"経過時間", 8},
      {"\xc3\xa9", 1},                  // é
      {kFffd, 1},                       // U+FFFD is not wide
      {"\x93\xfa", 2},                  // a byte that is not UTF-8 takes one column
      {"\xe6\x97\xa5\xe6\x9c", 4},      // a kanji, then a cut one: two bytes
      {"\xf0\x9f\x98\x80", 2},          // an emoji of the wide block
      {"\xf0\x9f\x9a\x80", 2},          // U+1F680 ROCKET, wide
      {"\xe2\x8c\x9a", 2},              // U+231A WATCH, wide
      {"\xe3\x80\x80", 2},              // U+3000 IDEOGRAPHIC SPACE, full-width
      {"\xe3\x80\xbf", 1},              // U+303F HALF FILL SPACE, neutral amid wide ones
      {"～", 2},                        // U+FF5E, full-width
      {"\xef\xbd\xa1\xef\xbd\xb1", 2},  // half-width katakana: one column each
      {"※", 1},                         // ambiguous: narrow
      {"\xce\xb1\xce\xb2", 2},          // Greek, ambiguous: narrow
      {"\xf0\xb5\x80\x80", 2},          // U+35000, unassigned in plane 3: wide
      {"\xf1\x90\x80\x80", 1},          // U+50000, unassigned elsewhere: narrow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DisplayWidth(c.text), c.width);
  }
}

TEST(TotalText, HoursAndMinutesWithTheSign) {
  const struct {
    std::int64_t minutes;
    const char* text;
  } cases[] = {
      {0, "00:00"},     {5, "00:05"},    {750, "12:30"},
      {7260, "121:00"}, {-30, "-00:30"}, {-601, "-10:01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TotalText(c.minutes), c.text) << c.minutes;
}

// A month of 27 records whose texts hold every kind of damage: bytes that are not UTF-8,
// quotes, backslashes and control characters.
LoadedLog DamagedMonth() {
  LoadedLog log;
  log.recordCount = 30;
  const std::string texts[] = {
      "2026/01/05", "2026/\x93\xfa\x96\x7b", "2026/0\"/\\5",   std::string("2026/\x01\t\n\r", 9),
      "08:00:00",   "\xe6\x97\xa5:30",       "17:\xff\x80:00", "23:59:59"};
  for (int i = 0; i < 27; ++i) {
    log.Append({texts[i % 4], static_cast<std::int16_t>(i % 9), texts[4 + i % 4],
                static_cast<EventKind>(i % 2 == 0 ? kStart : kEnd)});
  }
  log.slotCount = 31;
  return log;
}

std::string Write(Format format, const std::vector<NumberedPage>& pages, const Settings& settings,
                  bool total) {
  std::ostringstream out;
  const std::unique_ptr<OutputWriter> writer =
      MakePagesWriter(out, format, "202601", settings, total);
  for (const NumberedPage& page : pages)
    writer->Add(page);
  writer->Finish();
  return out.str();
}

TEST(JsonReport, PagesWrittenOneByOneMakeOneDocument) {
  const Settings settings{15, 2, 3, 1};
  std::vector<NumberedPage> pages;
  WalkPages(DamagedMonth(), settings, 2026, 1, true,
            [&](const NumberedPage& p) { pages.push_back(p); });
  ASSERT_GE(pages.size(), 2u);

  // No pages, one page and every page.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, pages.size()}) {
    SCOPED_TRACE(count);
    const std::vector<NumberedPage> some(pages.begin(), pages.begin() + count);
    json want = {
        {"month", "202601"},
        {"settings",
         {{"unitMinutes", 15}, {"startRounding", 2}, {"endRounding", 3}, {"displayMode", 1}}},
        {"pages", json::array()}};
    std::int64_t total = 0;
    for (const NumberedPage& page : some) {
      json rows = json::array();
      for (const ReportRow& row : page.page.cells) {
        json cells = json::array();
        for (const std::string& cell : row)
          cells.push_back(CleanUtf8(cell, Controls::kKeep));
        rows.push_back(cells);
      }
      json minutes = json::array();
      for (const auto& m : page.page.elapsedMinutes)
        minutes.push_back(m ? json(*m) : json(nullptr));
      json fullDates[2] = {json::array(), json::array()};
      for (std::size_t r = 0; r < kPageRows; ++r) {
        for (const std::string* date : {&page.page.startDates[r], &page.page.endDates[r]})
          fullDates[date == &page.page.endDates[r]].push_back(date->empty() ? json(nullptr)
                                                                            : json(*date));
      }
      want["pages"].push_back({{"page", page.number},
                               {"startIndex", page.startIndex},
                               {"nextIndex", page.page.nextIndex},
                               {"firstPageUsable", page.page.firstPageUsable},
                               {"nextPageUsable", page.page.nextPageUsable},
                               {"rows", rows},
                               {"endRecovered", page.page.endRecovered},
                               {"elapsedMinutes", minutes},
                               {"startDates", fullDates[0]},
                               {"endDates", fullDates[1]}});
      // A row that ends before it starts counts nothing.
      for (const auto& minutes : page.page.elapsedMinutes)
        total += std::max<std::int64_t>(minutes.value_or(0), 0);
    }
    want["totalMinutes"] = total;
    const std::string text = Write(Format::kJson, some, settings, true);
    const json doc = json::parse(text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << text;
    EXPECT_EQ(doc, want);
  }
}

}  // namespace
}  // namespace hakarin::report_tool
