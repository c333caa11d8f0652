// The month picture's shapes for one row at a time: where its bars, its marks of an open
// start or end and of a recovered end lie, read back as dates and minutes through the
// frame the picture lays out (its grid of hours and its striped lines), so that the layout
// in pixels may change and the cases stay true.
#include "report/month_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace hakarin {
namespace {

// The frame of a picture: where hour 0 and hour 24 are, and the lines of the dates.
struct Frame {
  double hour0 = 0;
  double hour24 = 0;
  double firstTop = 0;
  double lineHeight = 0;

  explicit Frame(const std::vector<PictureShape>& shapes) {
    std::vector<double> grid;
    std::vector<double> stripes;  // the tops of the lines of days 2, 4, ...
    for (const PictureShape& s : shapes) {
      if (s.kind == ShapeKind::kLine && s.style == ShapeStyle::kGrid)
        grid.push_back(s.x);
      if (s.kind == ShapeKind::kRect && s.style == ShapeStyle::kStripe)
        stripes.push_back(s.y);
    }
    EXPECT_EQ(grid.size(), 25u);
    EXPECT_GE(stripes.size(), 2u);
    if (grid.size() < 25 || stripes.size() < 2)
      return;
    hour0 = grid.front();
    hour24 = grid.back();
    lineHeight = (stripes[1] - stripes[0]) / 2;
    firstTop = stripes[0] - lineHeight;
  }
  long Minute(double x) const { return std::lround((x - hour0) * 1440 / (hour24 - hour0)); }
  long Day(double y) const {
    return static_cast<long>(std::floor((y - firstTop) / lineHeight)) + 1;
  }
};

// The shapes of a row as "bar D FROM-TO", "open-start D AT", "open-end D AT", "mark D AT"
// (D the date, FROM, TO and AT minutes of that date), with " pcN" for a PC's.
std::vector<std::string> Read(const Frame& f, const std::vector<PictureShape>& shapes) {
  std::vector<std::string> out;
  for (const PictureShape& s : shapes) {
    std::string line;
    switch (s.kind) {
      case ShapeKind::kRect:
        line = "bar " + std::to_string(f.Day(s.y)) + " " + std::to_string(f.Minute(s.x)) + "-" +
               std::to_string(f.Minute(s.x + s.width));
        break;
      case ShapeKind::kCircle:
        line = std::string(s.style == ShapeStyle::kOpenStart ? "open-start " : "open-end ") +
               std::to_string(f.Day(s.y)) + " " + std::to_string(f.Minute(s.x));
        break;
      case ShapeKind::kMark:
        line = "mark " + std::to_string(f.Day(s.y)) + " " + std::to_string(f.Minute(s.x));
        break;
      default:
        continue;  // a row's group around its bars
    }
    if (s.pc >= 0)
      line += " pc" + std::to_string(s.pc);
    out.push_back(line);
  }
  return out;
}

ReportPage OneRow(const char* startDate, const char* startTime, const char* endDate,
                  const char* endTime, bool recovered = false) {
  ReportPage page;
  for (ReportRow& row : page.cells)
    row.fill(std::string(kBlankCell));
  page.cells[0] = {startDate, "月", startTime, endDate, "月", endTime, "00:00"};
  page.endRecovered[0] = recovered;
  return page;
}

TEST(MonthPictureTest, ShapesOfARow) {
  const char* b = " ";  // a blank cell
  const struct {
    const char* name;
    ReportPage page;
    std::vector<std::string> shapes;
  } cases[] = {
      {"within a date", OneRow("01/05", "08:00", "01/05", "12:00"), {"bar 5 480-720"}},
      {"an end rounded up to 24:00",
       OneRow("01/05", "22:00", "01/05", "24:00"),
       {"bar 5 1320-1440"}},
      {"across midnight",
       OneRow("01/05", "22:00", "01/06", "01:30"),
       {"bar 5 1320-1440", "bar 6 0-90"}},
      {"to 24:00 of the next date",
       OneRow("01/05", "23:00", "01/06", "24:00"),
       {"bar 5 1380-1440", "bar 6 0-1440"}},
      {"ending at midnight stays on its date",
       OneRow("01/05", "23:00", "01/06", "00:00"),
       {"bar 5 1380-1440"}},
      // A bar of no length is still a pixel and a half wide: 3 minutes.
      {"an end before the start draws the start alone",
       OneRow("01/05", "10:00", "01/05", "09:00"),
       {"bar 5 600-603"}},
      {"an end on no date of the month",
       OneRow("01/31", "23:00", "02/01", "01:00"),
       {"bar 31 1380-1383"}},
      {"a recovered end is marked",
       OneRow("01/05", "08:00", "01/05", "12:00", true),
       {"bar 5 480-720", "mark 5 720"}},
      {"a recovered end after midnight",
       OneRow("01/05", "23:00", "01/06", "01:00", true),
       {"bar 5 1380-1440", "bar 6 0-60", "mark 6 60"}},
      {"a start alone", OneRow("01/05", "08:00", b, b), {"open-start 5 480"}},
      {"an end alone", OneRow(b, b, "01/05", "12:00"), {"open-end 5 720"}},
      {"an end alone at 24:00", OneRow(b, b, "01/05", "24:00"), {"open-end 5 1440"}},
      {"a start on no date", OneRow("0000/00/00", "08:00", "01/05", "12:00"), {}},
      {"a time that is none", OneRow("01/05", "08:00", "01/05", "24:01"), {}},
      {"a blank row", OneRow(b, b, b, b), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MonthPicture picture("202601");
    const Frame frame(picture.TakeShapes());
    picture.Add(c.page);
    EXPECT_EQ(Read(frame, picture.TakeShapes()), c.shapes);
  }
}

TEST(MonthPictureTest, TheShapesOfSeveralPcsCarryTheirPc) {
  MonthPicture picture("202601", {"desk", "laptop"}, Settings{15, 1, 1, 1});
  const Frame frame(picture.TakeShapes());
  ReportPage page = OneRow("01/05", "08:00", "01/05", "12:00", true);
  page.cells[1] = {"01/05", "月", "09:00", " ", " ", " ", " "};
  const std::array<std::int32_t, kPageRows> pcOf{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  picture.Add(page, &pcOf);
  EXPECT_EQ(Read(frame, picture.TakeShapes()),
            (std::vector<std::string>{"bar 5 480-720 pc1", "mark 5 720", "open-start 5 540 pc0"}));
  // The colours come round again after eight.
  for (std::int32_t pc = 0; pc < 8; ++pc) {
    const Rgb a = PcColour(pc);
    const Rgb b = PcColour(pc + 8);
    EXPECT_EQ(std::tie(a.red, a.green, a.blue), std::tie(b.red, b.green, b.blue)) << pc;
  }
  const Rgb first = PcColour(0);
  const Rgb bar = *PaintOf(ShapeStyle::kPeriod).fill;
  EXPECT_EQ(std::tie(first.red, first.green, first.blue), std::tie(bar.red, bar.green, bar.blue));
}

}  // namespace
}  // namespace hakarin
