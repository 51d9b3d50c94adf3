// The arithmetic of the status bar's picture: where a panel's bitmap stands, where a hover field
// goes, and how the shutdown panel's text is fitted to its panel. Pure functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Measures a text in pixels.
using TextMeasure = std::function<int(const std::string&)>;

// The bottom row of a panel's bitmap: the bitmap is centred in the panel's height (at the
// bottom edge when it is the taller).
int PanelBitmapY(int panelHeight, int bitmapHeight);

// The x of a hover field `fieldWidth` wide in a bar `barWidth` wide, for the panel from
// panelLeft to panelRight (right edge outside): just right of the panel when it fits in the
// bar, else just left of it, else as far right as the bar allows; the field then never covers
// the panel it describes while there is room beside it.
int HoverFieldX(int barWidth, int panelLeft, int panelRight, int fieldWidth);

// The lines a panel draws of `text` in a text area `width` pixels wide: words in turn, as many
// on a line as fit (blanks between them); a word wider than the area ends the lines.
std::vector<std::string> PanelTextLines(const std::string& text, int width, const TextMeasure& measure);
// How many whole lines a panel `panelHeight` high shows when line k (from 1) stands k line
// heights below its top edge: at least 1.
int PanelTextLineCount(int panelHeight, int lineHeight);

// The shutdown panel's text, `name` + " " + `rest` (the countdown), as it fits `lines` lines of
// `width` pixels: whole when it fits, else with the name shortened, ending in "...", as far
// as needed (to "..." alone), so that the countdown always shows.
std::string FittedShutdownText(const std::string& name, const std::string& rest, int width, int lines,
                               const TextMeasure& measure);
