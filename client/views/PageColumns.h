// The column widths (pixels) of the notebook pages' lists, from the screen's width and the
// width of the list's viewport. The room kept free for the scroll bar and the frame is larger
// on a screen wider than 800 pixels, whose default font is larger too. Pure functions.
#pragma once

#include <array>

namespace gw {

// The Variables and Events pages: a lamp column of 20, then two text columns that share the
// rest, W = the viewport less 51 (33 on a screen of 800 pixels or less).
std::array<int, 3> LampAndTwoTextColumns(int screenWidth, int viewportWidth);

// The Alarms page: lamp 20, date 70, time `timeWidth` (70, more for a wider time text), then
// the event 60 % and the category the rest of W - 90 - time (less one), W = the viewport less
// 85 (55 on a screen of 800 pixels or less).
std::array<int, 5> AlarmColumns(int screenWidth, int viewportWidth, int timeWidth = 70);

}  // namespace gw
