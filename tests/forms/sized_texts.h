// Test support for the layout tests of every back end: the texts a control is sized for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "forms/about_window.h"
#include "forms/form_description.h"

namespace hakarin::test {

// Its caption; for a cell of the report the widest texts it takes (a date, a weekday, a
// time, an elapsed time); for the about text the lines the build gives it.
inline std::vector<std::string> TextsSizedFor(const forms::Control& c) {
  std::vector<std::string> lines;
  if (c.name == "lablversion") {
    const std::string text = forms::VersionText(forms::BuildAuthorInfo());
    for (std::size_t begin = 0;;) {
      const std::size_t end = text.find('\r', begin);
      lines.push_back(text.substr(begin, end - begin));
      if (end == std::string::npos)
        return lines;
      begin = end + 1;
    }
  }
  const std::pair<const char*, std::vector<std::string>> cells[] = {
      {"lablsdate_", {"12/28"}},          {"labledate_", {"12/28"}}, {"lablsyobi_", {"水", "木"}},
      {"lableyobi_", {"水", "木"}},       {"lablstime_", {"23:58"}}, {"labletime_", {"23:58"}},
      {"lablktime_", {"99:59", "-8:58"}},
  };
  for (const auto& [prefix, texts] : cells) {
    if (c.name.rfind(prefix, 0) == 0)
      return texts;
  }
  if (!c.caption.empty() && c.caption != " ")
    lines.push_back(c.caption);
  return lines;
}

}  // namespace hakarin::test
