#pragma once

#include <string_view>

namespace hakarin::report_tool {

// Whether a terminal shows the code point two columns wide: East Asian wide (W) and
// full-width (F) characters, from Unicode's data; ambiguous ones (A) are narrow.
bool IsWide(char32_t c);

// Columns a text takes in a terminal: 2 for each wide character, 1 for every other one
// (also for each byte that is not UTF-8).
int DisplayWidth(std::string_view utf8);

}  // namespace hakarin::report_tool
