#include "tools/report_svg.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <utility>

namespace hakarin::report_tool {
namespace {

// What PaintOf gives the styles of the shapes, as a style sheet.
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

std::string StyleClassOf(const PictureShape& s);

// "#rrggbb".
std::string HexColour(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// The class of a shape's element. The bars of a period take theirs from its group; in a
// picture of several PCs, the group and the legend's swatch name the PC too.
std::string ClassOf(const PictureShape& s) {
  std::string cls = StyleClassOf(s);
  if (s.pc >= 0 && (s.kind == ShapeKind::kPeriodBegin || s.kind == ShapeKind::kCircle ||
                    s.style == ShapeStyle::kLegendPeriod))
    cls += " pc-" + std::to_string(s.pc);
  return cls;
}

std::string StyleClassOf(const PictureShape& s) {
  switch (s.style) {
    case ShapeStyle::kPlain:
      return "";
    case ShapeStyle::kTitle:
      return "title";
    case ShapeStyle::kHour:
      return "hour";
    case ShapeStyle::kGrid:
      return "grid";
    case ShapeStyle::kStripe:
      return "stripe";
    case ShapeStyle::kSunday:
      return "sunday";
    case ShapeStyle::kSaturday:
      return "saturday";
    case ShapeStyle::kDayTotal:
      return "day-total";
    case ShapeStyle::kMonthTotal:
      return "month-total";
    case ShapeStyle::kOtherTotal:
      return "other-total";
    case ShapeStyle::kPeriod:
      return s.kind == ShapeKind::kPeriodBegin ? "period" : "";
    case ShapeStyle::kRecoveredPeriod:
      return s.kind == ShapeKind::kPeriodBegin ? "period recovered" : "";
    case ShapeStyle::kRecoveredEnd:
      return "recovered-end";
    case ShapeStyle::kOpenStart:
      return "open-start";
    case ShapeStyle::kOpenEnd:
      return "open-end";
    case ShapeStyle::kLegendPeriod:
      return "legend-period";
    case ShapeStyle::kRunningPeriod:
      return s.kind == ShapeKind::kPeriodBegin ? "period running" : "running";
    case ShapeStyle::kRunningTotal:
      return "running-total";
  }
  return "";
}

// A number as SVG writes it: at most one decimal, none when it is whole.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
    s.resize(s.size() - 2);
  return s;
}

// A text inside an element or an attribute, the characters of the markup escaped. The
// picture's texts are well-formed UTF-8 without control characters already.
std::string Xml(std::string_view text) {
  std::string out;
  for (const char c : text) {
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

void AppendShape(std::string& t, const PictureShape& s) {
  const std::string cls = ClassOf(s);
  switch (s.kind) {
    case ShapeKind::kBackground:
      Element(t, "rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
      break;
    case ShapeKind::kRect:
      Element(t, "rect",
              {{"class", cls},
               {"x", Num(s.x)},
               {"y", Num(s.y)},
               {"width", Num(s.width)},
               {"height", Num(s.height)}});
      break;
    case ShapeKind::kLine:
      Element(t, "line",
              {{"class", cls},
               {"x1", Num(s.x)},
               {"y1", Num(s.y)},
               {"x2", Num(s.x2)},
               {"y2", Num(s.y2)}});
      break;
    case ShapeKind::kText:
      Element(t, "text", {{"class", cls}, {"x", Num(s.x)}, {"y", Num(s.y)}}, Xml(s.text));
      break;
    case ShapeKind::kCircle:
      Element(t, "circle",
              {{"class", cls}, {"cx", Num(s.x)}, {"cy", Num(s.y)}, {"r", Num(s.radius)}});
      break;
    case ShapeKind::kMark:
      Element(t, "path",
              {{"class", cls}, {"d", "M" + Num(s.x) + " " + Num(s.y) + " l-5 -5 h10 z"}});
      break;
    case ShapeKind::kPeriodBegin:
      Element(t, "g", {{"class", cls}}, std::nullopt, /*open=*/true);
      Element(t, "title", {}, Xml(s.text));
      break;
    case ShapeKind::kPeriodEnd:
      t.append("</g>\n");
      break;
  }
}

// The XML declaration, the root element and the style sheet `style`.
void AppendHead(std::string& t, double pictureWidth, double pictureHeight, std::string_view style) {
  const std::string width = Num(pictureWidth);
  const std::string height = Num(pictureHeight);
  t.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  Element(t, "svg",
          {{"xmlns", "http://www.w3.org/2000/svg"},
           {"version", "1.1"},
           {"width", width},
           {"height", height},
           {"viewBox", "0 0 " + width + " " + height}},
          std::nullopt, /*open=*/true);
  Element(t, "style", {}, style);
}

}  // namespace

std::string SvgDocument(double width, double height, const std::vector<PictureShape>& shapes) {
  std::string t;
  AppendHead(t, width, height, kStyle);
  for (const PictureShape& shape : shapes)
    AppendShape(t, shape);
  t.append("</svg>\n");
  return t;
}

SvgWriter::SvgWriter(std::ostream& out, std::string_view month, std::vector<std::string> pcs,
                     const Settings& settings)
    : out_(out),
      severalPcs_(!pcs.empty()),
      picture_(severalPcs_ ? MonthPicture(month, pcs, settings) : MonthPicture(month)) {
  std::string style(kStyle);
  if (severalPcs_) {
    // Each PC's bars and its legend's swatch in its colour; a recovered end lighter.
    for (std::size_t i = 0; i < pcs.size(); ++i) {
      const std::string pc = ".pc-" + std::to_string(i);
      const std::string colour = HexColour(PcColour(static_cast<std::int32_t>(i)));
      style += pc + " rect," + ".legend-period" + pc + "{fill:" + colour + "}";
      style += ".open-start" + pc + ",.open-end" + pc + "{stroke:" + colour + "}";
    }
    style += ".recovered rect{fill-opacity:.6}";
  }
  AppendHead(text_, picture_.width(), picture_.height(), style);
  WriteShapes();
}

void SvgWriter::WriteShapes() {
  for (const PictureShape& shape : picture_.TakeShapes())
    AppendShape(text_, shape);
  out_ << text_;
  text_.clear();
}

void SvgWriter::Add(const NumberedPage& page) {
  picture_.Add(page.page, severalPcs_ ? &page.pc : nullptr);
  WriteShapes();
}

void SvgWriter::Finish() {
  picture_.Finish();
  for (const PictureShape& shape : picture_.TakeShapes())
    AppendShape(text_, shape);
  text_.append("</svg>\n");
  out_ << text_;
  text_.clear();
}

}  // namespace hakarin::report_tool
