/*
 * Parses both dates in the given layout and returns the first failure, checking the begin first,
 * so a bad begin hides a bad end. Only a good check carries the dates. The caption writes the
 * dates in layout 6 and adds the end only when it differs from the begin.
 */
#include "client/app/DateRange.h"

#include "client/app/DateTime.h"

namespace gw {

DateRangeCheck CheckDateRange(std::string_view beginText, std::string_view endText, std::int32_t layout,
                              std::string_view beginMessage) {
  DateRangeCheck check;
  const auto begin = ParseDateText(beginText, layout);
  if (!begin) {
    check.focus = DateRangeField::Begin;
    check.message = beginMessage;
    return check;
  }
  const auto end = ParseDateText(endText, layout);
  if (!end) {
    check.focus = DateRangeField::End;
    check.message = "Invalid ending date";
    return check;
  }
  // Comparing as day counts orders dates across months and years.
  if (std::chrono::sys_days(*end) < std::chrono::sys_days(*begin)) {
    check.focus = DateRangeField::Begin;
    check.message = "The beginning date must be less than or equal to the ending date";
    return check;
  }
  check.begin = *begin;
  check.end = *end;
  return check;
}

std::string DateRangeCaption(std::chrono::year_month_day begin, std::chrono::year_month_day end) {
  std::string caption = FormatDateText(begin, 6);
  if (end != begin) caption += "  -  " + FormatDateText(end, 6);
  return caption;
}

}  // namespace gw
