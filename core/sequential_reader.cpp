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

}  // namespace

bool ParseLeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi,
                         std::int64_t& out) {
  // The common value is nothing but a few digits: no blanks, no sign, nothing after them.
  if (!text.empty() && text.size() <= 9) {
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9)
        break;
      value = value * 10 + digit;
    }
    if (i == text.size()) {
      if (value < lo || value > hi)
        return false;
      out = value;
      return true;
    }
  }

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
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    digits = true;
    if (magnitude < kCap)
      magnitude = magnitude * 10 + (text[i] - '0');
    ++i;
  }
  const std::int64_t value = !digits ? 0 : (negative ? -magnitude : magnitude);
  if (value < lo || value > hi)
    return false;
  out = value;
  return true;
}

void SequentialReader::SkipLine() {
  if (pos_ == 0 || data_[pos_ - 1] == '\n' || data_[pos_ - 1] == '\r')
    return;
  while (pos_ < data_.size() && data_[pos_] != '\r' && data_[pos_] != '\n')
    ++pos_;
  if (pos_ < data_.size()) {
    const bool cr = data_[pos_] == '\r';
    ++pos_;
    if (cr && pos_ < data_.size() && data_[pos_] == '\n')
      ++pos_;
  }
}

bool SequentialReader::NextValue(std::string_view& value) {
  const char* const data = data_.data();
  const std::size_t size = data_.size();
  std::size_t p = pos_;
  while (p < size && IsBlank(data[p]))
    ++p;
  if (p >= size) {
    pos_ = p;
    return false;
  }

  if (data[p] == '"') {
    const std::size_t begin = p + 1;
    std::size_t close = FindQuote(begin);
    if (close == std::string_view::npos)
      close = size;
    value = std::string_view(data + begin, close - begin);
    p = close < size ? close + 1 : close;
    // Anything between the closing quote and the delimiter is skipped.
    while (p < size && !IsDelimiter(data[p]))
      ++p;
  } else {
    const std::size_t begin = p;
    while (p < size && !IsDelimiter(data[p]))
      ++p;
    std::size_t end = p;
    while (end > begin && IsBlank(data[end - 1]))
      --end;
    value = std::string_view(data + begin, end - begin);
  }

  // The delimiter that closes the value: a comma, CR LF, a lone CR or a lone LF.
  if (p < size) {
    if (data[p] == '\r') {
      ++p;
      if (p < size && data[p] == '\n')
        ++p;
    } else {
      ++p;  // ',' or '\n'
    }
  }
  pos_ = p;
  return true;
}

bool SequentialReader::ReadText(std::string& out) {
  std::string_view value;
  if (!ReadTextView(value))
    return false;
  out.assign(value);
  return true;
}

bool SequentialReader::GeneralText(std::string_view& out) {
  std::string_view value;
  if (!NextValue(value))
    return false;
  out = value;
  return true;
}

bool SequentialReader::ReadNumber(std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  std::string_view value;
  if (!NextValue(value))
    return false;
  return ParseLeadingInteger(value, lo, hi, out);
}

bool SequentialReader::GeneralInt16(std::int16_t& out) {
  std::int64_t v = 0;
  if (!ReadNumber(std::numeric_limits<std::int16_t>::min(),
                  std::numeric_limits<std::int16_t>::max(), v)) {
    return false;
  }
  out = static_cast<std::int16_t>(v);
  return true;
}

bool SequentialReader::GeneralInt32(std::int32_t& out) {
  std::int64_t v = 0;
  if (!ReadNumber(std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max(), v)) {
    return false;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace hakarin
