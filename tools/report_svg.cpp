#include "tools/report_svg.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>

namespace hakarin::report_tool {
namespace {

// The layout, in pixels.
constexpr double kLabelWidth = 84;  // date and weekday left of the axis
constexpr double kHourWidth = 30;
constexpr double kAxisWidth = 24 * kHourWidth;
constexpr double kTotalsX = kLabelWidth + kAxisWidth + 64;  // right edge of the totals
constexpr double kWidth = kTotalsX + 12;
constexpr double kTop = 56;  // title and hour labels above the first line
constexpr double kLineHeight = 20;
constexpr double kBarInset = 4;  // between a line's edge and its bars
constexpr double kFooterHeight = 92;
constexpr int kMinutesPerDay = 24 * 60;

constexpr std::string_view kStyle =
    "text{font-family:sans-serif;font-size:12px;fill:#222}"
    ".title{font-size:15px;font-weight:bold}"
    ".hour{fill:#666;font-size:11px;text-anchor:middle}"
    ".grid{stroke:#d5d9de;stroke-width:1}"
    ".stripe{fill:#f3f5f7}"
    ".sunday{fill:#c62828}.saturday{fill:#1565c0}"
    ".day-total,.month-total,.other-total{text-anchor:end}"
    ".month-total{font-weight:bold}"
    ".period rect,.legend-period{fill:#3b7dd8}.recovered rect{fill:#6f9fe3}"
    ".recovered-end{fill:#d0342c}"
    ".open-start,.open-end{fill:none;stroke:#3b7dd8;stroke-width:2}";

// A number as SVG writes it: at most one decimal, none when it is whole.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  return s;
}

// A cell's text inside an element or an attribute: well-formed UTF-8 without control
// characters (which XML does not allow), and the characters of the markup escaped.
std::string Xml(std::string_view cell) {
  std::string out;
  for (const char c : CleanUtf8(cell, Controls::kReplace)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Minutes after midnight of a time cell "hh:mm" (00:00 to 24:00), or nothing.
std::optional<int> MinuteOf(std::string_view cell) {
  const auto digit = [&](std::size_t i) { return cell[i] >= '0' && cell[i] <= '9'; };
  if (cell.size() != 5 || cell[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return std::nullopt;
  const int hour = (cell[0] - '0') * 10 + (cell[1] - '0');
  const int minute = (cell[3] - '0') * 10 + (cell[4] - '0');
  const int at = hour * 60 + minute;
  if (minute > 59 || at > kMinutesPerDay)
    return std::nullopt;
  return at;
}

double LineTop(int day) {
  return kTop + (day - 1) * kLineHeight;
}

double XOf(int minuteOfDay) {
  return kLabelWidth + minuteOfDay * kHourWidth / 60;
}

// One element on a line of its own: <name a="v" ...> (an attribute without a value left
// out) and, with `text` (markup already escaped), the text and </name>; without, the
// element closed at once. `open` leaves it open for what goes inside.
using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;
void Element(std::string& out, std::string_view name, Attributes attributes,
             std::optional<std::string_view> text = std::nullopt, bool open = false) {
  out.append("<").append(name);
  for (const auto& [key, value] : attributes) {
    if (!value.empty())
      out.append(" ").append(key).append("=\"").append(value).append("\"");
  }
  if (open)
    out.append(">");
  else if (text)
    out.append(">").append(*text).append("</").append(name).append(">");
  else
    out.append("/>");
  out.append("\n");
}

// The y of the text on the line of `day`.
std::string TextY(int day) {
  return Num(LineTop(day) + kLineHeight - 6);
}

}  // namespace

SvgWriter::SvgWriter(std::ostream& out, std::string_view month, const Settings& settings)
    : out_(out), month_(month), settings_(settings), totals_(MonthDays(month)) {
  const int days = totals_.daysInMonth();
  const std::string width = Num(kWidth);
  const std::string height = Num(kTop + days * kLineHeight + kFooterHeight);
  std::string& t = text_;
  t.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  Element(t, "svg",
          {{"xmlns", "http://www.w3.org/2000/svg"},
           {"version", "1.1"},
           {"width", width},
           {"height", height},
           {"viewBox", "0 0 " + width + " " + height}},
          std::nullopt, /*open=*/true);
  Element(t, "style", {}, kStyle);
  Element(t, "rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  Element(t, "text", {{"class", "title"}, {"x", "8"}, {"y", "22"}}, MonthTitle(month_));
  Element(t, "text", {{"class", "day-total"}, {"x", Num(kTotalsX)}, {"y", "46"}}, "合計");
  for (int day = 2; day <= days; day += 2) {
    Element(t, "rect",
            {{"class", "stripe"},
             {"x", "0"},
             {"y", Num(LineTop(day))},
             {"width", width},
             {"height", Num(kLineHeight)}});
  }
  for (int hour = 0; hour <= 24; ++hour) {
    const std::string x = Num(XOf(hour * 60));
    Element(t, "line",
            {{"class", "grid"},
             {"x1", x},
             {"y1", Num(kTop)},
             {"x2", x},
             {"y2", Num(LineTop(days + 1))}});
    if (hour % 3 == 0)
      Element(t, "text", {{"class", "hour"}, {"x", x}, {"y", "48"}}, std::to_string(hour));
  }
  for (int day = 1; day <= days; ++day) {
    const DayTotal& d = totals_.days()[static_cast<std::size_t>(day - 1)];
    const std::string weekend = d.weekday == 1 ? "sunday" : d.weekday == 7 ? "saturday" : "";
    Element(t, "text", {{"class", weekend}, {"x", "8"}, {"y", TextY(day)}}, d.date);
    Element(t, "text", {{"class", weekend}, {"x", "52"}, {"y", TextY(day)}},
            WeekdayText(d.weekday));
  }
  out_ << text_;
}

void SvgWriter::Add(const NumberedPage& page) {
  totals_.Add(page.page);
  text_.clear();
  for (std::size_t r = 0; r < kPageRows; ++r)
    AddRow(page.page.cells[r], page.page.endRecovered[r]);
  out_ << text_;
}

void SvgWriter::AddRow(const ReportRow& row, bool recovered) {
  const bool hasStart = row[kColStartTime] != kBlankCell;
  const bool hasEnd = row[kColEndTime] != kBlankCell;
  const std::optional<int> startDay = totals_.DayOf(row[kColStartDate]);
  const std::optional<int> endDay = totals_.DayOf(row[kColEndDate]);
  const std::optional<int> startAt = MinuteOf(row[kColStartTime]);
  const std::optional<int> endAt = MinuteOf(row[kColEndTime]);
  std::string& t = text_;
  const auto circle = [&t](const char* cls, int day, int at) {
    Element(t, "circle",
            {{"class", cls},
             {"cx", Num(XOf(at))},
             {"cy", Num(LineTop(day) + kLineHeight / 2)},
             {"r", "4"}});
  };
  if (!hasStart || !hasEnd) {
    if (hasStart && startDay && startAt)
      circle("open-start", *startDay, *startAt);
    if (hasEnd && endDay && endAt)
      circle("open-end", *endDay, *endAt);
    return;
  }
  if (!startDay || !startAt || !endAt)
    return;  // a damaged row that names no place on the picture
  // From the start to the end in minutes of the month; an end that names no date of the
  // month, or lies before the start, draws the start alone.
  const std::int64_t from = std::int64_t{*startDay - 1} * kMinutesPerDay + *startAt;
  std::int64_t to = endDay ? std::int64_t{*endDay - 1} * kMinutesPerDay + *endAt : from;
  to = std::max(to, from);
  Element(t, "g", {{"class", recovered ? "period recovered" : "period"}}, std::nullopt,
          /*open=*/true);
  const std::string title = Xml(row[kColStartDate]) + "(" + Xml(row[kColStartWeekday]) + ") " +
                            Xml(row[kColStartTime]) + " – " + Xml(row[kColEndDate]) + "(" +
                            Xml(row[kColEndWeekday]) + ") " + Xml(row[kColEndTime]) +
                            (row[kColElapsed] != kBlankCell ? "  " + Xml(row[kColElapsed]) : "");
  Element(t, "title", {}, title);
  // The date of the last minute of the period; one of no length stays on its start's.
  const int lastDay = to > from ? static_cast<int>((to - 1) / kMinutesPerDay) + 1 : *startDay;
  for (int day = *startDay; day <= lastDay; ++day) {
    const std::int64_t dayStart = std::int64_t{day - 1} * kMinutesPerDay;
    const int a = static_cast<int>(std::max(from, dayStart) - dayStart);
    const int b = static_cast<int>(std::min(to, dayStart + kMinutesPerDay) - dayStart);
    // A bar is at least a pixel and a half wide, so a period of no length still shows.
    const double width = std::max((b - a) * kHourWidth / 60, 1.5);
    Element(t, "rect",
            {{"x", Num(XOf(a))},
             {"y", Num(LineTop(day) + kBarInset)},
             {"width", Num(width)},
             {"height", Num(kLineHeight - 2 * kBarInset)}});
  }
  if (recovered) {
    // A small triangle above the end of the bar.
    const int end = static_cast<int>(to - std::int64_t{lastDay - 1} * kMinutesPerDay);
    Element(
        t, "path",
        {{"class", "recovered-end"},
         {"d", "M" + Num(XOf(end)) + " " + Num(LineTop(lastDay) + kBarInset) + " l-5 -5 h10 z"}});
  }
  t.append("</g>\n");
}

void SvgWriter::Finish() {
  text_.clear();
  std::string& t = text_;
  std::int64_t others = 0;
  bool anyOther = false;
  for (const DayTotal& d : totals_.days()) {
    if (const std::optional<int> day = totals_.DayOf(d.date)) {
      Element(t, "text", {{"class", "day-total"}, {"x", Num(kTotalsX)}, {"y", TextY(*day)}},
              TotalText(d.minutes));
    } else {
      others += d.minutes;
      anyOther = true;
    }
  }
  const double footer = LineTop(totals_.daysInMonth() + 1);
  Element(t, "text", {{"class", "month-total"}, {"x", Num(kTotalsX)}, {"y", Num(footer + 22)}},
          "合計 " + TotalText(totals_.totalMinutes()));
  if (anyOther) {
    // Rows of a damaged log whose start names no date of the month.
    Element(t, "text", {{"class", "other-total"}, {"x", Num(kTotalsX)}, {"y", Num(footer + 40)}},
            "日付が読めない行 " + TotalText(others));
  }
  const std::string swatch = Num(footer + 52);
  const std::string legend = Num(footer + 62);
  Element(
      t, "rect",
      {{"class", "legend-period"}, {"x", "8"}, {"y", swatch}, {"width", "24"}, {"height", "12"}});
  Element(t, "text", {{"x", "38"}, {"y", legend}}, "使用");
  Element(t, "path", {{"class", "recovered-end"}, {"d", "M90 " + swatch + " l-5 -5 h10 z"}});
  Element(t, "text", {{"x", "100"}, {"y", legend}},
          "正しく終了しなかったため、最後に動作を確認した時刻を終了とした回");
  Element(t, "circle",
          {{"class", "open-start"}, {"cx", "12"}, {"cy", Num(footer + 78)}, {"r", "4"}});
  Element(t, "text", {{"x", "22"}, {"y", Num(footer + 82)}}, "終了（または開始）の記録がない回");
  t.append("</svg>\n");
  out_ << text_;
}

}  // namespace hakarin::report_tool
