#include "client/views/TimeColumn.h"

#include "client/app/DateTime.h"
#include "client/framework/Container.h"

#include <algorithm>
#include <chrono>

namespace gw {

int TimeColumnWidth(const CContainer& container, int least) {
  int widest = least;
  // Every hour, morning and afternoon, with the widest-looking minutes and seconds: the digits
  // of a proportional face need not all be as wide.
  for (int hour = 0; hour < 24; ++hour) {
    for (int minute : {0, 11, 44, 58}) {
      const std::chrono::seconds time{hour * 3600 + minute * 60 + minute};
      widest = std::max(widest, container.TextCellWidth(FormatTimeText(time)));
    }
  }
  return widest;
}

}  // namespace gw
