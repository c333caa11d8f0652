// Values of the sequential text format: values separated by commas, lines ended by CR LF,
// texts optionally in double quotes, whole numbers in decimal.
#pragma once

#include <cstdint>
#include <string_view>

namespace hakarin {

// One value, as the reading rules take it.
struct ScannedValue {
  // The value without its quotes, or without the blanks around it when it has none.
  std::string_view text;
  // Where the next value begins: past the comma or the line end that closed this one.
  std::size_t next = 0;
  // Whether a comma closed it, so that another value follows on the same line.
  bool closedByComma = false;
  // False when nothing but blanks was left to read: there was no value.
  bool present = true;
};

// The value at `pos` of `data`: blanks before it are skipped. A value that begins with a
// double quote is the text up to the next double quote (to the end of the data when there
// is none); what stands between that quote and the next delimiter is skipped. Any other
// value runs up to the next comma or line end, without the blanks at its end. The value is
// closed by a comma, CR LF, a lone CR, a lone LF or the end of the data.
ScannedValue ScanValue(std::string_view data, std::size_t pos);

// The whole-number value of a text: leading blanks skipped, an optional sign, the digits
// that follow; a text without digits gives 0. False when the number lies outside [lo, hi].
bool ParseLeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi,
                         std::int64_t& out);

// Whether a value is a whole number and nothing else: an optional sign, then digits.
bool IsWholeNumber(std::string_view text);

// Reads the values of a text one after the other, across lines, as the settings file is
// read.
class SequentialReader {
 public:
  explicit SequentialReader(std::string_view data) : data_(data) {}

  // Reads one whole number into `out`. Fails at the end of the data (nothing left to
  // read) and when the number does not fit; a failed read leaves `out` unchanged.
  bool ReadInt16(std::int16_t& out);

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace hakarin
