// The date range a log viewer or the graph is asked for: the two typed dates checked in the
// user's layout, and the range as its caption shows it. Pure functions: any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// Which typed date a refused range puts the focus on.
enum class DateRangeField { None, Begin, End };

struct DateRangeCheck {
  DateRangeField focus = DateRangeField::None;  // None: the range is good
  std::string message;                          // the untranslated message to show
  std::chrono::year_month_day begin{};
  std::chrono::year_month_day end{};
  bool Good() const { return focus == DateRangeField::None; }
};

// `beginText` and `endText` in date layout 0..5 (ParseDateText): a begin that does not read
// gives `beginMessage` with the focus on the begin field, an end that does not read "Invalid
// ending date" (end field), an end before the begin "The beginning date must be less than or
// equal to the ending date" (begin field). Equal dates are a range of one day.
DateRangeCheck CheckDateRange(std::string_view beginText, std::string_view endText, std::int32_t layout,
                              std::string_view beginMessage = "Invalid beginning date");

// The range in long form (layout 6): the one day, or both joined by "  -  ".
std::string DateRangeCaption(std::chrono::year_month_day begin, std::chrono::year_month_day end);

}  // namespace gw
