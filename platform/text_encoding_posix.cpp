#include <errno.h>
#include <iconv.h>

#include "platform/text_encoding.h"

namespace hakarin::platform {
namespace {

// `bytes` from one encoding to another through iconv; nothing at the first byte that does
// not convert, and for an incomplete sequence at the end.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view bytes) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; the bytes are not changed
  std::size_t inLeft = bytes.size();
  bool ok = true;
  while (inLeft > 0) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = iconv(cd, &in, &inLeft, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> ShiftJisToUtf8(std::string_view bytes) {
  return Convert("UTF-8", "CP932", bytes);
}

std::optional<std::string> Utf8ToShiftJis(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8);
}

}  // namespace hakarin::platform
