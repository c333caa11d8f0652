#include <windows.h>

#include "platform/text_encoding.h"

namespace hakarin::platform {
namespace {

constexpr UINT kJapanese = 932;

// `bytes` of code page `from` in code page `to`; nothing when a character does not
// convert either way.
std::optional<std::string> Convert(UINT to, UINT from, std::string_view bytes) {
  if (bytes.empty())
    return std::string();
  if (bytes.size() > 0x3FFFFFFF)
    return std::nullopt;
  const int inSize = static_cast<int>(bytes.size());
  const int wideSize =
      MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), inSize, nullptr, 0);
  if (wideSize <= 0)
    return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), inSize, wide.data(), wideSize);
  // Code page 932 takes no flags but the default-character check, UTF-8 only this one.
  const DWORD outFlags = to == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultOut = to == CP_UTF8 ? nullptr : &usedDefault;
  const int outSize =
      WideCharToMultiByte(to, outFlags, wide.data(), wideSize, nullptr, 0, nullptr, usedDefaultOut);
  if (outSize <= 0 || usedDefault)
    return std::nullopt;
  std::string out(static_cast<std::size_t>(outSize), '\0');
  WideCharToMultiByte(to, outFlags, wide.data(), wideSize, out.data(), outSize, nullptr, nullptr);
  return out;
}

}  // namespace

std::optional<std::string> ShiftJisToUtf8(std::string_view bytes) {
  return Convert(CP_UTF8, kJapanese, bytes);
}

std::optional<std::string> Utf8ToShiftJis(std::string_view utf8) {
  return Convert(kJapanese, CP_UTF8, utf8);
}

}  // namespace hakarin::platform
