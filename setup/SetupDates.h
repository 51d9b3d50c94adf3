// The dates of the variables grid: a date shown in one of the six date formats of the main
// dialog, and a typed date read back in the format shown. Pure functions: any thread.
//
// Formats: 0 MM/DD/YYYY (also any index outside 0..5 when formatting), 1 MM-DD-YYYY,
// 2 DD/MM/YYYY, 3 DD-MM-YYYY, 4 YYYY/MM/DD, 5 YYYY-MM-DD.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw::setup {

// The date in `format`, each part zero-padded ("%02d", years "%04d").
std::string FormatSetupDate(int year, int month, int day, int format);

// A date read from `text` in `format`: the separator ("/" for 0, 2, 4; "-" for 1, 3, 5) must
// stand twice, and the three parts are read by their leading digits in the format's order.
// Valid from 1990 on, months 1 to 12, days within their month (leap years of the Gregorian
// calendar).
struct ParsedDate {
  bool valid = false;
  bool separated = false;  // the separator stood twice, so the parts were read
  int year = 0;
  int month = 0;
  int day = 0;
};
ParsedDate ReadSetupDate(std::string_view text, int format);

// 1 when `text` is a valid date in `format`, else 0.
int ParseGridDate(std::string_view text, int format);

// year * 10000 + month * 100 + day for a valid date; for an invalid one 0 when the month is out
// of range or the day lies beyond the last day of a month other than February, else -1 (also
// for a text that does not hold the separator twice). Wide enough for any year read.
std::int64_t ParseSetupDate(std::string_view text, int format);

}  // namespace gw::setup
