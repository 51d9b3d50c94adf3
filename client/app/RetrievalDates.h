// The dates of a log-file retrieval: a typed date as the number YYYYMMDD, and which listed log
// files a date range needs by their names. Log files are named by the first day they cover
// (YYYYMMDD): a day file by its day, a week file by the Monday its week begins, a month file by
// the first of its month (YYYYMM01). Pure functions: any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace gw {

// `text` in date format 0..5 (the client's date layouts: month, day, year for 0 and 1; day,
// month, year for 2 and 3; year, month, day for 4 and 5; "/" for the even ones, "-" for the
// odd) as year x 10000 + month x 100 + day. -1 for a format outside 0..5, a missing separator,
// a year before 1990 (or too large to form the number), a day below 1, or a day past 28
// February (29 in a leap year); 0 for a month outside 1..12 or a day past the end of any
// other month.
std::int32_t ParseRangeDate(std::string_view text, std::int32_t dateFormat);

// Whether the log file whose name stem (the text before its ".") is `stem` can hold days of
// `firstDate`..`lastDate` (YYYYMMDD numbers): the stem must be eight decimal digits with a
// day below 32; a file whose own day lies in the range is taken; else a month file (day 1)
// spans its day to the 31st and a week file (a Monday) to the next Monday, and either is taken
// when the range's first or last day lies in its span or the span lies inside the range.
bool LogFileCoversRange(std::string_view stem, std::int32_t firstDate, std::int32_t lastDate);

// Whether the date year/month/day is a Monday (month and day outside their ranges roll over
// into the neighbouring months and years).
bool IsMonday(std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace gw
