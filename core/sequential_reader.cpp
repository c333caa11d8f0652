/*
 * Cuts text into values at commas and line ends, and turns them into integers held to a range.
 * ReadInt16 hands its position to ScanValue, moves to the `next` it gets back, and passes the text
 * to ParseLeadingInteger with the 16-bit limits. The scanned texts are views into the caller's
 * data, so that data must outlive them. IsWholeNumber is a stricter test that accepts no blanks
 * and nothing after the digits.
 */
#include "core/sequential_reader.h"

#include <limits>

namespace hakarin {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDelimiter(char c) {
  return c == ',' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

ScannedValue ScanValue(std::string_view data, std::size_t pos) {
  const std::size_t size = data.size();
  std::size_t p = pos;
  while (p < size && IsBlank(data[p]))
    ++p;

  ScannedValue v;
  // Only the end of the data counts as no value: in "1,,2" the middle value is present with an
  // empty text.
  if (p >= size) {
    v.next = p;
    v.present = false;
    return v;
  }
  if (data[p] == '"') {
    const std::size_t begin = p + 1;
    std::size_t close = data.find('"', begin);
    if (close == std::string_view::npos)
      close = size;
    v.text = data.substr(begin, close - begin);
    p = close < size ? close + 1 : close;
    while (p < size && !IsDelimiter(data[p]))
      ++p;
  } else {
    const std::size_t begin = p;
    while (p < size && !IsDelimiter(data[p]))
      ++p;
    std::size_t end = p;
    while (end > begin && IsBlank(data[end - 1]))
      --end;
    v.text = data.substr(begin, end - begin);
  }

  if (p < size) {
    v.closedByComma = data[p] == ',';
    const bool cr = data[p] == '\r';
    ++p;
    // CR LF is taken as one end; otherwise the LF would be read as a further, empty value.
    if (cr && p < size && data[p] == '\n')
      ++p;
  }
  v.next = p;
  return v;
}

bool ParseLeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi,
                         std::int64_t& out) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Magnitudes beyond this are out of every field's range; stop growing there.
  constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  std::int64_t magnitude = 0;
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    digits = true;
    // Below kCap a further digit cannot overflow. Once it is reached, the remaining digits are
    // passed over and the magnitude stays huge, so the range check still refuses it.
    if (magnitude < kCap)
      magnitude = magnitude * 10 + (text[i] - '0');
    ++i;
  }
  // A text without digits gives 0, which must still lie in [lo, hi].
  const std::int64_t value = !digits ? 0 : (negative ? -magnitude : magnitude);
  if (value < lo || value > hi)
    return false;
  out = value;
  return true;
}

bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+'))
    text.remove_prefix(1);
  if (text.empty())
    return false;
  for (const char c : text) {
    if (!IsDigit(c))
      return false;
  }
  return true;
}

bool SequentialReader::ReadInt16(std::int16_t& out) {
  const ScannedValue value = ScanValue(data_, pos_);
  // The position moves on before the value is judged, so a refused number is used up: with
  // "70000,5" the first call fails and the next one gives 5.
  pos_ = value.next;
  if (!value.present)
    return false;
  std::int64_t v = 0;
  if (!ParseLeadingInteger(value.text, std::numeric_limits<std::int16_t>::min(),
                           std::numeric_limits<std::int16_t>::max(), v)) {
    return false;
  }
  out = static_cast<std::int16_t>(v);
  return true;
}

}  // namespace hakarin
