// The JSON of the command-line report: its strings escaped by hand must read back as the
// texts they came from, whatever bytes a damaged log holds.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <random>
#include <string>
#include <vector>

#include "report/page.h"
#include "tools/report_format.h"

namespace hakarin::report_tool {
namespace {

std::string Json(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// What Qt's own writer makes of the text, read as UTF-8 (each byte that is not part of a
// well-formed sequence read as U+FFFD).
std::string QtJson(std::string_view text) {
  const QJsonArray array{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))};
  const QByteArray doc = QJsonDocument(array).toJson(QJsonDocument::Compact);
  return doc.mid(1, doc.size() - 2).toStdString();  // without [ ]
}

// The text that a JSON string reads back as, in UTF-8; "<invalid>" when it is no JSON.
std::string ReadBack(const std::string& json) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"), &error);
  if (error.error != QJsonParseError::NoError)
    return "<invalid>";
  return doc.array().at(0).toString().toStdString();
}

TEST(JsonString, EscapesAndReplacements) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"01/25", R"("01/25")"},
      {" ", R"(" ")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      // UTF-8 passes as it is: two, three and four bytes, a non-character.
      {"\xc2\x80\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbe",
       "\"\xc2\x80\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbf\xbe\""},
      // Every byte that begins no well-formed sequence becomes U+FFFD: a Shift_JIS text, a
      // lone continuation byte, a sequence cut short (at the end and before ASCII), an
      // overlong form, a surrogate, a code point above U+10FFFF, bytes that never occur.
      {"\x93\xfa", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\x80", "\"\xef\xbf\xbd\""},
      {"\xe6\x97", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xe6"
       "a",
       "\"\xef\xbf\xbd"
       "a\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xe0\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xf5\xff", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Json(c.text), c.json);
    // The same as Qt's writer gives, which the report used before.
    EXPECT_EQ(Json(c.text), QtJson(c.text));
  }
}

TEST(JsonString, AnyBytesGiveValidJsonThatReadsBackAsTheirUtf8) {
  std::mt19937 rng(20260101);
  // Bytes around every edge of the escaping: controls, quote, backslash, ASCII, lead and
  // continuation bytes.
  const std::string alphabet(
      "\x00\x01\x08\x1f \"\\/a\x7f\x80\x9f\xa0\xbf\xc0\xc2\xdf\xe0\xe6\xed\xef"
      "\xf0\xf4\xf5\xff\x97\xa5",
      27);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k)
      text += alphabet[rng() % alphabet.size()];
    const std::string json = Json(text);
    ASSERT_EQ(json, QtJson(text)) << i;
    ASSERT_EQ(ReadBack(json), QString::fromUtf8(text.data(), text.size()).toStdString()) << i;
  }
}

// The report of a damaged month as Qt's writer built it from the same pages.
QJsonObject QtReport(std::string_view month, const Settings& settings,
                     const std::vector<NumberedPage>& pages, std::int64_t total) {
  const auto utf8 = [](std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  };
  QJsonArray jsonPages;
  for (const NumberedPage& page : pages) {
    QJsonArray rows;
    for (const auto& row : page.page.cells) {
      QJsonArray cells;
      for (const auto& cell : row)
        cells.append(utf8(cell));
      rows.append(cells);
    }
    jsonPages.append(QJsonObject{{"page", page.number},
                                 {"startIndex", page.startIndex},
                                 {"nextIndex", page.page.nextIndex},
                                 {"firstPageUsable", page.page.firstPageUsable},
                                 {"nextPageUsable", page.page.nextPageUsable},
                                 {"rows", rows}});
  }
  return {{"month", utf8(month)},
          {"settings", QJsonObject{{"unitMinutes", settings.unitMinutes},
                                   {"startRounding", settings.startRounding},
                                   {"endRounding", settings.endRounding},
                                   {"displayMode", settings.displayMode}}},
          {"pages", jsonPages},
          {"totalMinutes", static_cast<qint64>(total)}};
}

TEST(JsonReport, SameDocumentAsQtWouldWriteForADamagedMonth) {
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
  const Settings settings{15, 2, 3, 1};
  std::vector<NumberedPage> pages;
  WalkPages(log, settings, 2026, 1, true, [&](const NumberedPage& p) { pages.push_back(p); });
  ASSERT_GE(pages.size(), 2u);

  ReportWriter writer(Format::kJson, "202601", settings, true);
  for (const NumberedPage& page : pages)
    writer.Add(page);
  const std::int64_t total = writer.totalMinutes();
  const std::string json = writer.Finish();

  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(doc.object(), QtReport("202601", settings, pages, total));

  // No pages at all still gives a whole document.
  ReportWriter empty(Format::kJson, "202601", settings, false);
  const QJsonDocument none = QJsonDocument::fromJson(QByteArray::fromStdString(empty.Finish()));
  EXPECT_EQ(none.object(), QtReport("202601", settings, {}, 0));
}

}  // namespace
}  // namespace hakarin::report_tool
