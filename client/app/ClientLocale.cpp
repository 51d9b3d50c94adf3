/*
 * Gives a weekday's short name from the client language's locale, turning Sunday-first 1..7 into
 * Qt's Monday-first numbering: 1 becomes 7, 3 becomes 2.
 */
#include "client/app/ClientLocale.h"

#include "client/app/Translate.h"
#include "platform/gui/QtTranslations.h"

#include <QLocale>
#include <QString>

namespace gw {

std::string ClientShortDayName(int weekday) {
  if (weekday < 1 || weekday > 7) return {};
  const int qtDay = weekday == 1 ? 7 : weekday - 1;  // Qt counts from Monday
  return LanguageLocale(ClientLanguage()).dayName(qtDay, QLocale::ShortFormat).toStdString();
}

}  // namespace gw
