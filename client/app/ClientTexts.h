// Texts the client composes: event category names, a text translated around a separator,
// the wording of a delay slider's position and the main window's title. Pure functions of
// their arguments (and of the current language); any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

namespace gw {

// 0 "Information", 1 "Critical", 2 "Power", 3 "Threshold", translated; "" for any other value.
std::string GetCategoryName(std::int32_t category);

// The translations of the parts before and after the first `separator`, joined by it; the
// whole text translated when there is no separator.
std::string TranslateAroundSeparator(const std::string& text, std::string_view separator, int component);

// The words of a delay text, in the callers' order: hours, hour, hours (short), minutes,
// minute, minutes (short), seconds, seconds (short), and the word for no delay.
using DurationWords = std::array<std::string, 9>;
// The callers' words: the translations of "Hours", "Hour", "Hr", "Minutes", "Minute", "Min",
// "Seconds", "Sec" and "None".
DurationWords TranslatedDurationWords();

// The text of a delay slider at `position`: 0..19 step by 15 seconds, 20..75 by one minute from
// 5 to 60 minutes, and above by one minute more, shown as hours and minutes. Position 0 with
// `noneFlag` is the word for no delay.
std::string DurationText(std::int32_t position, bool noneFlag, const DurationWords& words);
// Sets the window's text to DurationText; false for no window.
bool SetDurationText(QWidget* window, std::int32_t position, bool noneFlag, const DurationWords& words);

// The main window's title: `title` up to its first " - ", then " - " and the translated
// "(Local System)" on the local link, the system's name on a TCP link that is up, or the
// translated "(Not Connected)".
std::string WindowTitleText(std::string_view title, bool tcpMode, bool connected, const std::string& systemName);

// Sets the window's title to WindowTitleText of its present title; false for no window.
bool SetWindowTitle(QWidget* window, bool tcpMode, bool connected, const std::string& systemName);

}  // namespace gw
