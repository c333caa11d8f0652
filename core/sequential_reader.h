// Reads values of the sequential text format: values separated by commas, lines ended by
// CR LF, texts optionally in double quotes, whole numbers in decimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hakarin {

class SequentialReader {
 public:
  explicit SequentialReader(std::string_view data = {}) : data_(data) {}

  // Each read takes one value and the comma or line end that closes it. A read fails at the
  // end of the data (nothing left to read) and, for numbers, when the number does not fit
  // its field; a failed read leaves `out` unchanged.
  bool ReadText(std::string& out);
  bool ReadInt16(std::int16_t& out);
  bool ReadInt32(std::int32_t& out);

  // Moves to the start of the next line: skips the rest of the current line and its line
  // end. Does nothing at the start of a line.
  void SkipLine();

  // True once every byte has been consumed.
  bool AtEnd() const { return pos_ >= data_.size(); }

 private:
  // The next raw value, without quotes; false at the end of the data.
  bool NextValue(std::string_view& value);
  bool ReadNumber(std::int64_t lo, std::int64_t hi, std::int64_t& out);
  void ConsumeDelimiter();

  std::string_view data_;
  std::size_t pos_ = 0;
};

// The whole-number value of a text: leading blanks skipped, an optional sign, the digits
// that follow; a text without digits gives 0. False when the number lies outside [lo, hi].
bool ParseLeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi,
                         std::int64_t& out);

}  // namespace hakarin
