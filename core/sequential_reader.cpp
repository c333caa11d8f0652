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

void SequentialReader::ConsumeDelimiter() {
  if (pos_ >= data_.size())
    return;
  const char c = data_[pos_];
  if (c == ',') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n')
      ++pos_;
  } else if (c == '\n') {
    ++pos_;
  }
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
  while (pos_ < data_.size() && IsBlank(data_[pos_]))
    ++pos_;
  if (pos_ >= data_.size())
    return false;

  if (data_[pos_] == '"') {
    const std::size_t begin = pos_ + 1;
    std::size_t close = data_.find('"', begin);
    if (close == std::string_view::npos)
      close = data_.size();
    value = data_.substr(begin, close - begin);
    pos_ = close < data_.size() ? close + 1 : close;
    // Anything between the closing quote and the delimiter is skipped.
    while (pos_ < data_.size() && !IsDelimiter(data_[pos_]))
      ++pos_;
  } else {
    const std::size_t begin = pos_;
    while (pos_ < data_.size() && !IsDelimiter(data_[pos_]))
      ++pos_;
    std::size_t end = pos_;
    while (end > begin && IsBlank(data_[end - 1]))
      --end;
    value = data_.substr(begin, end - begin);
  }
  ConsumeDelimiter();
  return true;
}

bool SequentialReader::ReadText(std::string& out) {
  std::string_view value;
  if (!NextValue(value))
    return false;
  out.assign(value);
  return true;
}

bool SequentialReader::ReadNumber(std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  std::string_view value;
  if (!NextValue(value))
    return false;
  return ParseLeadingInteger(value, lo, hi, out);
}

bool SequentialReader::ReadInt16(std::int16_t& out) {
  std::int64_t v = 0;
  if (!ReadNumber(std::numeric_limits<std::int16_t>::min(),
                  std::numeric_limits<std::int16_t>::max(), v)) {
    return false;
  }
  out = static_cast<std::int16_t>(v);
  return true;
}

bool SequentialReader::ReadInt32(std::int32_t& out) {
  std::int64_t v = 0;
  if (!ReadNumber(std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max(), v)) {
    return false;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace hakarin
