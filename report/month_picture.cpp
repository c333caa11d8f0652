/*
 * Turns the rows of one month's report pages into a flat list of shapes with pixel places, colours
 * left to a style per shape. The constructor lays down the frame, Add sums each page into
 * `totals_` and appends the bars and marks of its rows, and Finish appends the totals and the
 * legend from what has been gathered. A running period has to be announced through ShowRunning
 * before the page that holds its row is added, since the row is matched as it passes. Finish
 * belongs after the last Add, because it reads the totals as they stand at that moment.
 */
#include "report/month_picture.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "report/elapsed_time.h"
#include "report/month.h"

namespace hakarin {
namespace {

// The layout, in pixels.
constexpr double kLabelWidth = 84;  // date and weekday left of the axis
// Thirty pixels an hour make a minute half a pixel. The axis is then 720 wide, the totals end at
// 84 + 720 + 64 = 868, and the picture is 880 wide.
constexpr double kHourWidth = 30;
constexpr double kAxisWidth = 24 * kHourWidth;
constexpr double kTotalsX = kLabelWidth + kAxisWidth + 64;  // right edge of the totals
constexpr double kWidth = kTotalsX + 12;
constexpr double kTop = 56;  // title and hour labels above the first line
constexpr double kLineHeight = 20;
constexpr double kBarInset = 4;  // between a line's edge and its bars
constexpr double kFooterHeight = 92;
constexpr double kMarkRadius = 4;
constexpr int kMinutesPerDay = 24 * 60;
constexpr double kPcLegendLine = 18;  // a PC of the legend of several PCs

// Minutes after midnight of a time cell "hh:mm" (00:00 to 24:00), or nothing.
std::optional<int> MinuteOf(std::string_view cell) {
  // Reads without a bounds check, so the size test has to stay first in the condition below, where
  // it stops the evaluation for a cell of any other length.
  const auto digit = [&](std::size_t i) { return cell[i] >= '0' && cell[i] <= '9'; };
  if (cell.size() != 5 || cell[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return std::nullopt;
  const int hour = (cell[0] - '0') * 10 + (cell[1] - '0');
  const int minute = (cell[3] - '0') * 10 + (cell[4] - '0');
  const int at = hour * 60 + minute;
  // The hour has no test of its own: "24:00" gives 1440 and passes, while "24:01" and "99:00"
  // exceed the day and "12:60" fails on its minutes.
  if (minute > 59 || at > kMinutesPerDay)
    return std::nullopt;
  return at;
}

// Dates count from 1, so day 1 starts at 56. One past the last date is also a valid argument and
// gives the bottom edge of the lines: 56 + 31 * 20 = 676 for a month of 31 days.
double LineTop(int day) {
  return kTop + (day - 1) * kLineHeight;
}

// The hour width is a double, so odd minutes keep their half pixel: 01:30 is 84 + 90 * 30 / 60 =
// 129, and 24:00 falls on the right end of the axis at 804.
double XOf(int minuteOfDay) {
  return kLabelWidth + minuteOfDay * kHourWidth / 60;
}

// The baseline of the texts on the line of `day`.
double TextY(int day) {
  return LineTop(day) + kLineHeight - 6;
}

PictureShape Text(ShapeStyle style, double x, double y, std::string text) {
  PictureShape s;
  s.kind = ShapeKind::kText;
  s.style = style;
  s.x = x;
  s.y = y;
  s.text = std::move(text);
  return s;
}

PictureShape Rect(ShapeStyle style, double x, double y, double width, double height) {
  PictureShape s;
  s.kind = ShapeKind::kRect;
  s.style = style;
  s.x = x;
  s.y = y;
  s.width = width;
  s.height = height;
  return s;
}

PictureShape Circle(ShapeStyle style, double x, double y) {
  PictureShape s;
  s.kind = ShapeKind::kCircle;
  s.style = style;
  s.x = x;
  s.y = y;
  s.radius = kMarkRadius;
  return s;
}

PictureShape Mark(double x, double y) {
  PictureShape s;
  s.kind = ShapeKind::kMark;
  s.style = ShapeStyle::kRecoveredEnd;
  s.x = x;
  s.y = y;
  return s;
}

constexpr Rgb kText{0x22, 0x22, 0x22};
constexpr Rgb kBar{0x3b, 0x7d, 0xd8};
constexpr Rgb kRunningBar{0x2e, 0x9d, 0x5b};

// The bars of a period from `from` to `to`, in minutes of the month, from the line of
// `startDay` on; gives the date of its last minute.
int PushBars(std::vector<PictureShape>& shapes, std::int64_t from, std::int64_t to, int startDay,
             ShapeStyle style, std::int32_t pc) {
  // The date of the last minute of the period; one of no length stays on its start's.
  const int lastDay = to > from ? static_cast<int>((to - 1) / kMinutesPerDay) + 1 : startDay;
  // One bar per date touched, each clipped to its own day. From 23:00 on the 3rd (4260) to 01:00
  // on the 4th (4380), the last day is 4379 / 1440 + 1 = 4, giving bars of 1380 to 1440 and 0 to
  // 60. Taking the minute before the end keeps a period that stops at midnight from leaving an
  // empty bar on the next date.
  for (int day = startDay; day <= lastDay; ++day) {
    const std::int64_t dayStart = std::int64_t{day - 1} * kMinutesPerDay;
    const int a = static_cast<int>(std::max(from, dayStart) - dayStart);
    const int b = static_cast<int>(std::min(to, dayStart + kMinutesPerDay) - dayStart);
    // A bar is at least a pixel and a half wide, so a period of no length still shows.
    const double width = std::max((b - a) * kHourWidth / 60, 1.5);
    PictureShape bar =
        Rect(style, XOf(a), LineTop(day) + kBarInset, width, kLineHeight - 2 * kBarInset);
    bar.pc = pc;
    shapes.push_back(std::move(bar));
  }
  return lastDay;
}

}  // namespace

ShapePaint PaintOf(ShapeStyle style) {
  ShapePaint p;
  // Each style starts from dark text fill, the 12 pixel size and the start anchor of ShapePaint,
  // and its case changes only what differs.
  p.fill = kText;
  switch (style) {
    case ShapeStyle::kPlain:
      break;
    case ShapeStyle::kTitle:
      p.fontPixels = 15;
      p.bold = true;
      break;
    case ShapeStyle::kHour:
      p.fill = Rgb{0x66, 0x66, 0x66};
      p.fontPixels = 11;
      p.anchor = TextAnchor::kMiddle;
      break;
    case ShapeStyle::kGrid:
      // Outline only: the fill has to be cleared because every style was given one above.
      p.fill.reset();
      p.stroke = Rgb{0xd5, 0xd9, 0xde};
      p.strokeWidth = 1;
      break;
    case ShapeStyle::kStripe:
      p.fill = Rgb{0xf3, 0xf5, 0xf7};
      break;
    case ShapeStyle::kSunday:
      p.fill = Rgb{0xc6, 0x28, 0x28};
      break;
    case ShapeStyle::kSaturday:
      p.fill = Rgb{0x15, 0x65, 0xc0};
      break;
    case ShapeStyle::kDayTotal:
    case ShapeStyle::kOtherTotal:
      p.anchor = TextAnchor::kEnd;
      break;
    case ShapeStyle::kMonthTotal:
      p.anchor = TextAnchor::kEnd;
      p.bold = true;
      break;
    case ShapeStyle::kPeriod:
    case ShapeStyle::kLegendPeriod:
      p.fill = kBar;
      break;
    case ShapeStyle::kRecoveredPeriod:
      p.fill = Rgb{0x6f, 0x9f, 0xe3};
      break;
    case ShapeStyle::kRecoveredEnd:
      p.fill = Rgb{0xd0, 0x34, 0x2c};
      break;
    case ShapeStyle::kOpenStart:
    case ShapeStyle::kOpenEnd:
      p.fill.reset();
      p.stroke = kBar;
      p.strokeWidth = 2;
      break;
    case ShapeStyle::kRunningPeriod:
      p.fill = kRunningBar;
      break;
    case ShapeStyle::kRunningTotal:
      p.fill = kRunningBar;
      p.anchor = TextAnchor::kEnd;
      p.bold = true;
      break;
  }
  return p;
}

std::string SoFarText(std::int64_t minutes) {
  return "途中 " + TotalText(minutes);
}

Rgb PcColour(std::int32_t pc) {
  static constexpr Rgb kColours[] = {
      kBar,
      {0xe0, 0x7b, 0x28},
      {0x2e, 0x9d, 0x5b},
      {0x9c, 0x4d, 0xcc},
      {0xc9, 0xa2, 0x27},
      {0x17, 0xa2, 0xb8},
      {0xd6, 0x4f, 0x8a},
      {0x6d, 0x7a, 0x8a},
  };
  constexpr std::int32_t kCount = static_cast<std::int32_t>(std::size(kColours));
  // The remainder of a negative number is negative in C++, so the count is added and the remainder
  // taken again: -1 becomes 7, and 8 comes round to 0. The index therefore stays inside the table
  // for any `pc`.
  return kColours[static_cast<std::size_t>(((pc % kCount) + kCount) % kCount)];
}

// Both public constructors hand over to the private one, which takes the settings by pointer so
// that null can stand for a picture without several PCs.
MonthPicture::MonthPicture(std::string_view month, std::vector<std::string> pcs,
                           const Settings& settings)
    : MonthPicture(month, std::move(pcs), &settings) {}

MonthPicture::MonthPicture(std::string_view month) : MonthPicture(month, {}, nullptr) {}

MonthPicture::MonthPicture(std::string_view month, std::vector<std::string> pcs,
                           const Settings* settings)
    : month_(month), pcs_(std::move(pcs)), totals_(MonthDays(month)) {
  // Tests the member, as the parameter has already been moved from. With an empty list of names
  // the totals are left to count as in the picture of one PC.
  if (settings && !pcs_.empty())
    totals_.CountOverlapsOnce(*settings);
  const int days = totals_.daysInMonth();
  width_ = kWidth;
  // A line of the legend for each PC below the rest.
  height_ =
      kTop + days * kLineHeight + kFooterHeight + static_cast<double>(pcs_.size()) * kPcLegendLine;
  PictureShape background;
  background.kind = ShapeKind::kBackground;
  background.width = width_;
  background.height = height_;
  shapes_.push_back(background);
  shapes_.push_back(Text(ShapeStyle::kTitle, 8, 22, MonthTitle(month_)));
  shapes_.push_back(Text(ShapeStyle::kDayTotal, kTotalsX, 46, "合計"));
  // The stripes go into the list before the grid lines, and the bars follow only with Add, so a
  // drawing that takes the shapes in order never hides a bar behind them.
  for (int day = 2; day <= days; day += 2)
    shapes_.push_back(Rect(ShapeStyle::kStripe, 0, LineTop(day), width_, kLineHeight));
  // Twenty-five lines, as hour 24 closes the axis; every third one is labelled, from 0 to 24. They
  // run from the first line's top to the last line's bottom edge.
  for (int hour = 0; hour <= 24; ++hour) {
    const double x = XOf(hour * 60);
    PictureShape line;
    line.kind = ShapeKind::kLine;
    line.style = ShapeStyle::kGrid;
    line.x = x;
    line.y = kTop;
    line.x2 = x;
    line.y2 = LineTop(days + 1);
    shapes_.push_back(line);
    if (hour % 3 == 0)
      shapes_.push_back(Text(ShapeStyle::kHour, x, 48, std::to_string(hour)));
  }
  // The weekday number 1 is Sunday and 7 is Saturday. DrawDateAsSunday finds these texts again by
  // their x of 8 and 52 and their baseline, so a change of place here has to be made there too.
  for (int day = 1; day <= days; ++day) {
    const DayTotal& d = totals_.days()[static_cast<std::size_t>(day - 1)];
    const ShapeStyle style = d.weekday == 1   ? ShapeStyle::kSunday
                             : d.weekday == 7 ? ShapeStyle::kSaturday
                                              : ShapeStyle::kPlain;
    shapes_.push_back(Text(style, 8, TextY(day), d.date));
    shapes_.push_back(Text(style, 52, TextY(day), std::string(WeekdayText(d.weekday))));
  }
}

// Recolours the two texts the constructor placed, found by position and style; a day outside the
// month is ignored. It works only while those shapes are still in the list, so it has to run
// before TakeShapes hands them out. Comparing the doubles exactly is sound because both sides come
// from the same TextY calculation.
void MonthPicture::DrawDateAsSunday(int day) {
  if (day < 1 || day > totals_.daysInMonth())
    return;
  for (PictureShape& shape : shapes_) {
    if (shape.kind == ShapeKind::kText && shape.y == TextY(day) &&
        (shape.x == 8 || shape.x == 52) &&
        (shape.style == ShapeStyle::kPlain || shape.style == ShapeStyle::kSaturday))
      shape.style = ShapeStyle::kSunday;
  }
}

std::vector<PictureShape> MonthPicture::TakeShapes() {
  // The exchange leaves a list that is certain to be empty, which a plain move would not promise,
  // so the next Add starts a fresh batch.
  return std::exchange(shapes_, {});
}

void MonthPicture::ShowRunning(const RunningPeriod& running, const Settings& settings) {
  // The day stays empty until AddRunningRow finds the row; Finish takes an empty day to mean that
  // nothing was drawn as running.
  running_ = Running{running, settings, std::nullopt, 0};
}

void MonthPicture::Add(const ReportPage& page, const std::array<std::int32_t, kPageRows>* pcOfRow) {
  // The page is summed whole, the running row included, just as the records have it. The minutes
  // so far are kept apart in `running_` and never enter the totals.
  totals_.Add(page);
  for (std::size_t r = 0; r < kPageRows; ++r) {
    if (AddRunningRow(page.cells[r], page.startDates[r]))
      continue;
    // A row that is not the running one goes here, blank rows too, for which AddRow draws nothing.
    // Without PC names the row's PC is dropped and -1 passed.
    AddRow(page.cells[r], page.endRecovered[r], pcOfRow && !pcs_.empty() ? (*pcOfRow)[r] : -1);
  }
}

// Takes at most one row: after the first match `day` is set and every later row is refused. A
// refused row goes on to AddRow, so a running period that is not recognised still shows as a start
// without an end.
bool MonthPicture::AddRunningRow(const ReportRow& row, const std::string& startDate) {
  if (!running_ || running_->day || row[kColEndTime] != kBlankCell ||
      row[kColEndDate] != kBlankCell)
    return false;
  const LocalDateTime& start = running_->period.start;
  const LocalDateTime& now = running_->period.now;
  const std::string startText = FormatDate(start);
  const std::string startTime = FormatTime(start);
  // The start is compared as a full ISO date from the page's `startDates` and as a time in the
  // form of the cell, so both sides are written alike before they are compared.
  if (startDate != IsoDate(startText) || row[kColStartTime] != TimeCell(startTime))
    return false;
  const std::optional<int> startDay = totals_.DayOf(row[kColStartDate]);
  const std::optional<int> startAt = MinuteOf(row[kColStartTime]);
  if (!startDay || !startAt)
    return false;
  running_->day = startDay;
  // As its row will count once its END is saved at `now`; a clock set back gives nothing.
  running_->minutes =
      std::max<std::int64_t>(0, ElapsedMinutes(startText, startTime, FormatDate(now),
                                               FormatTime(now), running_->settings, start.year));
  // The bar runs up to now, or to the end of the month.
  const std::int64_t from = std::int64_t{*startDay - 1} * kMinutesPerDay + *startAt;
  // The bar shows the time really passed, without the rounding used for the minutes above. A start
  // at 23:30 on the 31st with now 75 minutes later gives 44610 + 75 = 44685, cut to 31 * 1440 =
  // 44640. A clock set back leaves the end at the start. The lower bound cannot pass the upper
  // one, since a start is at most 24:00 of the last date.
  const std::int64_t to =
      std::clamp<std::int64_t>(from + SecondsBetween(start, now) / 60, from,
                               std::int64_t{totals_.daysInMonth()} * kMinutesPerDay);
  const auto cell = [&row](int column) { return CleanUtf8(row[column], Controls::kReplace); };
  PictureShape begin;
  begin.kind = ShapeKind::kPeriodBegin;
  begin.style = ShapeStyle::kRunningPeriod;
  begin.text = cell(kColStartDate) + "(" + cell(kColStartWeekday) + ") " + cell(kColStartTime) +
               " – 実行中  " + TotalText(running_->minutes);
  shapes_.push_back(std::move(begin));
  PushBars(shapes_, from, to, *startDay, ShapeStyle::kRunningPeriod, -1);
  PictureShape endShape;
  endShape.kind = ShapeKind::kPeriodEnd;
  endShape.style = ShapeStyle::kRunningPeriod;
  shapes_.push_back(endShape);
  return true;
}

// Draws a row in one of three ways: a circle for a row with only a start or only an end, nothing
// for a blank or unreadable one, and otherwise a group of shapes between kPeriodBegin and
// kPeriodEnd with a bar per date.
void MonthPicture::AddRow(const ReportRow& row, bool recovered, std::int32_t pc) {
  const bool hasStart = row[kColStartTime] != kBlankCell;
  const bool hasEnd = row[kColEndTime] != kBlankCell;
  const std::optional<int> startDay = totals_.DayOf(row[kColStartDate]);
  const std::optional<int> endDay = totals_.DayOf(row[kColEndDate]);
  const std::optional<int> startAt = MinuteOf(row[kColStartTime]);
  const std::optional<int> endAt = MinuteOf(row[kColEndTime]);
  if (!hasStart || !hasEnd) {
    if (hasStart && startDay && startAt) {
      shapes_.push_back(
          Circle(ShapeStyle::kOpenStart, XOf(*startAt), LineTop(*startDay) + kLineHeight / 2));
      shapes_.back().pc = pc;
    }
    if (hasEnd && endDay && endAt) {
      shapes_.push_back(
          Circle(ShapeStyle::kOpenEnd, XOf(*endAt), LineTop(*endDay) + kLineHeight / 2));
      shapes_.back().pc = pc;
    }
    return;
  }
  if (!startDay || !startAt || !endAt)
    return;  // a damaged row that names no place on the picture
  // From the start to the end in minutes of the month; an end that names no date of the
  // month, or lies before the start, draws the start alone.
  const std::int64_t from = std::int64_t{*startDay - 1} * kMinutesPerDay + *startAt;
  // A period that runs past the month has no end day here, so `to` equals `from` and PushBars
  // draws its narrowest bar at the start.
  std::int64_t to = endDay ? std::int64_t{*endDay - 1} * kMinutesPerDay + *endAt : from;
  to = std::max(to, from);
  const ShapeStyle style = recovered ? ShapeStyle::kRecoveredPeriod : ShapeStyle::kPeriod;
  const auto cell = [&row](int column) { return CleanUtf8(row[column], Controls::kReplace); };
  PictureShape begin;
  begin.kind = ShapeKind::kPeriodBegin;
  begin.style = style;
  begin.pc = pc;
  // The cells are cleaned because a damaged log may hold any bytes, while a shape's text must be
  // well-formed UTF-8 without control characters. The elapsed time is left out when blank, and the
  // PC's name when the index lies outside the list.
  begin.text = cell(kColStartDate) + "(" + cell(kColStartWeekday) + ") " + cell(kColStartTime) +
               " – " + cell(kColEndDate) + "(" + cell(kColEndWeekday) + ") " + cell(kColEndTime) +
               (row[kColElapsed] != kBlankCell ? "  " + cell(kColElapsed) : "") +
               (pc >= 0 && static_cast<std::size_t>(pc) < pcs_.size()
                    ? "  " + CleanUtf8(pcs_[static_cast<std::size_t>(pc)], Controls::kReplace)
                    : "");
  shapes_.push_back(std::move(begin));
  // The last date comes back from PushBars so that the mark sits on the line where the bar ends.
  // For an end at midnight after the 3rd, `to` is 4320 and the date 3, so the mark's minute is
  // 4320 - 2880 = 1440, the right end of that line and not the left end of the next.
  const int lastDay = PushBars(shapes_, from, to, *startDay, style, pc);
  if (recovered) {
    // A small triangle above the end of the bar.
    const int end = static_cast<int>(to - std::int64_t{lastDay - 1} * kMinutesPerDay);
    shapes_.push_back(Mark(XOf(end), LineTop(lastDay) + kBarInset));
  }
  PictureShape endShape;
  endShape.kind = ShapeKind::kPeriodEnd;
  endShape.style = style;
  endShape.pc = pc;
  shapes_.push_back(endShape);
}

// Appends its texts and legend on every call, so it is meant to be called once for a picture.
void MonthPicture::Finish() {
  std::int64_t others = 0;
  bool anyOther = false;
  for (const DayTotal& d : totals_.days()) {
    // An entry whose date DayOf cannot place in the month has no line to stand on, so its minutes
    // are gathered into one sum under the month's total.
    if (const std::optional<int> day = totals_.DayOf(d.date)) {
      if (running_ && running_->day == day) {
        // The date of the running period: what it adds up to so far, marked so.
        shapes_.push_back(Text(ShapeStyle::kRunningTotal, kTotalsX, TextY(*day),
                               SoFarText(d.minutes + running_->minutes)));
      } else {
        shapes_.push_back(Text(ShapeStyle::kDayTotal, kTotalsX, TextY(*day), TotalText(d.minutes)));
      }
    } else {
      others += d.minutes;
      // Kept apart from the sum, which can be zero even though such entries exist.
      anyOther = true;
    }
  }
  const double footer = LineTop(totals_.daysInMonth() + 1);
  // This is the total of the records alone. While a period is running, the figures in the column
  // above can add up to more, as its date also shows the minutes so far.
  shapes_.push_back(Text(ShapeStyle::kMonthTotal, kTotalsX, footer + 22,
                         "合計 " + TotalText(totals_.totalMinutes())));
  if (anyOther) {
    // Rows of a damaged log whose start names no date of the month.
    shapes_.push_back(Text(ShapeStyle::kOtherTotal, kTotalsX, footer + 40,
                           "日付が読めない行 " + TotalText(others)));
  }
  const double swatch = footer + 52;
  const double legend = footer + 62;
  shapes_.push_back(Rect(ShapeStyle::kLegendPeriod, 8, swatch, 24, 12));
  shapes_.push_back(Text(ShapeStyle::kPlain, 38, legend, "使用"));
  shapes_.push_back(Mark(90, swatch));
  shapes_.push_back(Text(ShapeStyle::kPlain, 100, legend,
                         "正しく終了しなかったため、最後に動作を確認した時刻を終了とした回"));
  shapes_.push_back(Circle(ShapeStyle::kOpenStart, 12, footer + 78));
  shapes_.push_back(Text(ShapeStyle::kPlain, 22, footer + 82, "終了（または開始）の記録がない回"));
  // The legend explains the running colour only if the row was really found and drawn, not merely
  // announced.
  if (running_ && running_->day) {
    shapes_.push_back(Rect(ShapeStyle::kRunningPeriod, 260, footer + 72, 24, 12));
    shapes_.push_back(
        Text(ShapeStyle::kPlain, 290, footer + 82, "実行中（途中: その日の今までの合計）"));
  }
  // The PCs, each beside a swatch of its colour.
  for (std::size_t i = 0; i < pcs_.size(); ++i) {
    // The constructor added 18 pixels of height per PC below the footer, and each name uses one
    // such strip with its baseline 6 above the strip's bottom: the first is at footer + 92 + 18 -
    // 6 = footer + 104.
    const double line = footer + kFooterHeight + static_cast<double>(i + 1) * kPcLegendLine - 6;
    PictureShape swatch = Rect(ShapeStyle::kLegendPeriod, 8, line - 10, 24, 12);
    swatch.pc = static_cast<std::int32_t>(i);
    shapes_.push_back(std::move(swatch));
    shapes_.push_back(Text(ShapeStyle::kPlain, 38, line, CleanUtf8(pcs_[i], Controls::kReplace)));
  }
}

MonthPicture BuildMonthPicture(const LoadedLog& log, const Settings& settings, int currentYear,
                               std::string_view month, const RunningPeriod* running) {
  MonthPicture picture(month);
  // Has to come before the walk, which passes each page to Add once; announced later, the running
  // row would already be drawn as a start without an end.
  if (running)
    picture.ShowRunning(*running, settings);
  WalkPages(log, settings, currentYear, 1, true,
            [&picture](const NumberedPage& page) { picture.Add(page.page); });
  picture.Finish();
  return picture;
}

}  // namespace hakarin
