// Elapsed time of one report row: the start and end minutes are rounded to the unit time,
// each by its own rounding mode, and the difference is given as the "hh:mm" text of the
// row's elapsed-time cell.
//
// Pure functions of their arguments: the settings and, for dates given as month and day
// only, the current year are passed in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace hakarin {

// The date text that stands for a missing date.
inline constexpr std::string_view kNoDate = "0000/00/00";

// Characters `first` to `first + count - 1` of `text`, counted from 1: as many of them as
// the text holds, possibly none.
std::string_view TextCut(std::string_view text, std::size_t first, std::size_t count);

// Rounds a minute within its hour to the unit by `mode`: 1 truncates, 2 rounds up,
// 3 goes to the nearer unit (exactly half goes down); any other mode leaves the minute.
// The quotient is a floor division, so negative minutes and units need no special case.
// The result may reach 60 or more (8:50 rounded up to 15 is 8 h 60 min). A unit of 0
// leaves the minute as it is.
std::int32_t RoundMinutes(std::int32_t minute, std::int32_t unitMinutes, std::int32_t mode);

// Calendar days from `startDate` to `endDate` (negative when the end is earlier).
// 0 when either text is exactly kNoDate or names no day. A date is "mm/dd" (a day of
// `currentYear`) or "yyyy/mm/dd". When a month-and-day date of the row names no day of
// `currentYear` (02/29 in a common year), the row's month-and-day dates are counted in
// the latest leap year up to `currentYear` instead: the dates of one monthly log lie in
// one year, so a log that holds 29 February comes from a leap year, and the span
// between them is the same in every leap year.
std::int64_t DaySpan(std::string_view startDate, std::string_view endDate, int currentYear);

// Minutes from start to end after rounding: the day span plus the difference of the
// rounded times. Characters 1-2 of a time text are the hour and 4-5 the minute; anything
// after character 5 is ignored and text without a digit reads as 0.
std::int64_t ElapsedMinutes(std::string_view startDate, std::string_view startTime,
                            std::string_view endDate, std::string_view endTime,
                            const Settings& settings, int currentYear);

// Minutes after midnight of a start time after its rounding: the hour of the time text and
// its minute rounded by the start rounding, as ElapsedMinutes takes them.
std::int64_t RoundedStartMinutes(std::string_view startTime, const Settings& settings);

// The "hh:mm" text of an elapsed time in minutes. The hours are rounded down and each
// number keeps the last two characters of "00" + its decimal text, so 121 hours show
// as 21, 30 minutes before the start as -1:30 and -14 hours as 14.
std::string ElapsedText(std::int64_t minutes);

// The elapsed-time cell text: ElapsedText(ElapsedMinutes(...)).
std::string ElapsedTime(std::string_view startDate, std::string_view startTime,
                        std::string_view endDate, std::string_view endTime,
                        const Settings& settings, int currentYear);

}  // namespace hakarin
