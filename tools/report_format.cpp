#include "tools/report_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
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
  // The ideographs first: every weekday cell is one of them.
  static constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x4E00, 0x9FFF},   {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
      {0x3400, 0x4DBF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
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

// The length of the well-formed UTF-8 sequence at the start of `text` (the byte ranges of
// the Unicode standard: no overlong forms, no surrogates, nothing above U+10FFFF); 0 when
// the bytes there do not begin one.
std::size_t WellFormedUtf8Length(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(0);
  std::size_t len = 0;
  unsigned char lo = 0x80;  // range of the second byte
  unsigned char hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0)
      lo = 0xA0;
    else if (b == 0xED)
      hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0)
      lo = 0x90;
    else if (b == 0xF4)
      hi = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < len || byte(1) < lo || byte(1) > hi)
    return 0;
  for (std::size_t k = 2; k < len; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF)
      return 0;
  }
  return len;
}

// Column widths in terminal columns. A cell holds at most five bytes (a cut of five
// characters, an elapsed time, or one kanji of two columns), so no cell is wider than five
// columns; the headings set the rest.
constexpr std::array<int, kPageColumns> kWidths = {5, 4, 5, 5, 4, 5, 8};
// The start and the end group: three columns and the gaps between them.
constexpr int kGroupWidth = kWidths[0] + kWidths[1] + kWidths[2] + 2 * kColumnGap;

// DisplayWidth, with ASCII (nearly every cell) counted without decoding.
int CellWidth(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return DisplayWidth(text);
  }
  return static_cast<int>(text.size());
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Writes `text` as a JSON string to `out`, which has Put(std::string_view) and Put(char).
template <typename Out>
void PutJsonString(Out& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  std::size_t i = 0;
  while (i < text.size()) {
    // The run of bytes that go out as they are: printable ASCII but quote and backslash.
    std::size_t plain = i;
    while (plain < text.size()) {
      const auto c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
        break;
      ++plain;
    }
    out.Put(text.substr(i, plain - i));
    i = plain;
    if (i == text.size())
      break;

    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t len = WellFormedUtf8Length(text.substr(i));
      out.Put(len == 0 ? kReplacementCharacter : text.substr(i, len));
      i += len == 0 ? 1 : len;
      continue;
    }
    // The short escapes, as pairs: the byte, then the letter after the backslash; \u00XX
    // for the other control characters.
    static constexpr std::string_view kShortEscapes = "\"\"\\\\\bb\ff\nn\rr\tt";
    std::size_t k = 0;
    while (k < kShortEscapes.size() && static_cast<unsigned char>(kShortEscapes[k]) != c)
      k += 2;
    if (k < kShortEscapes.size()) {
      const char escape[] = {'\\', kShortEscapes[k + 1]};
      out.Put(std::string_view(escape, sizeof escape));
    } else {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.Put(std::string_view(escape, sizeof escape));
    }
    ++i;
  }
  out.Put('"');
}

// std::string as a target of PutJsonString.
struct StringOut {
  std::string& text;
  void Put(std::string_view s) { text.append(s); }
  void Put(char c) { text.push_back(c); }
};

// memcpy for the short pieces of a page, without a call: overlapping copies of fixed size.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Appends to a string through a buffer of its own, which it hands on in one piece when it
// is full and when it goes: the many short pieces of a page cost no call each.
class Output {
 public:
  explicit Output(std::string& out) : out_(out) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Flush(); }

  // Bytes written so far, those handed on included.
  std::size_t size() const { return out_.size() + Buffered(); }

  void Put(std::string_view s) {
    if (s.size() > kRoom) {
      Flush();
      out_.append(s);
      return;
    }
    Room(s.size());
    CopyBytes(at_, s.data(), s.size());
    at_ += s.size();
  }
  void Put(char c) {
    Room(1);
    *at_++ = c;
  }
  void Blanks(int n) {
    static constexpr char kBlanks[] = "                ";
    constexpr std::size_t kWide = sizeof kBlanks - 1;
    for (; n > 0; n -= static_cast<int>(kWide)) {
      const std::size_t count = std::min(static_cast<std::size_t>(n), kWide);
      Room(kWide);
      std::memcpy(at_, kBlanks, kWide);  // the blanks past `count` are written over later
      at_ += count;
    }
  }
  void Number(std::int64_t v) {
    constexpr std::size_t kDigits = 24;
    Room(kDigits);
    at_ = std::to_chars(at_, at_ + kDigits, v).ptr;
  }
  void Bool(bool v) { Put(v ? std::string_view("true") : std::string_view("false")); }
  // Drops the blanks at the end, back to `start` at most.
  void TrimBlanks(std::size_t start) {
    while (at_ > buffer_ && size() > start && at_[-1] == ' ')
      --at_;
    if (at_ == buffer_) {
      while (out_.size() > start && out_.back() == ' ')
        out_.pop_back();
    }
  }

 private:
  static constexpr std::size_t kRoom = 4096;

  std::size_t Buffered() const { return static_cast<std::size_t>(at_ - buffer_); }
  void Room(std::size_t n) {
    if (kRoom - Buffered() < n) [[unlikely]]
      Flush();
  }
  void Flush() {
    out_.append(buffer_, Buffered());
    at_ = buffer_;
  }

  std::string& out_;
  char buffer_[kRoom];
  char* at_ = buffer_;
};

// A line built once, through an Output of its own.
template <typename Build>
std::string BuildLine(Build build) {
  std::string text;
  {
    Output line(text);
    build(line);
  }
  return text;
}

// Writes a piece of output of known bound into a buffer that the caller gives, to be
// handed on in one go: its writes are a few instructions each. The cursor is kept apart
// from the buffer, so that the compiler can hold it in a register while bytes are stored.
class FixedLine {
 public:
  static constexpr std::size_t kRoom = 512;
  // Room a buffer needs: Blanks writes up to 16 bytes past what it keeps.
  static constexpr std::size_t kBufferSize = kRoom + 16;

  explicit FixedLine(char* buffer) : begin_(buffer), at_(buffer) {}

  std::size_t size() const { return static_cast<std::size_t>(at_ - begin_); }
  std::string_view text() const { return {begin_, size()}; }

  void Put(std::string_view s) {
    CopyBytes(at_, s.data(), s.size());
    at_ += s.size();
  }
  void Put(char c) { *at_++ = c; }
  void Blanks(int n) {
    static constexpr char kBlanks[] = "                ";
    constexpr int kWide = sizeof kBlanks - 1;
    for (; n > 0; n -= kWide) {
      std::memcpy(at_, kBlanks, kWide);  // the blanks past `n` are written over later
      at_ += std::min(n, kWide);
    }
  }
  void TrimBlanks(std::size_t start) {
    while (size() > start && at_[-1] == ' ')
      --at_;
  }

 private:
  char* begin_;
  char* at_;
};

// Writes `text` centred in `width` columns.
template <typename Out>
void PutCentred(Out& out, std::string_view text, int width) {
  const int room = std::max(0, width - CellWidth(text));
  const int left = room / 2;
  out.Blanks(left);
  out.Put(text);
  out.Blanks(room - left);
}

// Writes the seven texts laid out in the columns, as one line without trailing blanks.
template <typename Out, typename Texts>
void PutTableLine(Out& out, const Texts& texts) {
  const std::size_t start = out.size();
  for (std::size_t c = 0; c < kPageColumns; ++c) {
    if (c > 0) {
      const bool groupStarts = c == kColEndDate || c == kColElapsed;
      out.Blanks(groupStarts ? kGroupGap : kColumnGap);
    }
    PutCentred(out, texts[c], kWidths[c]);
  }
  out.TrimBlanks(start);
  out.Put('\n');
}

template <typename Out>
void PutCsvField(Out& out, std::string_view cell) {
  if (cell == kBlankCell)
    return;
  // A plain loop: find_first_of would look each byte up in the set through a call.
  const bool quoted = std::any_of(cell.begin(), cell.end(), [](char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
  });
  if (!quoted) {
    out.Put(cell);
    return;
  }
  out.Put('"');
  for (char c : cell) {
    if (c == '"')
      out.Put('"');
    out.Put(c);
  }
  out.Put('"');
}

// Writes the cells of a row that has any filled as one CSV line.
template <typename Out>
void PutCsvLine(Out& out, const ReportRow& row) {
  for (std::size_t c = 0; c < kPageColumns; ++c) {
    if (c > 0)
      out.Put(',');
    PutCsvField(out, row[c]);
  }
  out.Put("\r\n");
}

// Writes with `put` through a FixedLine when `bytes` (at most what `put` writes) fit in
// one, straight to `out` otherwise.
template <typename Put>
void PutPiece(Output& out, std::size_t bytes, const Put& put) {
  if (bytes <= FixedLine::kRoom) {
    char buffer[FixedLine::kBufferSize];
    FixedLine line(buffer);
    put(line);
    out.Put(line.text());
  } else {
    put(out);
  }
}

// The bytes of all cells of a row.
std::size_t CellBytes(const ReportRow& row) {
  std::size_t bytes = 0;
  for (const std::string& cell : row)
    bytes += cell.size();
  return bytes;
}

// The JSON lines are indented by four blanks a level.
constexpr std::string_view kIndent1 = "    ";
constexpr std::string_view kIndent3 = "            ";
constexpr std::string_view kIndent4 = "                ";
constexpr std::string_view kIndent5 = "                    ";

// Writes a row of cells as a JSON array on lines of their own.
template <typename Out>
void PutJsonRow(Out& out, const ReportRow& row, bool last) {
  out.Put(kIndent4);
  out.Put("[\n");
  for (std::size_t c = 0; c < kPageColumns; ++c) {
    out.Put(kIndent5);
    PutJsonString(out, row[c]);
    out.Put(c + 1 < kPageColumns ? std::string_view(",\n") : std::string_view("\n"));
  }
  out.Put(kIndent4);
  out.Put(last ? std::string_view("]\n") : std::string_view("],\n"));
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

std::int64_t MaxPages(const LoadedLog& log) {
  // The walk reads records 1 to recordCount; those past the filled slots are no starts.
  const auto read =
      static_cast<std::size_t>(std::clamp<std::int64_t>(log.recordCount, 0, log.FilledSlots()));
  const auto starts =
      std::count(log.kinds.begin(), log.kinds.begin() + static_cast<std::ptrdiff_t>(read), kStart);
  return static_cast<std::int64_t>(starts) / 9 + 1;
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

void AppendJsonString(std::string& out, std::string_view text) {
  StringOut sink{out};
  PutJsonString(sink, text);
}

ReportWriter::ReportWriter(Format format, std::string_view month, const Settings& settings,
                           bool textTotal)
    : format_(format), month_(month), settings_(settings), textTotal_(textTotal) {
  Output out(out_);
  switch (format_) {
    case Format::kText:
      break;
    case Format::kCsv:
      out.Put(kCsvHeader);
      break;
    case Format::kJson:
      // The keys of every object are in sorted order.
      out.Put("{\n    \"month\": ");
      PutJsonString(out, month_);
      out.Put(",\n    \"pages\": [\n");
      break;
  }
}

void ReportWriter::ReservePages(std::int64_t pages) {
  // Bytes of a full page, a little more than the usual.
  std::size_t pageBytes = 0;
  switch (format_) {
    case Format::kText:
      pageBytes = 720;
      break;
    case Format::kCsv:
      pageBytes = 420;
      break;
    case Format::kJson:
      pageBytes = 2700;
      break;
  }
  // Room that is reserved but never written costs no memory, only addresses.
  constexpr std::int64_t kMaxPages = (std::int64_t{1} << 30) / 2700;
  const auto room =
      static_cast<std::size_t>(std::clamp<std::int64_t>(pages, 0, kMaxPages)) * pageBytes;
  out_.reserve(out_.size() + room);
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
  static const std::string kTitles = BuildLine([](Output& line) {
    PutCentred(line, kStartGroupTitle, kGroupWidth);
    line.Blanks(kGroupGap);
    PutCentred(line, kEndGroupTitle, kGroupWidth);
    line.TrimBlanks(0);
    line.Put('\n');
  });
  static const std::string kHeadingLine =
      BuildLine([](Output& line) { PutTableLine(line, kHeadings); });
  if (textPageHeader_.empty())
    textPageHeader_ = month_.substr(0, 4) + "年" + month_.substr(4, 2) + "月分  ";
  Output out(out_);
  if (!first_)
    out.Put('\n');
  out.Put(textPageHeader_);
  out.Number(page.number);
  out.Put("ページ\n");
  out.Put(kTitles);
  out.Put(kHeadingLine);
  // A cell takes its bytes and at most its width in blanks.
  constexpr int kLineBlanks = kWidths[0] + kWidths[1] + kWidths[2] + kWidths[3] + kWidths[4] +
                              kWidths[5] + kWidths[6] + 4 * kColumnGap + 2 * kGroupGap;
  for (const auto& row : page.page.cells) {
    PutPiece(out, CellBytes(row) + kLineBlanks + 1,
             [&row](auto& line) { PutTableLine(line, row); });
  }
}

void ReportWriter::AddCsv(const NumberedPage& page) {
  Output out(out_);
  for (const auto& row : page.page.cells) {
    const bool filled = std::any_of(row.begin(), row.end(),
                                    [](const std::string& cell) { return cell != kBlankCell; });
    if (!filled)
      continue;
    // A field takes at most twice its bytes and two quotes.
    PutPiece(out, 2 * CellBytes(row) + 3 * kPageColumns + 2,
             [&row](auto& line) { PutCsvLine(line, row); });
  }
}

void ReportWriter::AddJson(const NumberedPage& page) {
  Output out(out_);
  const ReportPage& p = page.page;
  if (!first_)
    out.Put(",\n");
  out.Put("        {\n");
  out.Put(kIndent3);
  out.Put("\"firstPageUsable\": ");
  out.Bool(p.firstPageUsable);
  out.Put(",\n");
  out.Put(kIndent3);
  out.Put("\"nextIndex\": ");
  out.Number(p.nextIndex);
  out.Put(",\n");
  out.Put(kIndent3);
  out.Put("\"nextPageUsable\": ");
  out.Bool(p.nextPageUsable);
  out.Put(",\n");
  out.Put(kIndent3);
  out.Put("\"page\": ");
  out.Number(page.number);
  out.Put(",\n");
  out.Put(kIndent3);
  out.Put("\"rows\": [\n");
  for (std::size_t r = 0; r < kPageRows; ++r) {
    const ReportRow& row = p.cells[r];
    const bool last = r + 1 == kPageRows;
    // An escaped byte takes at most six; each cell an indent, quotes, comma and line end.
    const std::size_t bytes =
        6 * CellBytes(row) + kPageColumns * (kIndent5.size() + 4) + 2 * kIndent4.size() + 6;
    PutPiece(out, bytes, [&row, last](auto& line) { PutJsonRow(line, row, last); });
  }
  out.Put(kIndent3);
  out.Put("],\n");
  out.Put(kIndent3);
  out.Put("\"startIndex\": ");
  out.Number(page.startIndex);
  out.Put("\n        }");
}

std::string ReportWriter::Finish() {
  {
    Output out(out_);
    switch (format_) {
      case Format::kText:
        if (textTotal_) {
          out.Put("\n合計 ");
          out.Put(TotalText(totalMinutes_));
          out.Put('\n');
        }
        break;
      case Format::kCsv:
        break;
      case Format::kJson:
        if (!first_)
          out.Put('\n');
        out.Put(kIndent1);
        out.Put("],\n    \"settings\": {\n        \"displayMode\": ");
        out.Number(settings_.displayMode);
        out.Put(",\n        \"endRounding\": ");
        out.Number(settings_.endRounding);
        out.Put(",\n        \"startRounding\": ");
        out.Number(settings_.startRounding);
        out.Put(",\n        \"unitMinutes\": ");
        out.Number(settings_.unitMinutes);
        out.Put("\n    },\n    \"totalMinutes\": ");
        out.Number(totalMinutes_);
        out.Put("\n}\n");
        break;
    }
  }
  // Give back the room of pages that did not come (a month shown by dates).
  if (out_.capacity() / 2 > out_.size())
    out_.shrink_to_fit();
  return std::move(out_);
}

}  // namespace hakarin::report_tool
