#include "tools/report_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace hakarin::report_tool {
namespace {

constexpr std::array<std::string_view, kPageColumns> kHeadings = {"日付", "曜日", "時間",    "日付",
                                                                  "曜日", "時間", "経過時間"};
constexpr std::string_view kStartGroupTitle = "＜開始情報＞";
constexpr std::string_view kEndGroupTitle = "＜終了情報＞";
constexpr std::string_view kCsvHeader =
    "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed\r\n";

// Between the columns of one group, and between the groups.
constexpr int kColumnGap = 2;
constexpr int kGroupGap = 4;

bool IsWide(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  for (const auto& [lo, hi] : kWide) {
    if (c >= lo && c <= hi)
      return true;
  }
  return false;
}

// The code point at the start of `text` into `c`; its length in bytes, 0 when the bytes
// there are not UTF-8.
std::size_t DecodeUtf8(std::string_view text, char32_t& c) {
  const auto b = static_cast<unsigned char>(text[0]);
  std::size_t len = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  if ((b & 0xE0) == 0xC0) {
    len = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (text.size() < len)
    return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cont = static_cast<unsigned char>(text[k]);
    if ((cont & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (cont & 0x3F);
  }
  return len;
}

// Column widths in terminal columns. A cell holds at most five bytes (a cut of five
// characters, an elapsed time, or one kanji of two columns), so no cell is wider than five
// columns; the headings set the rest.
constexpr std::array<int, kPageColumns> kWidths = {5, 4, 5, 5, 4, 5, 8};
// The start and the end group: three columns and the gaps between them.
constexpr int kGroupWidth = kWidths[0] + kWidths[1] + kWidths[2] + 2 * kColumnGap;

// Appends `text` centred in `width` columns.
void AppendCentred(std::string& out, std::string_view text, int width) {
  const int room = std::max(0, width - DisplayWidth(text));
  const int left = room / 2;
  out.append(static_cast<std::size_t>(left), ' ');
  out.append(text);
  out.append(static_cast<std::size_t>(room - left), ' ');
}

// Ends the line that began at `start`, without trailing blanks.
void EndLine(std::string& out, std::size_t start) {
  std::size_t end = out.size();
  while (end > start && out[end - 1] == ' ')
    --end;
  out.resize(end);
  out += '\n';
}

// Appends the seven texts laid out in the columns, as one line.
template <typename Texts>
void AppendTableLine(std::string& out, const Texts& texts) {
  const std::size_t start = out.size();
  for (std::size_t c = 0; c < kPageColumns; ++c) {
    if (c > 0) {
      const bool groupStarts = c == kColEndDate || c == kColElapsed;
      out.append(static_cast<std::size_t>(groupStarts ? kGroupGap : kColumnGap), ' ');
    }
    AppendCentred(out, texts[c], kWidths[c]);
  }
  EndLine(out, start);
}

void AppendCsvField(std::string& out, std::string_view cell) {
  if (cell == kBlankCell)
    return;
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"')
      out += '"';
    out += c;
  }
  out += '"';
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WalkPages(const LoadedLog& log, const Settings& settings, int currentYear,
               std::int32_t pageNumber, bool all,
               const std::function<void(const NumberedPage&)>& visit) {
  NumberedPage current;
  for (;;) {
    current.page = BuildPage(log, settings, current.startIndex, currentYear);
    if (all || current.number == pageNumber)
      visit(current);
    const bool more = current.page.nextPageUsable;
    if (all ? !more : current.number >= pageNumber)
      break;
    const std::int32_t next = current.page.nextIndex;
    if (!more && next == current.startIndex) {
      // The walk has passed the last record: every page from here on is this blank one.
      current.number = pageNumber;
      continue;
    }
    ++current.number;
    current.startIndex = next;
  }
}

std::string TotalText(std::int64_t minutes) {
  const std::int64_t magnitude = minutes < 0 ? -minutes : minutes;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%02lld:%02lld", minutes < 0 ? "-" : "",
                static_cast<long long>(magnitude / 60), static_cast<long long>(magnitude % 60));
  return buf;
}

int DisplayWidth(std::string_view utf8) {
  int width = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      width += 1;
      i += 1;
      continue;
    }
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(utf8.substr(i), c);
    if (len == 0) {
      width += 1;  // not UTF-8: one column per byte
      i += 1;
      continue;
    }
    width += IsWide(c) ? 2 : 1;
    i += len;
  }
  return width;
}

ReportWriter::ReportWriter(Format format, std::string_view month, const Settings& settings,
                           bool textTotal)
    : format_(format), month_(month), settings_(settings), textTotal_(textTotal) {
  if (format_ == Format::kCsv)
    out_ = kCsvHeader;
}

void ReportWriter::Add(const NumberedPage& page) {
  for (const auto& minutes : page.page.elapsedMinutes)
    totalMinutes_ += minutes.value_or(0);
  switch (format_) {
    case Format::kText:
      AddText(page);
      break;
    case Format::kCsv:
      AddCsv(page);
      break;
    case Format::kJson:
      AddJson(page);
      break;
  }
  first_ = false;
}

void ReportWriter::AddText(const NumberedPage& page) {
  static const std::string kTitles = [] {
    std::string line;
    AppendCentred(line, kStartGroupTitle, kGroupWidth);
    line.append(kGroupGap, ' ');
    AppendCentred(line, kEndGroupTitle, kGroupWidth);
    EndLine(line, 0);
    return line;
  }();
  static const std::string kHeadingLine = [] {
    std::string line;
    AppendTableLine(line, kHeadings);
    return line;
  }();
  if (!first_)
    out_ += '\n';
  out_ += month_.substr(0, 4) + "年" + month_.substr(4, 2) + "月分  " +
          std::to_string(page.number) + "ページ\n";
  out_ += kTitles;
  out_ += kHeadingLine;
  for (const auto& row : page.page.cells)
    AppendTableLine(out_, row);
}

void ReportWriter::AddCsv(const NumberedPage& page) {
  for (const auto& row : page.page.cells) {
    const bool filled = std::any_of(row.begin(), row.end(),
                                    [](const std::string& cell) { return cell != kBlankCell; });
    if (!filled)
      continue;
    for (std::size_t c = 0; c < kPageColumns; ++c) {
      if (c > 0)
        out_ += ',';
      AppendCsvField(out_, row[c]);
    }
    out_ += "\r\n";
  }
}

void ReportWriter::AddJson(const NumberedPage& page) {
  QJsonArray rows;
  for (const auto& row : page.page.cells) {
    QJsonArray cells;
    for (const auto& cell : row)
      cells.append(Utf8(cell));
    rows.append(cells);
  }
  jsonPages_.append(QJsonObject{
      {"page", page.number},
      {"startIndex", page.startIndex},
      {"nextIndex", page.page.nextIndex},
      {"firstPageUsable", page.page.firstPageUsable},
      {"nextPageUsable", page.page.nextPageUsable},
      {"rows", rows},
  });
}

std::string ReportWriter::Finish() {
  switch (format_) {
    case Format::kText:
      if (textTotal_)
        out_ += "\n合計 " + TotalText(totalMinutes_) + "\n";
      break;
    case Format::kCsv:
      break;
    case Format::kJson: {
      const QJsonObject root{
          {"month", Utf8(month_)},
          {"settings", QJsonObject{{"unitMinutes", settings_.unitMinutes},
                                   {"startRounding", settings_.startRounding},
                                   {"endRounding", settings_.endRounding},
                                   {"displayMode", settings_.displayMode}}},
          {"pages", jsonPages_},
          {"totalMinutes", static_cast<qint64>(totalMinutes_)},
      };
      jsonPages_ = {};
      out_ = QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
      break;
    }
  }
  return std::move(out_);
}

}  // namespace hakarin::report_tool
