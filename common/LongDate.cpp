/*
 * Builds date strings for a client language code: the long form places the already translated
 * month name around the day and year, and the short form orders the two-digit day and month. Codes
 * other than FR, GE and SP fall through to the English layout.
 */
#include "common/LongDate.h"

#include <cstdio>

namespace gw {

std::string LongDateText(std::string_view language, std::string_view monthName, int day, int year,
                         DayPadding englishDay) {
  const std::string month(monthName);
  char text[32];
  if (language == "FR") {
    std::snprintf(text, sizeof text, "%d ", day);
    return text + month + " " + std::to_string(year);
  }
  if (language == "GE") {
    std::snprintf(text, sizeof text, "%d. ", day);
    return text + month + " " + std::to_string(year);
  }
  if (language == "SP") {
    std::snprintf(text, sizeof text, "%d de ", day);
    return text + month + " de " + std::to_string(year);
  }
  // Only English pads the day. With Blank, day 7 and year 2026 give " 7, 2026", so the result
  // reads "December  7, 2026".
  const char* format = englishDay == DayPadding::Zero ? " %02d, %d" : englishDay == DayPadding::Blank ? " %2d, %d" : " %d, %d";
  std::snprintf(text, sizeof text, format, day, year);
  return month + text;
}

std::string DayMonthText(std::string_view language, int month, int day) {
  char text[32];
  if (language == "GE") {
    std::snprintf(text, sizeof text, "%02d.%02d.", day, month);
  } else if (language == "FR" || language == "SP") {
    std::snprintf(text, sizeof text, "%02d/%02d", day, month);
  } else {
    std::snprintf(text, sizeof text, "%02d/%02d", month, day);
  }
  return text;
}

}  // namespace gw
