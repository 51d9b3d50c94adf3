// The title over a vertical meter in lines its control can hold: a variable's name in German
// is often one word wider than the meter ("Eingangsspannung"), which the control would cut at
// both ends. Pure function; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gw {

// Measures a text in pixels in the title's font.
using TitleTextWidth = std::function<int(std::string_view)>;

// `title` for a control `width` pixels wide: its words as they stand (the control wraps them at
// its blanks), but a word wider than the control broken into lines of their own, each ending in
// a hyphen but the last: after a hyphen of the word's own where the part before it fits, else
// where the parts come nearest to halves ("Eingangs-" over "spannung"). A part that still does
// not fit is broken again; a single character stays whole.
std::string MeterTitleText(const std::string& title, int width, const TitleTextWidth& textWidth);

}  // namespace gw
