// UTF-8 read by the byte ranges of the Unicode standard, and UTF-16 to and from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hakarin {

// A code point and the bytes of its UTF-8 sequence; `length` 0 where no well-formed
// sequence begins.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

// The code point at the start of `text` (not empty): no overlong forms, no surrogates,
// nothing above U+10FFFF.
Utf8Char DecodeUtf8(std::string_view text);

// Whether the whole of `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// `utf8` in UTF-16; every byte that begins no well-formed sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);
// `utf16` in UTF-8; every unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace hakarin
