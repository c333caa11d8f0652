#include "tools/display_width.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/utf8.h"

namespace hakarin::report_tool {
namespace {

// The wide code points, as ranges in ascending order that neither overlap nor touch,
// generated at build time from the Unicode data of the build machine.
constexpr std::pair<char32_t, char32_t> kWide[] = {
#include "tools/wide_ranges.inc"
};

constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kWide); ++i) {
    if (kWide[i - 1].second + 1 >= kWide[i].first || kWide[i].first > kWide[i].second)
      return false;
  }
  return true;
}
static_assert(std::size(kWide) > 0 && Sorted());

}  // namespace

bool IsWide(char32_t c) {
  // The first range that does not end before `c`.
  const auto* it = std::lower_bound(std::begin(kWide), std::end(kWide), c,
                                    [](const auto& range, char32_t v) { return range.second < v; });
  return it != std::end(kWide) && it->first <= c;
}

int DisplayWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = DecodeUtf8(utf8.substr(i));
    width += c.length != 0 && IsWide(c.code) ? 2 : 1;  // a byte that is not UTF-8: 1
    i += std::max<std::size_t>(c.length, 1);
  }
  return width;
}

}  // namespace hakarin::report_tool
