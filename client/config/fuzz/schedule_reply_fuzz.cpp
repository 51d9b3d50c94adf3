// libFuzzer target of the schedule's reply handling. Input: the body of a reply 701 or a notice
// 702 or 703 as the server (or a hand-edited driver configuration) might send it. Whatever it
// holds, reading it, building an item from it and working out its marks, list days and texts
// must not fail, and what is built keeps the schedule's promises: a mark byte holds only the
// two mark bits, an item's delete request names that same item, and a shutdown's listed moment
// is a moment an item can be built from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/config/ScheduleModel.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::optional<gw::ScheduleFields> fields = gw::ReadScheduleReply(body);
  if (!fields) return 0;
  if (const auto listed = gw::ListedShutdownOf(*fields)) {
    Check(gw::MakeScheduleItem(listed->date, listed->time, 0, -1) != nullptr);
  }
  const auto item =
      gw::MakeScheduleItem(fields->date, fields->time, static_cast<std::uint32_t>(fields->frequency), fields->action);
  if (!item) return 0;
  Check(gw::IsSameAction(*item, *fields));
  const std::string request = gw::DeleteRequest(*item);
  Check(request.rfind("703,", 0) == 0);
  const auto again = gw::ReadScheduleReply(std::string_view(request).substr(4));
  Check(again && gw::IsSameAction(*item, *again));
  static const int kMonths[][2] = {{1, 1990}, {2, 2024}, {2, 2027}, {12, 2037}, {item->GetMonth(), item->GetYear()}};
  for (const auto& [month, year] : kMonths) {
    gw::DayMarks marks{};
    gw::MarkItemDays(*item, month, year, marks);
    Check(marks[0] == 0);
    for (const std::uint8_t mark : marks) Check((mark & ~3) == 0);
    for (int day = 1; day <= 31; ++day) static_cast<void>(gw::ListsOnDay(*item, day, month, year));
  }
  Check(!gw::FrequencyColumnText(*item, "date").empty());
  return 0;
}
