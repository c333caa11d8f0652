#include "tools/report_format.h"

#include <algorithm>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <utility>

#include "core/utf8.h"
#include "report/csv.h"
#include "tools/display_width.h"
#include "tools/report_svg.h"

namespace hakarin::report_tool {
namespace {

// After the row of an END recovered after an unclean stop, and what it means.
constexpr std::string_view kRecoveredMark = "※";
constexpr std::string_view kRecoveredNote =
    "※ 正しく終了しなかったため、最後に動作を確認した時刻を終了としています\n";

// Column widths in terminal columns. A cell holds at most five bytes (a cut of five
// characters, an elapsed time, or one kanji of two columns), so no cell is wider than five
// columns; the headings set the rest.
constexpr std::array<int, kPageColumns> kWidths = {5, 4, 5, 5, 4, 5, 8};
// Between the columns of one group, and between the groups.
constexpr int kColumnGap = 2;
constexpr int kGroupGap = 4;
// The start and the end group: three columns and the gaps between them.
constexpr int kGroupWidth = kWidths[0] + kWidths[1] + kWidths[2] + 2 * kColumnGap;

// The columns of the dates' totals against a target: a total or a target ("121:00"), a
// difference ("+121:00"), and the mark of today's.
constexpr int kTotalWidth = 6;
constexpr int kDifferenceWidth = 7;
constexpr std::string_view kSoFarMark = "途中";

void AppendLeft(std::string& line, std::string_view text, int width) {
  line.append(text);
  line.append(static_cast<std::size_t>(std::max(0, width - DisplayWidth(text))), ' ');
}

void AppendCentred(std::string& line, std::string_view text, int width) {
  const int room = std::max(0, width - DisplayWidth(text));
  line.append(static_cast<std::size_t>(room / 2), ' ');
  line.append(text);
  line.append(static_cast<std::size_t>(room - room / 2), ' ');
}

// Ends a line of the text table: without blanks at its end, and a line feed.
void EndLine(std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
  line.push_back('\n');
}

// The seven texts laid out in the columns of the table, as one line, and `mark` after
// them. With a `pcWidth`, a column of that width holds `pc` before the mark.
template <typename Texts>
void AppendTableLine(std::string& line, const Texts& texts, std::string_view mark = {},
                     std::string_view pc = {}, int pcWidth = 0) {
  for (std::size_t c = 0; c < kPageColumns; ++c) {
    if (c > 0) {
      const bool groupStarts = c == kColEndDate || c == kColElapsed;
      line.append(groupStarts ? kGroupGap : kColumnGap, ' ');
    }
    AppendCentred(line, texts[c], kWidths[c]);
  }
  if (pcWidth > 0) {
    line.append(kGroupGap, ' ').append(pc);
    line.append(static_cast<std::size_t>(std::max(0, pcWidth - DisplayWidth(pc))), ' ');
  }
  if (!mark.empty())
    line.append(kColumnGap, ' ').append(mark);
  EndLine(line);
}

// The cells of a row as a terminal or a CSV reader may get them.
ReportRow Printable(const ReportRow& row) {
  ReportRow printable;
  for (std::size_t c = 0; c < kPageColumns; ++c)
    printable[c] = CleanUtf8(row[c], Controls::kReplace);
  return printable;
}

// The heading of the PC column of the text table.
constexpr std::string_view kPcHeading = "PC";

// The names of the PCs as JSON gives them.
nlohmann::json CleanPcNames(const std::vector<std::string>& pcs) {
  nlohmann::json names = nlohmann::json::array();
  for (const std::string& name : pcs)
    names.push_back(CleanUtf8(name, Controls::kKeep));
  return names;
}

// A document of the library as compact text; a text of it that is not UTF-8 (none is,
// the cells are cleaned first) would give U+FFFD rather than an exception.
std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The full dates of a page's rows as JSON gives them: null where a row has none.
nlohmann::json FullDates(const std::array<std::string, kPageRows>& dates) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& date : dates)
    list.push_back(date.empty() ? nlohmann::json(nullptr) : nlohmann::json(date));
  return list;
}

}  // namespace

namespace {

// What the writers of the pages share: the PCs' names and the month's total.
class PagesWriter : public OutputWriter {
 public:
  void Add(const NumberedPage& page) final {
    for (const auto& minutes : page.page.elapsedMinutes)
      totalMinutes_ += std::max<std::int64_t>(minutes.value_or(0), 0);  // as DayTotals counts
    if (unionTotals_)
      unionTotals_->Add(page.page);
    AddPage(page, first_);
    first_ = false;
  }

  void Finish() final { End(unionTotals_ ? unionTotals_->totalMinutes() : totalMinutes_, first_); }

 protected:
  PagesWriter(std::ostream& out, std::string_view month, const Settings& settings,
              std::vector<std::string> pcs)
      : out_(out), month_(month), settings_(settings), pcs_(std::move(pcs)) {
    if (!pcs_.empty()) {
      unionTotals_.emplace(MonthDays(month_));
      unionTotals_->CountOverlapsOnce(settings_);
    }
  }

  // Writes a page; `first` for the first page of the output.
  virtual void AddPage(const NumberedPage& page, bool first) = 0;
  // Writes the end of the output; `empty` when no page was added.
  virtual void End(std::int64_t totalMinutes, bool empty) = 0;

  // The name of each row's PC; empty for a blank row.
  std::array<std::string, kPageRows> PcNamesOf(const NumberedPage& page) const {
    std::array<std::string, kPageRows> names;
    for (std::size_t r = 0; r < kPageRows; ++r) {
      const std::int32_t pc = page.pc[r];
      if (pc >= 0 && static_cast<std::size_t>(pc) < pcs_.size())
        names[r] = pcs_[static_cast<std::size_t>(pc)];
    }
    return names;
  }

  std::ostream& out_;
  const std::string month_;
  const Settings settings_;
  const std::vector<std::string> pcs_;
  std::string line_;  // the text being built, its room kept from one page to the next

 private:
  std::optional<DayTotals> unionTotals_;  // over several PCs
  bool first_ = true;
  std::int64_t totalMinutes_ = 0;  // the elapsed minutes of every row added so far
};

class TextPagesWriter final : public PagesWriter {
 public:
  TextPagesWriter(std::ostream& out, std::string_view month, const Settings& settings,
                  bool textTotal, std::vector<std::string> pcs)
      : PagesWriter(out, month, settings, std::move(pcs)), textTotal_(textTotal) {
    if (!pcs_.empty()) {
      pcWidth_ = DisplayWidth(kPcHeading);
      for (const std::string& name : pcs_)
        pcWidth_ = std::max(pcWidth_, DisplayWidth(CleanUtf8(name, Controls::kReplace)));
    }
  }

 private:
  void AddPage(const NumberedPage& page, bool first) override {
    line_.clear();
    if (!first)
      line_.push_back('\n');
    line_.append(MonthTitle(month_)).append("  ");
    line_.append(std::to_string(page.number)).append("ページ\n");
    AppendCentred(line_, kStartGroupTitle, kGroupWidth);
    line_.append(kGroupGap, ' ');
    AppendCentred(line_, kEndGroupTitle, kGroupWidth);
    EndLine(line_);
    AppendTableLine(line_, kColumnHeadings, {}, pcs_.empty() ? "" : kPcHeading, pcWidth_);
    const std::array<std::string, kPageRows> names = PcNamesOf(page);
    bool anyRecovered = false;
    for (std::size_t r = 0; r < kPageRows; ++r) {
      const bool recovered = page.page.endRecovered[r];
      AppendTableLine(line_, Printable(page.page.cells[r]), recovered ? kRecoveredMark : "",
                      CleanUtf8(names[r], Controls::kReplace), pcWidth_);
      anyRecovered = anyRecovered || recovered;
    }
    if (anyRecovered)
      line_.append(kRecoveredNote);
    out_ << line_;
  }

  void End(std::int64_t totalMinutes, bool /*empty*/) override {
    if (textTotal_)
      out_ << "\n合計 " << TotalText(totalMinutes) << '\n';
  }

  const bool textTotal_;
  int pcWidth_ = 0;  // of the PC column of the table
};

class CsvPagesWriter final : public PagesWriter {
 public:
  CsvPagesWriter(std::ostream& out, std::string_view month, const Settings& settings,
                 std::vector<std::string> pcs)
      : PagesWriter(out, month, settings, std::move(pcs)) {
    out_ << (pcs_.empty() ? kCsvRowsHeader : kCsvPcRowsHeader);
  }

 private:
  void AddPage(const NumberedPage& page, bool /*first*/) override {
    line_.clear();
    if (pcs_.empty()) {
      AppendCsvRows(line_, page.page);
    } else {
      const std::array<std::string, kPageRows> names = PcNamesOf(page);
      AppendCsvRows(line_, page.page, &names);
    }
    out_ << line_;
  }

  void End(std::int64_t /*totalMinutes*/, bool /*empty*/) override {}
};

class JsonPagesWriter final : public PagesWriter {
 public:
  JsonPagesWriter(std::ostream& out, std::string_view month, const Settings& settings,
                  std::vector<std::string> pcs)
      : PagesWriter(out, month, settings, std::move(pcs)) {
    // The outer object by hand, so that each page goes out as soon as it is made.
    out_ << "{\n  \"month\": " << Dump(month_);
    if (!pcs_.empty())
      out_ << ",\n  \"pcs\": " << Dump(CleanPcNames(pcs_));
    out_ << ",\n  \"pages\": [";
  }

 private:
  void AddPage(const NumberedPage& page, bool first) override {
    nlohmann::json rows = nlohmann::json::array();
    for (const ReportRow& row : page.page.cells) {
      nlohmann::json cells = nlohmann::json::array();
      for (const std::string& cell : row)
        cells.push_back(CleanUtf8(cell, Controls::kKeep));
      rows.push_back(std::move(cells));
    }
    nlohmann::json minutes = nlohmann::json::array();
    for (const std::optional<std::int64_t>& m : page.page.elapsedMinutes)
      minutes.push_back(m ? nlohmann::json(*m) : nlohmann::json(nullptr));
    nlohmann::json json = {
        {"page", page.number},
        {"startIndex", page.startIndex},
        {"nextIndex", page.page.nextIndex},
        {"firstPageUsable", page.page.firstPageUsable},
        {"nextPageUsable", page.page.nextPageUsable},
        {"rows", std::move(rows)},
        {"endRecovered", page.page.endRecovered},
        {"elapsedMinutes", std::move(minutes)},
        {"startDates", FullDates(page.page.startDates)},
        {"endDates", FullDates(page.page.endDates)},
    };
    if (!pcs_.empty()) {
      nlohmann::json pcs = nlohmann::json::array();
      for (const std::string& name : PcNamesOf(page))
        pcs.push_back(name.empty() ? nlohmann::json(nullptr)
                                   : nlohmann::json(CleanUtf8(name, Controls::kKeep)));
      json["pc"] = std::move(pcs);
    }
    out_ << (first ? "\n    " : ",\n    ") << Dump(json);
  }

  void End(std::int64_t totalMinutes, bool empty) override {
    out_ << (empty ? "" : "\n  ") << "],\n  \"settings\": " << SettingsJson(settings_)
         << ",\n  \"totalMinutes\": " << totalMinutes << "\n}\n";
  }
};

// What the writers of the dates' totals share: the totals, written at the end.
class DayTotalsWriter : public OutputWriter {
 public:
  // Public, for the writers that inherit it; the class itself is abstract.
  DayTotalsWriter(std::ostream& out, std::string_view month, const Settings& settings,
                  std::vector<std::string> pcs, const TargetRule& rule)
      : out_(out),
        month_(month),
        settings_(settings),
        pcs_(std::move(pcs)),
        rule_(rule),
        totals_(MonthDays(month)) {
    if (!pcs_.empty())
      totals_.CountOverlapsOnce(settings_);
  }

  void Add(const NumberedPage& page) final { totals_.Add(page.page); }
  void Finish() final { out_ << Text(); }

 protected:
  // The whole output, from the totals of every page added.
  virtual std::string Text() const = 0;

  std::ostream& out_;
  const std::string month_;
  const Settings settings_;
  const std::vector<std::string> pcs_;
  const TargetRule rule_;
  DayTotals totals_;

  // The targets of the dates, with a rule that is on.
  std::optional<MonthTargets> Targets() const {
    if (!rule_.on())
      return std::nullopt;
    return ApplyTargets(totals_, month_, rule_);
  }
};

class TextDayTotalsWriter final : public DayTotalsWriter {
 public:
  using DayTotalsWriter::DayTotalsWriter;

 private:
  std::string Text() const override {
    std::string text;
    text.append(MonthTitle(month_)).append("  日ごとの合計\n");
    if (!pcs_.empty()) {
      // Whose month it is; time used on two PCs at once counts once.
      text.append("PC:");
      for (const std::string& name : pcs_)
        text.append(" ").append(CleanUtf8(name, Controls::kReplace));
      text.append("（同時に使った時間は1回と数えます）\n");
    }
    const std::optional<MonthTargets> targets = Targets();
    if (targets) {
      text.append(static_cast<std::size_t>(kWidths[kColStartDate] + kWidths[kColStartWeekday] +
                                           2 * kColumnGap),
                  ' ');
      AppendLeft(text, "合計", kTotalWidth);
      text.append(kColumnGap, ' ');
      AppendLeft(text, "目標", kTotalWidth);
      text.append(kColumnGap, ' ');
      AppendLeft(text, "差", kDifferenceWidth);
      EndLine(text);
    }
    const std::vector<DayTotal>& days = totals_.days();
    for (std::size_t i = 0; i < days.size(); ++i) {
      const DayTotal& day = days[i];
      AppendCentred(text, CleanUtf8(day.date, Controls::kReplace), kWidths[kColStartDate]);
      text.append(kColumnGap, ' ');
      AppendCentred(text, WeekdayText(day.weekday), kWidths[kColStartWeekday]);
      text.append(kColumnGap, ' ').append(TotalText(day.minutes));
      if (targets && i < targets->days.size()) {
        const DayTarget& t = targets->days[i];
        const std::string total = TotalText(day.minutes);
        text.append(static_cast<std::size_t>(std::max(0, kTotalWidth - DisplayWidth(total))), ' ');
        text.append(kColumnGap, ' ');
        AppendLeft(text, t.targetMinutes ? TotalText(*t.targetMinutes) : "", kTotalWidth);
        text.append(kColumnGap, ' ');
        AppendLeft(text, t.differenceMinutes ? DifferenceText(*t.differenceMinutes) : "",
                   kDifferenceWidth);
        if (t.soFar)
          text.append(kColumnGap, ' ').append(kSoFarMark);
        if (t.holiday)
          text.append(kColumnGap, ' ')
              .append(t.holiday->empty() ? "休日" : CleanUtf8(*t.holiday, Controls::kReplace));
      }
      EndLine(text);
    }
    text.append("\n合計 ").append(TotalText(totals_.totalMinutes())).append("\n");
    if (targets) {
      text.append("目標 ").append(TotalText(targets->targetMinutes));
      if (targets->soFar)
        text.append("（").append(kSoFarMark).append("、今日まで）");
      text.append("\n超過 ").append(TotalText(targets->overMinutes));
      text.append("\n不足 ").append(TotalText(targets->underMinutes)).append("\n");
    }
    return text;
  }
};

class CsvDayTotalsWriter final : public DayTotalsWriter {
 public:
  using DayTotalsWriter::DayTotalsWriter;

 private:
  std::string Text() const override {
    const std::optional<MonthTargets> targets = Targets();
    return DayTotalsCsv(totals_, targets ? &*targets : nullptr);
  }
};

class JsonDayTotalsWriter final : public DayTotalsWriter {
 public:
  using DayTotalsWriter::DayTotalsWriter;

 private:
  std::string Text() const override {
    const std::optional<MonthTargets> targets = Targets();
    const auto orNull = [](const std::optional<std::int64_t>& m) {
      return m ? nlohmann::json(*m) : nlohmann::json(nullptr);
    };
    nlohmann::json days = nlohmann::json::array();
    const std::vector<DayTotal>& dayTotals = totals_.days();
    for (std::size_t i = 0; i < dayTotals.size(); ++i) {
      const DayTotal& day = dayTotals[i];
      nlohmann::json json = {
          {"date", CleanUtf8(day.date, Controls::kKeep)},
          {"isoDate", day.isoDate.empty() ? nlohmann::json(nullptr) : nlohmann::json(day.isoDate)},
          {"weekday", WeekdayText(day.weekday)},
          {"minutes", day.minutes}};
      if (targets && i < targets->days.size()) {
        const DayTarget& t = targets->days[i];
        json["targetMinutes"] = orNull(t.targetMinutes);
        json["differenceMinutes"] = orNull(t.differenceMinutes);
        json["soFar"] = t.soFar;
        json["holiday"] = t.holiday ? nlohmann::json(CleanUtf8(*t.holiday, Controls::kKeep))
                                    : nlohmann::json(nullptr);
      }
      days.push_back(std::move(json));
    }
    std::string text;
    text.append("{\n  \"month\": ").append(Dump(month_));
    if (!pcs_.empty())
      text.append(",\n  \"pcs\": ").append(Dump(CleanPcNames(pcs_)));
    text.append(",\n  \"settings\": ").append(SettingsJson(settings_));
    text.append(",\n  \"days\": ").append(Dump(days));
    text.append(",\n  \"totalMinutes\": ").append(std::to_string(totals_.totalMinutes()));
    if (targets) {
      text.append(",\n  \"targetMinutes\": ").append(std::to_string(targets->targetMinutes));
      text.append(",\n  \"overMinutes\": ").append(std::to_string(targets->overMinutes));
      text.append(",\n  \"underMinutes\": ").append(std::to_string(targets->underMinutes));
    }
    text.append("\n}\n");
    return text;
  }
};

}  // namespace

std::unique_ptr<OutputWriter> MakePagesWriter(std::ostream& out, Format format,
                                              std::string_view month, const Settings& settings,
                                              bool textTotal, std::vector<std::string> pcs) {
  switch (format) {
    case Format::kText:
      return std::make_unique<TextPagesWriter>(out, month, settings, textTotal, std::move(pcs));
    case Format::kCsv:
      return std::make_unique<CsvPagesWriter>(out, month, settings, std::move(pcs));
    case Format::kJson:
      return std::make_unique<JsonPagesWriter>(out, month, settings, std::move(pcs));
    case Format::kSvg:
      break;
  }
  return std::make_unique<SvgWriter>(out, month, std::move(pcs), settings);
}

std::unique_ptr<OutputWriter> MakeDayTotalsWriter(std::ostream& out, Format format,
                                                  std::string_view month, const Settings& settings,
                                                  std::vector<std::string> pcs,
                                                  const TargetRule& rule) {
  switch (format) {
    case Format::kText:
      return std::make_unique<TextDayTotalsWriter>(out, month, settings, std::move(pcs), rule);
    case Format::kCsv:
      return std::make_unique<CsvDayTotalsWriter>(out, month, settings, std::move(pcs), rule);
    case Format::kJson:
      return std::make_unique<JsonDayTotalsWriter>(out, month, settings, std::move(pcs), rule);
    case Format::kSvg:
      break;
  }
  return std::make_unique<SvgWriter>(out, month, std::move(pcs), settings);
}

std::string SettingsJson(const Settings& settings) {
  return Dump({
      {"unitMinutes", settings.unitMinutes},
      {"startRounding", settings.startRounding},
      {"endRounding", settings.endRounding},
      {"displayMode", settings.displayMode},
  });
}

}  // namespace hakarin::report_tool
