// The month as a picture: one line per date over a 0-24 h axis, a bar from each row's
// start to its end (a period across midnight goes on along the next date's line), the
// rows' ends recovered after an unclean stop marked, the total of each date at the right
// and the month's total below. It is computed once, as a list of shapes with their places
// in pixels, and every drawing of it (the SVG document, the window of each toolkit) draws
// these shapes as they are.
//
// Pure code: it reads only the pages it is given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/types.h"
#include "report/day_totals.h"
#include "report/page.h"

namespace hakarin {

enum class ShapeKind {
  kBackground,   // the whole picture, white
  kRect,         // x, y, width, height
  kLine,         // from x, y to x2, y2
  kText,         // at x on the baseline y, placed by the anchor of its style
  kCircle,       // centre x, y and radius
  kMark,         // a small triangle, its point down at x, y
  kPeriodBegin,  // the shapes of one row follow, up to kPeriodEnd; text: the row's cells
  kPeriodEnd,
};

enum class ShapeStyle {
  kPlain,
  kTitle,
  kHour,
  kGrid,
  kStripe,
  kSunday,    // the date and weekday of a Sunday
  kSaturday,  // of a Saturday
  kDayTotal,
  kMonthTotal,
  kOtherTotal,
  kPeriod,           // a row's group, and its bars
  kRecoveredPeriod,  // the group and bars of a row whose end was recovered
  kRecoveredEnd,
  kOpenStart,
  kOpenEnd,
  kLegendPeriod,
  kRunningPeriod,  // the group and bars of the running program's period in progress
  kRunningTotal,   // the total so far of that period's date
};

struct PictureShape {
  ShapeKind kind = ShapeKind::kRect;
  ShapeStyle style = ShapeStyle::kPlain;
  double x = 0;
  double y = 0;
  double x2 = 0;
  double y2 = 0;
  double width = 0;
  double height = 0;
  double radius = 0;
  std::string text;  // well-formed UTF-8 without control characters
  // In a picture of several PCs: the PC of a period's group and bars, of the mark of a
  // row with only a start or only an end, and of a legend's swatch (an index into their
  // names); -1 otherwise.
  std::int32_t pc = -1;
  friend bool operator==(const PictureShape&, const PictureShape&) = default;
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

enum class TextAnchor { kStart, kMiddle, kEnd };

// How the shapes of a style are painted: fill (texts: their colour), stroke, the text's
// size in pixels, weight and anchor. The SVG document's style sheet says the same.
struct ShapePaint {
  std::optional<Rgb> fill;
  std::optional<Rgb> stroke;
  double strokeWidth = 0;
  double fontPixels = 12;
  bool bold = false;
  TextAnchor anchor = TextAnchor::kStart;
};
ShapePaint PaintOf(ShapeStyle style);

// The colour of the bars of PC `pc` in a picture of several PCs; the first is the colour
// of the bars of one PC's picture, and the colours come round again after eight.
Rgb PcColour(std::int32_t pc);

// The period in progress of the running program (a START of its own run, no END yet),
// and the moment it has run up to.
struct RunningPeriod {
  LocalDateTime start;
  LocalDateTime now;
};

// The text of a date's total so far, while a period of it is still running: "途中 03:15".
std::string SoFarText(std::int64_t minutes);

class MonthPicture {
 public:
  // The month YYYYMM (six digits); the frame (title, axis, dates) is laid out at once.
  explicit MonthPicture(std::string_view month);
  // A picture of several PCs, their names in `pcs`: each PC's bars in its colour, a legend
  // that names them, and the totals counting time used on two PCs at once once
  // (DayTotals::CountOverlapsOnce under `settings`).
  MonthPicture(std::string_view month, std::vector<std::string> pcs, const Settings& settings);

  // Draws the row that starts at `running.start` and has no end (the running program's
  // own period) as running up to `running.now` instead of as a start without an end, its
  // minutes rounded by `settings` as its row will be at its END; Finish then gives its
  // date's total so far beside the saved ones and a line of the legend for it. totals()
  // stay those of the records, so what is saved or exported is unchanged. Without this
  // call the picture is that of the records alone (hakarin-report's).
  void ShowRunning(const RunningPeriod& running, const Settings& settings);

  // The bars and marks of the rows of `page`; with several PCs, `pcOfRow` tells each row's.
  void Add(const ReportPage& page, const std::array<std::int32_t, kPageRows>* pcOfRow = nullptr);
  // The totals of the dates, the month's total and the legend.
  void Finish();
  // Draws the date and weekday of day `day` of the month in the colour of a Sunday (a day
  // off); nothing else changes.
  void DrawDateAsSunday(int day);

  double width() const { return width_; }
  double height() const { return height_; }
  const DayTotals& totals() const { return totals_; }
  const std::vector<PictureShape>& shapes() const { return shapes_; }
  // The shapes added since the last call, taken out of the picture, so that a writer can
  // write them as they come.
  std::vector<PictureShape> TakeShapes();

 private:
  MonthPicture(std::string_view month, std::vector<std::string> pcs, const Settings* settings);
  void AddRow(const ReportRow& row, bool recovered, std::int32_t pc);
  // Whether the row is the running period's; draws it if so.
  bool AddRunningRow(const ReportRow& row, const std::string& startDate);

  struct Running {
    RunningPeriod period;
    Settings settings;
    std::optional<int> day;    // the date of the month it was drawn on, once it was
    std::int64_t minutes = 0;  // its minutes so far after rounding
  };
  std::optional<Running> running_;

  std::string month_;
  std::vector<std::string> pcs_;
  DayTotals totals_;
  double width_ = 0;
  double height_ = 0;
  std::vector<PictureShape> shapes_;
};

// The whole picture of the month YYYYMM from every page of the walk.
// With `running`, the running program's period is drawn as running (ShowRunning).
MonthPicture BuildMonthPicture(const LoadedLog& log, const Settings& settings, int currentYear,
                               std::string_view month, const RunningPeriod* running = nullptr);

}  // namespace hakarin
