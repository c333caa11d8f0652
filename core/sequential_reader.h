// Reads values of the sequential text format: values separated by commas, lines ended by
// CR LF, texts optionally in double quotes, whole numbers in decimal.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace hakarin {

// The double quotes among the eight bytes at `p`: 0 when there is none; otherwise the high
// bit of the lowest byte that holds one is set (the lowest in memory on a little-endian
// machine), and of no byte below it. A quote gives a zero byte in x, and borrows run only
// upward from the lowest zero byte.
inline std::uint64_t QuotesAmong8(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  std::uint64_t word = 0;
  std::memcpy(&word, p, 8);
  const std::uint64_t x = word ^ (kOnes * '"');
  return (x - kOnes) & ~x & (kOnes * 0x80);
}

class SequentialReader {
 public:
  explicit SequentialReader(std::string_view data = {}) : data_(data) {}

  // Each read takes one value and the comma or line end that closes it. A read fails at the
  // end of the data (nothing left to read) and, for numbers, when the number does not fit
  // its field; a failed read leaves `out` unchanged.
  bool ReadText(std::string& out);
  // ReadText without the copy: the text stays in the reader's data and is valid for as
  // long as that data is.
  bool ReadTextView(std::string_view& out) { return QuickText(out) || GeneralText(out); }
  bool ReadInt16(std::int16_t& out) {
    std::int32_t quick = 0;
    if (!QuickNumber(quick))
      return GeneralInt16(out);
    out = static_cast<std::int16_t>(quick);
    return true;
  }
  bool ReadInt32(std::int32_t& out) { return QuickNumber(out) || GeneralInt32(out); }

  // Moves to the start of the next line: skips the rest of the current line and its line
  // end. Does nothing at the start of a line.
  void SkipLine();

  // True once every byte has been consumed.
  bool AtEnd() const { return pos_ >= data_.size(); }
  // Bytes not yet consumed.
  std::size_t BytesLeft() const { return AtEnd() ? 0 : data_.size() - pos_; }
  // The bytes not yet consumed, and a step past `n` of them: for a caller that knows a
  // whole line of some shape at once.
  std::string_view Rest() const { return data_.substr(pos_ < data_.size() ? pos_ : data_.size()); }
  void Skip(std::size_t n) { pos_ = n < BytesLeft() ? pos_ + n : data_.size(); }

 private:
  // The shapes of nearly every value, read here without the general rules: a text in
  // quotes, and a whole number of one to four digits, each closed at once by a comma or
  // CR LF. For these the general rules give the same; for anything else these give false
  // and consume nothing.
  bool QuickText(std::string_view& out) {
    const char* const data = data_.data();
    const std::size_t size = data_.size();
    if (pos_ >= size || data[pos_] != '"')
      return false;
    const std::size_t close = FindQuote(pos_ + 1);
    if (close == std::string_view::npos)
      return false;
    const std::size_t next = AfterDelimiter(close + 1);
    if (next == 0)
      return false;
    out = std::string_view(data + pos_ + 1, close - pos_ - 1);
    pos_ = next;
    return true;
  }
  bool QuickNumber(std::int32_t& out) {
    const char* const data = data_.data();
    const std::size_t size = data_.size();
    std::size_t p = pos_;
    std::int32_t value = 0;
    while (p < size && p - pos_ < 4 && data[p] >= '0' && data[p] <= '9') {
      value = value * 10 + (data[p] - '0');
      ++p;
    }
    if (p == pos_)
      return false;
    const std::size_t next = AfterDelimiter(p);
    if (next == 0)
      return false;
    out = value;
    pos_ = next;
    return true;
  }
  // The position of the first double quote from `from` on; npos when there is none. Texts
  // are short: eight bytes at a time, in a word, beat a call to memchr.
  std::size_t FindQuote(std::size_t from) const {
    const char* const data = data_.data();
    const std::size_t size = data_.size();
    if constexpr (std::endian::native == std::endian::little) {
      for (; from + 8 <= size; from += 8) {
        const std::uint64_t quotes = QuotesAmong8(data + from);
        if (quotes != 0)
          return from + static_cast<std::size_t>(std::countr_zero(quotes)) / 8;
      }
    }
    for (; from < size; ++from) {
      if (data[from] == '"')
        return from;
    }
    return std::string_view::npos;
  }
  // The position after the comma or CR LF at `at`; 0 when neither is there.
  std::size_t AfterDelimiter(std::size_t at) const {
    if (at < data_.size()) {
      if (data_[at] == ',')
        return at + 1;
      if (data_[at] == '\r' && at + 1 < data_.size() && data_[at + 1] == '\n')
        return at + 2;
    }
    return 0;
  }

  // The general rules.
  bool GeneralText(std::string_view& out);
  bool GeneralInt16(std::int16_t& out);
  bool GeneralInt32(std::int32_t& out);
  // The next raw value, without quotes; false at the end of the data.
  bool NextValue(std::string_view& value);
  bool ReadNumber(std::int64_t lo, std::int64_t hi, std::int64_t& out);

  std::string_view data_;
  std::size_t pos_ = 0;
};

// The whole-number value of a text: leading blanks skipped, an optional sign, the digits
// that follow; a text without digits gives 0. False when the number lies outside [lo, hi].
bool ParseLeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi,
                         std::int64_t& out);

}  // namespace hakarin
