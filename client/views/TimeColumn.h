// The width of a list's time column: what its layout gives it, or more when a time of day on
// the user's clock is wider in the list's font (the 12-hour clock's translated "nachm." or
// "p. m." after the digits). GUI thread.
#pragma once

class CContainer;

namespace gw {

// The larger of `least` and the widest time of day FormatTimeText gives on the user's clock,
// shown whole in a cell of `container`.
int TimeColumnWidth(const CContainer& container, int least);

}  // namespace gw
