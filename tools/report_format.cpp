#include "tools/report_format.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>

#include "core/utf8.h"

namespace hakarin::report_tool {
namespace {

constexpr std::string_view kCsvHeader =
    "start_date,start_weekday,start_time,end_date,end_weekday,end_time,elapsed\r\n";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Column widths in terminal columns. A cell holds at most five bytes (a cut of five
// characters, an elapsed time, or one kanji of two columns), so no cell is wider than five
// columns; the headings set the rest.
constexpr std::array<int, kPageColumns> kWidths = {5, 4, 5, 5, 4, 5, 8};
// Between the columns of one group, and between the groups.
constexpr int kColumnGap = 2;
constexpr int kGroupGap = 4;
// The start and the end group: three columns and the gaps between them.
constexpr int kGroupWidth = kWidths[0] + kWidths[1] + kWidths[2] + 2 * kColumnGap;

bool IsWide(char32_t c) {
  // East Asian wide and full-width characters, in ascending order.
  static constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  for (const auto& [first, last] : kWide) {
    if (c < first)
      return false;
    if (c <= last)
      return true;
  }
  return false;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void AppendCentred(std::string& line, std::string_view text, int width) {
  const int room = std::max(0, width - DisplayWidth(text));
  line.append(static_cast<std::size_t>(room / 2), ' ');
  line.append(text);
  line.append(static_cast<std::size_t>(room - room / 2), ' ');
}

// Ends a line of the text table: without blanks at its end, and a line feed.
void EndLine(std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
  line.push_back('\n');
}

// The seven texts laid out in the columns of the table, as one line.
template <typename Texts>
void AppendTableLine(std::string& line, const Texts& texts) {
  for (std::size_t c = 0; c < kPageColumns; ++c) {
    if (c > 0) {
      const bool groupStarts = c == kColEndDate || c == kColElapsed;
      line.append(groupStarts ? kGroupGap : kColumnGap, ' ');
    }
    AppendCentred(line, texts[c], kWidths[c]);
  }
  EndLine(line);
}

// A cleaned cell (no line breaks left in it) as a CSV field.
void AppendCsvField(std::string& line, std::string_view cell) {
  if (cell.find_first_of(",\"") == std::string_view::npos) {
    line.append(cell);
    return;
  }
  line.push_back('"');
  for (char c : cell) {
    if (c == '"')
      line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

// The cells of a row as a terminal or a CSV reader may get them.
ReportRow Printable(const ReportRow& row) {
  ReportRow printable;
  for (std::size_t c = 0; c < kPageColumns; ++c)
    printable[c] = CleanUtf8(row[c], Controls::kReplace);
  return printable;
}

bool AnyFilled(const ReportRow& row) {
  return std::any_of(row.begin(), row.end(),
                     [](const std::string& cell) { return cell != kBlankCell; });
}

// A document of the library as compact text; a text of it that is not UTF-8 (none is,
// the cells are cleaned first) would give U+FFFD rather than an exception.
std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void WalkPages(const LoadedLog& log, const Settings& settings, int currentYear,
               std::int32_t pageNumber, bool all,
               const std::function<void(const NumberedPage&)>& visit) {
  std::int32_t number = 1;
  std::int32_t startIndex = 1;
  for (;;) {
    const NumberedPage current{number, startIndex,
                               BuildPage(log, settings, startIndex, currentYear)};
    if (all || current.number == pageNumber)
      visit(current);
    const bool more = current.page.nextPageUsable;
    if (all ? !more : current.number >= pageNumber)
      break;
    const std::int32_t next = current.page.nextIndex;
    if (!more && next == current.startIndex) {
      // The walk has passed the last record: every page from here on is this blank one.
      number = pageNumber;
      continue;
    }
    ++number;
    startIndex = next;
  }
}

std::string TotalText(std::int64_t minutes) {
  const std::int64_t magnitude = minutes < 0 ? -minutes : minutes;
  const std::int64_t hours = magnitude / 60;
  const std::int64_t rest = magnitude % 60;
  return (minutes < 0 ? "-" : "") + std::string(hours < 10 ? "0" : "") + std::to_string(hours) +
         (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

int DisplayWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = DecodeUtf8(utf8.substr(i));
    width += c.length != 0 && IsWide(c.code) ? 2 : 1;  // a byte that is not UTF-8: 1
    i += std::max<std::size_t>(c.length, 1);
  }
  return width;
}

std::string CleanUtf8(std::string_view text, Controls controls) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length == 0 || (controls == Controls::kReplace && IsControl(c.code))) {
      clean.append(kReplacementCharacter);
      i += std::max<std::size_t>(c.length, 1);
    } else {
      clean.append(text.substr(i, c.length));
      i += c.length;
    }
  }
  return clean;
}

ReportWriter::ReportWriter(std::ostream& out, Format format, std::string_view month,
                           const Settings& settings, bool textTotal)
    : out_(out), format_(format), month_(month), settings_(settings), textTotal_(textTotal) {
  switch (format_) {
    case Format::kText:
      break;
    case Format::kCsv:
      out_ << kCsvHeader;
      break;
    case Format::kJson:
      // The outer object by hand, so that each page goes out as soon as it is made.
      out_ << "{\n  \"month\": " << Dump(month_) << ",\n  \"pages\": [";
      break;
  }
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
  line_.clear();
  if (!first_)
    line_.push_back('\n');
  line_.append(month_, 0, 4).append("年").append(month_, 4, 2).append("月分  ");
  line_.append(std::to_string(page.number)).append("ページ\n");
  AppendCentred(line_, kStartGroupTitle, kGroupWidth);
  line_.append(kGroupGap, ' ');
  AppendCentred(line_, kEndGroupTitle, kGroupWidth);
  EndLine(line_);
  AppendTableLine(line_, kColumnHeadings);
  for (const ReportRow& row : page.page.cells)
    AppendTableLine(line_, Printable(row));
  out_ << line_;
}

void ReportWriter::AddCsv(const NumberedPage& page) {
  line_.clear();
  for (const ReportRow& row : page.page.cells) {
    if (!AnyFilled(row))
      continue;
    const ReportRow printable = Printable(row);
    for (std::size_t c = 0; c < kPageColumns; ++c) {
      if (c > 0)
        line_.push_back(',');
      if (row[c] != kBlankCell)
        AppendCsvField(line_, printable[c]);
    }
    line_.append("\r\n");
  }
  out_ << line_;
}

void ReportWriter::AddJson(const NumberedPage& page) {
  nlohmann::json rows = nlohmann::json::array();
  for (const ReportRow& row : page.page.cells) {
    nlohmann::json cells = nlohmann::json::array();
    for (const std::string& cell : row)
      cells.push_back(CleanUtf8(cell, Controls::kKeep));
    rows.push_back(std::move(cells));
  }
  const nlohmann::json json = {
      {"page", page.number},
      {"startIndex", page.startIndex},
      {"nextIndex", page.page.nextIndex},
      {"firstPageUsable", page.page.firstPageUsable},
      {"nextPageUsable", page.page.nextPageUsable},
      {"rows", std::move(rows)},
  };
  out_ << (first_ ? "\n    " : ",\n    ") << Dump(json);
}

void ReportWriter::Finish() {
  switch (format_) {
    case Format::kText:
      if (textTotal_)
        out_ << "\n合計 " << TotalText(totalMinutes_) << '\n';
      break;
    case Format::kCsv:
      break;
    case Format::kJson: {
      const nlohmann::json settings = {
          {"unitMinutes", settings_.unitMinutes},
          {"startRounding", settings_.startRounding},
          {"endRounding", settings_.endRounding},
          {"displayMode", settings_.displayMode},
      };
      out_ << (first_ ? "" : "\n  ") << "],\n  \"settings\": " << Dump(settings)
           << ",\n  \"totalMinutes\": " << totalMinutes_ << "\n}\n";
      break;
    }
  }
}

}  // namespace hakarin::report_tool
