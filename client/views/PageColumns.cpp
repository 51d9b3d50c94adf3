/*
 * Splits a list's viewport into pixel column widths, starting with a 20-pixel lamp column.
 */
#include "client/views/PageColumns.h"

namespace gw {

std::array<int, 3> LampAndTwoTextColumns(int screenWidth, int viewportWidth) {
  const int w = viewportWidth - (screenWidth > 800 ? 51 : 33);
  // Example: a 1024-pixel screen and a 600-pixel viewport give 20, 264 and 264.
  const int second = (w - 20) / 2;
  return {20, second, w - 20 - second - 1};
}

std::array<int, 5> AlarmColumns(int screenWidth, int viewportWidth, int timeWidth) {
  const int w = viewportWidth - (screenWidth > 800 ? 85 : 55);
  const int rest = w - 90 - timeWidth;
  const int event = static_cast<int>(rest * 0.6);  // truncated toward zero
  return {20, 70, timeWidth, event, rest - event - 1};
}

}  // namespace gw
