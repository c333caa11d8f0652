#include "tools/report_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdio>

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

// `text` centred in `width` columns.
std::string Centred(std::string_view text, int width) {
  const int room = std::max(0, width - DisplayWidth(text));
  const int left = room / 2;
  return std::string(static_cast<std::size_t>(left), ' ') + std::string(text) +
         std::string(static_cast<std::size_t>(room - left), ' ');
}

void AppendLine(std::string& out, std::string line) {
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  out += line;
  out += '\n';
}

// The seven texts laid out in the columns.
std::string TableLine(const std::array<std::string_view, kPageColumns>& texts,
                      const std::array<int, kPageColumns>& widths) {
  std::string line;
  for (int c = 0; c < kPageColumns; ++c) {
    if (c > 0) {
      const bool groupStarts = c == kColEndDate || c == kColElapsed;
      line.append(static_cast<std::size_t>(groupStarts ? kGroupGap : kColumnGap), ' ');
    }
    line += Centred(texts[static_cast<std::size_t>(c)], widths[static_cast<std::size_t>(c)]);
  }
  return line;
}

int GroupWidth(const std::array<int, kPageColumns>& widths, int first) {
  int w = 0;
  for (int c = first; c < first + 3; ++c)
    w += widths[static_cast<std::size_t>(c)];
  return w + 2 * kColumnGap;
}

std::string CsvField(std::string_view cell) {
  if (cell == kBlankCell)
    return {};
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(cell);
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::vector<NumberedPage> CollectPages(const LoadedLog& log, const Settings& settings,
                                       int currentYear, std::int32_t pageNumber, bool all) {
  std::vector<NumberedPage> pages;
  NumberedPage current{1, 1, BuildPage(log, settings, 1, currentYear)};
  for (;;) {
    if (all || current.number == pageNumber)
      pages.push_back(current);
    if (all ? !current.page.nextPageUsable : current.number >= pageNumber)
      break;
    const std::int32_t next = current.page.nextIndex;
    if (!current.page.nextPageUsable && next == current.startIndex) {
      // The walk has passed the last record: every page from here on is this blank one.
      current.number = pageNumber;
      continue;
    }
    current = {current.number + 1, next, BuildPage(log, settings, next, currentYear)};
  }
  return pages;
}

std::int64_t TotalMinutes(const std::vector<NumberedPage>& pages) {
  std::int64_t total = 0;
  for (const auto& p : pages) {
    for (const auto& minutes : p.page.elapsedMinutes)
      total += minutes.value_or(0);
  }
  return total;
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

std::string FormatText(std::string_view month, const std::vector<NumberedPage>& pages,
                       bool withTotal) {
  std::array<int, kPageColumns> widths{};
  for (int c = 0; c < kPageColumns; ++c) {
    int& w = widths[static_cast<std::size_t>(c)];
    w = DisplayWidth(kHeadings[static_cast<std::size_t>(c)]);
    for (const auto& p : pages) {
      for (const auto& row : p.page.cells) {
        w = std::max(w, DisplayWidth(row[static_cast<std::size_t>(c)]));
      }
    }
  }
  const std::string startTitle = Centred(kStartGroupTitle, GroupWidth(widths, kColStartDate));
  const std::string endTitle = Centred(kEndGroupTitle, GroupWidth(widths, kColEndDate));
  const std::string titles = startTitle + std::string(kGroupGap, ' ') + endTitle;
  const std::string headings = TableLine(kHeadings, widths);
  const std::string monthTitle =
      std::string(month.substr(0, 4)) + "年" + std::string(month.substr(4, 2)) + "月分";

  std::string out;
  for (const auto& p : pages) {
    if (&p != &pages.front())
      out += '\n';
    AppendLine(out, monthTitle + "  " + std::to_string(p.number) + "ページ");
    AppendLine(out, titles);
    AppendLine(out, headings);
    for (const auto& row : p.page.cells) {
      std::array<std::string_view, kPageColumns> texts;
      std::copy(row.begin(), row.end(), texts.begin());
      AppendLine(out, TableLine(texts, widths));
    }
  }
  if (withTotal) {
    out += '\n';
    AppendLine(out, "合計 " + TotalText(TotalMinutes(pages)));
  }
  return out;
}

std::string FormatCsv(const std::vector<NumberedPage>& pages) {
  std::string out(kCsvHeader);
  for (const auto& p : pages) {
    for (const auto& row : p.page.cells) {
      const bool filled = std::any_of(row.begin(), row.end(),
                                      [](const std::string& cell) { return cell != kBlankCell; });
      if (!filled)
        continue;
      for (int c = 0; c < kPageColumns; ++c) {
        if (c > 0)
          out += ',';
        out += CsvField(row[static_cast<std::size_t>(c)]);
      }
      out += "\r\n";
    }
  }
  return out;
}

std::string FormatJson(std::string_view month, const Settings& settings,
                       const std::vector<NumberedPage>& pages) {
  QJsonArray pageArray;
  for (const auto& p : pages) {
    QJsonArray rows;
    for (const auto& row : p.page.cells) {
      QJsonArray cells;
      for (const auto& cell : row)
        cells.append(Utf8(cell));
      rows.append(cells);
    }
    pageArray.append(QJsonObject{
        {"page", p.number},
        {"startIndex", p.startIndex},
        {"nextIndex", p.page.nextIndex},
        {"firstPageUsable", p.page.firstPageUsable},
        {"nextPageUsable", p.page.nextPageUsable},
        {"rows", rows},
    });
  }
  const QJsonObject root{
      {"month", Utf8(month)},
      {"settings", QJsonObject{{"unitMinutes", settings.unitMinutes},
                               {"startRounding", settings.startRounding},
                               {"endRounding", settings.endRounding},
                               {"displayMode", settings.displayMode}}},
      {"pages", pageArray},
      {"totalMinutes", static_cast<qint64>(TotalMinutes(pages))},
  };
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace hakarin::report_tool
