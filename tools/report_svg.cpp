#include "tools/report_svg.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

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

}  // namespace

SvgWriter::SvgWriter(std::ostream& out, std::string_view month, const Settings& settings)
    : out_(out), month_(month), settings_(settings), totals_(MonthDays(month)) {
  const int days = totals_.daysInMonth();
  const double height = kTop + days * kLineHeight + kFooterHeight;
  std::string& t = text_;
  t.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  t.append("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"")
      .append(Num(kWidth))
      .append("\" height=\"")
      .append(Num(height))
      .append("\" viewBox=\"0 0 ")
      .append(Num(kWidth))
      .append(" ")
      .append(Num(height))
      .append("\">\n<style>")
      .append(kStyle)
      .append("</style>\n");
  t.append("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  t.append("<text class=\"title\" x=\"8\" y=\"22\">")
      .append(month_, 0, 4)
      .append("年")
      .append(month_, 4, 2)
      .append("月分</text>\n");
  t.append("<text class=\"day-total\" x=\"")
      .append(Num(kTotalsX))
      .append("\" y=\"46\">合計</text>\n");
  for (int day = 1; day <= days; ++day) {
    if (day % 2 == 0) {
      t.append("<rect class=\"stripe\" x=\"0\" y=\"")
          .append(Num(LineTop(day)))
          .append("\" width=\"")
          .append(Num(kWidth))
          .append("\" height=\"")
          .append(Num(kLineHeight))
          .append("\"/>\n");
    }
  }
  for (int hour = 0; hour <= 24; ++hour) {
    const double x = XOf(hour * 60);
    t.append("<line class=\"grid\" x1=\"")
        .append(Num(x))
        .append("\" y1=\"")
        .append(Num(kTop))
        .append("\" x2=\"")
        .append(Num(x))
        .append("\" y2=\"")
        .append(Num(LineTop(days + 1)))
        .append("\"/>\n");
    if (hour % 3 == 0) {
      t.append("<text class=\"hour\" x=\"")
          .append(Num(x))
          .append("\" y=\"48\">")
          .append(std::to_string(hour))
          .append("</text>\n");
    }
  }
  for (const DayTotal& d : totals_.days()) {
    const std::optional<int> day = totals_.DayOf(d.date);
    if (!day)
      break;  // the dates of the month come first
    const char* weekend = d.weekday == 1   ? " class=\"sunday\""
                          : d.weekday == 7 ? " class=\"saturday\""
                                           : "";
    const std::string y = Num(LineTop(*day) + kLineHeight - 6);
    t.append("<text x=\"8\" y=\"").append(y).append("\"").append(weekend).append(">");
    t.append(d.date).append("</text>\n");
    t.append("<text x=\"52\" y=\"").append(y).append("\"").append(weekend).append(">");
    t.append(WeekdayText(d.weekday)).append("</text>\n");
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
    t.append("<circle class=\"")
        .append(cls)
        .append("\" cx=\"")
        .append(Num(XOf(at)))
        .append("\" cy=\"")
        .append(Num(LineTop(day) + kLineHeight / 2))
        .append("\" r=\"4\"/>\n");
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
  t.append(recovered ? "<g class=\"period recovered\">" : "<g class=\"period\">");
  t.append("<title>")
      .append(Xml(row[kColStartDate]))
      .append("(")
      .append(Xml(row[kColStartWeekday]));
  t.append(") ").append(Xml(row[kColStartTime])).append(" – ").append(Xml(row[kColEndDate]));
  t.append("(").append(Xml(row[kColEndWeekday])).append(") ").append(Xml(row[kColEndTime]));
  if (row[kColElapsed] != kBlankCell)
    t.append("  ").append(Xml(row[kColElapsed]));
  t.append("</title>\n");
  // The date of the last minute of the period; one of no length stays on its start's.
  const int lastDay = to > from ? static_cast<int>((to - 1) / kMinutesPerDay) + 1 : *startDay;
  for (int day = *startDay; day <= lastDay; ++day) {
    const std::int64_t dayStart = std::int64_t{day - 1} * kMinutesPerDay;
    const int a = static_cast<int>(std::max(from, dayStart) - dayStart);
    const int b = static_cast<int>(std::min(to, dayStart + kMinutesPerDay) - dayStart);
    // A bar is at least a pixel and a half wide, so a period of no length still shows.
    const double width = std::max((b - a) * kHourWidth / 60, 1.5);
    t.append("<rect x=\"")
        .append(Num(XOf(a)))
        .append("\" y=\"")
        .append(Num(LineTop(day) + kBarInset))
        .append("\" width=\"")
        .append(Num(width))
        .append("\" height=\"")
        .append(Num(kLineHeight - 2 * kBarInset))
        .append("\"/>");
  }
  if (recovered) {
    // A small triangle above the end of the bar.
    const int end = static_cast<int>(to - std::int64_t{lastDay - 1} * kMinutesPerDay);
    t.append("<path class=\"recovered-end\" d=\"M")
        .append(Num(XOf(end)))
        .append(" ")
        .append(Num(LineTop(lastDay) + kBarInset))
        .append(" l-5 -5 h10 z\"/>");
  }
  t.append("</g>\n");
}

void SvgWriter::Finish() {
  text_.clear();
  std::string& t = text_;
  std::int64_t others = 0;
  bool anyOther = false;
  for (const DayTotal& d : totals_.days()) {
    const std::optional<int> day = totals_.DayOf(d.date);
    if (!day) {
      others += d.minutes;
      anyOther = true;
      continue;
    }
    t.append("<text class=\"day-total\" x=\"")
        .append(Num(kTotalsX))
        .append("\" y=\"")
        .append(Num(LineTop(*day) + kLineHeight - 6))
        .append("\">")
        .append(TotalText(d.minutes))
        .append("</text>\n");
  }
  const double footer = LineTop(totals_.daysInMonth() + 1);
  t.append("<text class=\"month-total\" x=\"")
      .append(Num(kTotalsX))
      .append("\" y=\"")
      .append(Num(footer + 22))
      .append("\">合計 ")
      .append(TotalText(totals_.totalMinutes()))
      .append("</text>\n");
  if (anyOther) {
    // Rows of a damaged log whose start names no date of the month.
    t.append("<text class=\"other-total\" x=\"")
        .append(Num(kTotalsX))
        .append("\" y=\"")
        .append(Num(footer + 40))
        .append("\">日付が読めない行 ")
        .append(TotalText(others))
        .append("</text>\n");
  }
  const std::string legendY = Num(footer + 62);
  const std::string swatchY = Num(footer + 52);
  t.append("<rect class=\"legend-period\" x=\"8\" y=\"")
      .append(swatchY)
      .append("\" width=\"24\" height=\"12\"/>");
  t.append("<text x=\"38\" y=\"").append(legendY).append("\">使用</text>\n");
  t.append("<path class=\"recovered-end\" d=\"M90 ").append(swatchY).append(" l-5 -5 h10 z\"/>");
  t.append("<text x=\"100\" y=\"")
      .append(legendY)
      .append("\">正しく終了しなかったため、最後に動作を確認した時刻を終了とした回</text>\n");
  t.append("<circle class=\"open-start\" cx=\"")
      .append(Num(12))
      .append("\" cy=\"")
      .append(Num(footer + 78))
      .append("\" r=\"4\"/>");
  t.append("<text x=\"22\" y=\"")
      .append(Num(footer + 82))
      .append("\">終了（または開始）の記録がない回</text>\n");
  t.append("</svg>\n");
  out_ << text_;
}

}  // namespace hakarin::report_tool
