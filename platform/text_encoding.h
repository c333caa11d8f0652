// Texts in the code page of Japanese Windows (932, Shift_JIS with Microsoft's additions),
// as files made on Windows hold them. One implementation file per operating system:
// glibc's iconv ("CP932") on Linux, MultiByteToWideChar on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hakarin::platform {

// `bytes` of code page 932 as UTF-8; nothing when they are not well-formed in it.
std::optional<std::string> ShiftJisToUtf8(std::string_view bytes);

// `utf8` in code page 932; nothing when a character has no form in it (or the text is not
// UTF-8).
std::optional<std::string> Utf8ToShiftJis(std::string_view utf8);

}  // namespace hakarin::platform
