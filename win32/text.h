// UTF-8, the program's texts, to and from the UTF-16 of the W functions.
#pragma once

#include <string>
#include <string_view>

#include "core/utf8.h"

namespace hakarin::win32 {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string u = Utf16FromUtf8(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string Utf8(std::wstring_view wide) {
  return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace hakarin::win32
