// Domain types shared by the recorder, the record store and the report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hakarin {

// Kind of a log record. The report takes every value other than kStart as an end.
using EventKind = std::int16_t;
inline constexpr EventKind kStart = 1;
inline constexpr EventKind kEnd = 2;
// An END written at the next start for a run that did not end cleanly (a power loss, a
// crash, a kill), at the last moment that run was seen alive.
inline constexpr EventKind kRecoveredEnd = 3;

// Rounding modes of the start and end minutes.
inline constexpr std::int16_t kTruncate = 1;
inline constexpr std::int16_t kRoundUp = 2;
inline constexpr std::int16_t kRoundNearest = 3;

// Display modes of the report.
inline constexpr std::int16_t kEveryRecord = 1;
inline constexpr std::int16_t kFirstAndLastOfDate = 2;

// One line of a monthly log, fields in file order.
struct LogRecord {
  std::string date;          // "yyyy/mm/dd"
  std::int16_t weekday = 0;  // 1 = Sunday ... 7 = Saturday
  std::string time;          // "hh:mm:ss"
  EventKind kind = 0;

  friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

// The four user settings. All four are 0 until the first load.
struct Settings {
  std::int16_t unitMinutes = 0;
  std::int16_t startRounding = 0;
  std::int16_t endRounding = 0;
  std::int16_t displayMode = 0;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Default values written when no settings file can be read.
inline constexpr Settings kDefaultSettings{15, kTruncate, kTruncate, kEveryRecord};

// The count and records of the log loaded last.
//
// Slots are numbered from 1. After a load that read the count there are at least
// recordCount + 1 slots; readers use slots 1 to recordCount. A slot that no record line
// filled is "fresh": empty texts, weekday 0 and kind 0. Only the slots that record lines
// filled are stored in the columns, the fresh ones after them are implied by slotCount, so
// a log that declares a large count costs no memory for the slots it never filled.
//
// Each filled slot also keeps the bytes of its record line as the file held them (without
// the line end), so that a rewrite writes every line back unchanged, also one that does
// not read as a record.
struct LoadedLog {
  std::int32_t recordCount = 0;
  std::int64_t slotCount = 0;  // number of slots, filled or fresh
  std::vector<std::string> dates;
  std::vector<std::int16_t> weekdays;
  std::vector<std::string> times;
  std::vector<EventKind> kinds;
  // The record lines of the filled slots one after another; slot i's line ends at
  // lineEnds[i - 1] and begins where slot i - 1's ends.
  std::string lineText;
  std::vector<std::size_t> lineEnds;

  // Number of slots filled by record lines of the file (slots 1 to FilledSlots()).
  std::int64_t FilledSlots() const { return static_cast<std::int64_t>(kinds.size()); }

  // Slot i (1-based) as a record; a fresh record for a slot that no line filled.
  LogRecord Slot(std::int64_t i) const {
    if (i < 1 || i > FilledSlots())
      return {};
    const auto k = static_cast<std::size_t>(i - 1);
    return {dates[k], weekdays[k], times[k], kinds[k]};
  }

  // The record line of filled slot i (1-based), without its line end.
  std::string_view Line(std::int64_t i) const {
    const auto k = static_cast<std::size_t>(i - 1);
    const std::size_t begin = k == 0 ? 0 : lineEnds[k - 1];
    return std::string_view(lineText).substr(begin, lineEnds[k] - begin);
  }

  void Clear() {
    recordCount = 0;
    slotCount = 0;
    dates.clear();
    weekdays.clear();
    times.clear();
    kinds.clear();
    lineText.clear();
    lineEnds.clear();
  }

  // Fills the next slot with `r`, the record of a line as the program writes it.
  void Append(const LogRecord& r);
  // Fills the next slot with `r`, read from `line`.
  void Append(const LogRecord& r, std::string_view line) {
    dates.push_back(r.date);
    weekdays.push_back(r.weekday);
    times.push_back(r.time);
    kinds.push_back(r.kind);
    lineText.append(line);
    lineEnds.push_back(lineText.size());
  }
};

// Result of an operation that writes: ok, or the reason it failed. A caller that drops one
// on purpose casts it to void and says why.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return {}; }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : ok_(false), message_(std::move(message)) {}
  bool ok_ = true;
  std::string message_;
};

}  // namespace hakarin
