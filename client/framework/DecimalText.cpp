/*
 * Writes a double through a printf format, then swaps its first '.' for the decimal mark of the
 * current language's locale.
 */
#include "client/framework/DecimalText.h"

#include "common/TranslateText.h"
#include "platform/gui/QtTranslations.h"

#include <QLocale>
#include <QString>

#include <cstdio>

namespace gw {

char CurrentDecimalMark() {
  const QString mark = LanguageLocale(CurrentLanguage()).decimalPoint();
  // A mark that is not one ASCII character cannot be held in a char, so such a locale falls back
  // to '.'.
  return mark.size() == 1 && mark.front().unicode() < 0x80 ? static_cast<char>(mark.front().unicode()) : '.';
}

std::string DecimalText(const char* format, double value, char decimalMark) {
  char text[400];  // room for the longest fixed-point double
  std::snprintf(text, sizeof text, format, value);
  std::string written = text;
  if (const std::size_t point = written.find('.'); point != std::string::npos) written[point] = decimalMark;
  return written;
}

std::string DecimalText(const char* format, double value) { return DecimalText(format, value, CurrentDecimalMark()); }

}  // namespace gw
