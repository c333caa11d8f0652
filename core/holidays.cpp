/*
 * Turns the bytes of a holiday list into a lookup from date to name. LoadHolidays reads the file
 * and hands its bytes to ParseHolidays, which settles the encoding, walks the lines and adds each
 * date that EntryOf accepts. A bad line costs only itself: it becomes a numbered message in
 * `problems` and the walk goes on.
 */
#include "core/holidays.h"

#include <charconv>

#include "core/clock.h"
#include "core/utf8.h"

namespace hakarin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A field of `min_digits` to `max_digits` ASCII digits.
std::optional<int> Digits(std::string_view text, std::size_t minDigits, std::size_t maxDigits) {
  // The length limit (at most 4 digits here) keeps the value within int, so the result of
  // from_chars needs no check. A sign or an inner blank fails the digit test.
  if (text.size() < minDigits || text.size() > maxDigits ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

struct Entry {
  int year;
  int month;
  int day;
  std::string name;
};

// "YYYY/M/D" with an optional ",name" (blanks around each, the name's quotes taken away).
std::optional<Entry> EntryOf(std::string_view line) {
  const std::size_t comma = line.find(',');
  const std::string_view date = Trim(line.substr(0, comma));
  std::string_view name =
      comma == std::string_view::npos ? std::string_view() : Trim(line.substr(comma + 1));
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  const std::size_t slash1 = date.find('/');
  const std::size_t slash2 = slash1 == std::string_view::npos ? slash1 : date.find('/', slash1 + 1);
  if (slash2 == std::string_view::npos)
    return std::nullopt;
  const auto year = Digits(date.substr(0, slash1), 4, 4);
  const auto month = Digits(date.substr(slash1 + 1, slash2 - slash1 - 1), 1, 2);
  const auto day = Digits(date.substr(slash2 + 1), 1, 2);
  // Four digits let "0000" through, so year 0 is turned away here.
  if (!year || !month || !day || *year < 1 || !IsValidDate(*year, *month, *day))
    return std::nullopt;
  return Entry{*year, *month, *day, std::string(name)};
}

}  // namespace

const std::string* Holidays::Find(int year, int month, int day) const {
  // 2027/1/1 becomes 20270101. Month and day stay below 100, so two valid dates never share a key.
  const auto it = names_.find(year * 10000 + month * 100 + day);
  return it == names_.end() ? nullptr : &it->second;
}

void Holidays::Add(int year, int month, int day, std::string name) {
  names_.emplace(year * 10000 + month * 100 + day, std::move(name));
}

HolidaysLoad ParseHolidays(std::string_view bytes, const ShiftJisDecoder& decodeShiftJis,
                           const std::string& fileName) {
  HolidaysLoad load;
  load.outcome = ReadOutcome::kOk;
  std::string decoded;
  std::string_view text = bytes;
  if (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  if (!IsUtf8(text)) {
    std::optional<std::string> sjis;
    if (decodeShiftJis)
      sjis = decodeShiftJis(bytes);
    if (!sjis) {
      // The outcome stays kOk with no days; only the message tells of the failure.
      load.problems.push_back(
          fileName + " を読めません（UTF-8 でも Shift_JIS でもありません）。休日なしとします");
      return load;
    }
    // `text` views `decoded` from here on, so `decoded` is declared outside this block to outlive
    // the loop.
    decoded = std::move(*sjis);
    text = decoded;
  }
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a last line end, `end` is npos and `end + 1` would wrap to 0: nothing would be
    // removed and the loop would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    // Blank lines still advance `number`, so messages give the line's place in the file. This also
    // ensures `first` below has a front character.
    if (Trim(line).empty())
      continue;
    std::optional<Entry> entry = EntryOf(line);
    if (!entry) {
      // A first line that does not begin with a digit is the header.
      const std::string_view first = Trim(line);
      if (number == 1 && (first.front() < '0' || first.front() > '9'))
        continue;
      load.problems.push_back(
          fileName + " の " + std::to_string(number) +
          " 行目は日付として読めません（YYYY/M/D,名前 の形）。この行は使いません");
      continue;
    }
    load.days.Add(entry->year, entry->month, entry->day, std::move(entry->name));
  }
  return load;
}

HolidaysLoad LoadHolidays(FileSystem& fs, const std::filesystem::path& dir,
                          const ShiftJisDecoder& decodeShiftJis) {
  const std::filesystem::path path = dir / Holidays::kFileName;
  std::string bytes;
  const ReadResult read = fs.ReadAll(path, bytes);
  if (read == ReadOutcome::kNotFound)
    return {};
  if (read == ReadOutcome::kUnreadable) {
    HolidaysLoad load;
    load.outcome = ReadOutcome::kUnreadable;
    load.problems.push_back(UnreadableFileMessage(path, read) + "。休日なしとします");
    return load;
  }
  // Taken as UTF-8 and copied byte by byte, since the messages it is joined to are narrow strings.
  const std::u8string name = path.u8string();
  return ParseHolidays(bytes, decodeShiftJis, std::string(name.begin(), name.end()));
}

}  // namespace hakarin
