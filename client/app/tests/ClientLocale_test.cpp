// The weekdays' short names and the decimal mark follow the client's language.
#include "client/app/ClientLocale.h"

#include "client/app/Translate.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientLocale, ShortDayNamesAndDecimalMarkFollowTheLanguage) {
  const struct {
    const char* language;
    const char* sunday;
    const char* tuesday;
    const char* saturday;
    char decimalMark;
  } cases[] = {
      {"EN", "Sun", "Tue", "Sat", '.'},
      {"FR", "dim.", "mar.", "sam.", ','},
      {"GE", "So.", "Di.", "Sa.", ','},
      {"SP", "dom", "mar", "sáb", ','},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    gw::SetClientLanguage(c.language);
    EXPECT_EQ(gw::ClientShortDayName(1), c.sunday);
    EXPECT_EQ(gw::ClientShortDayName(3), c.tuesday);
    EXPECT_EQ(gw::ClientShortDayName(7), c.saturday);
    EXPECT_EQ(gw::ClientShortDayName(0), "");
    EXPECT_EQ(gw::ClientShortDayName(8), "");
    EXPECT_EQ(gw::ClientDecimalMark(), c.decimalMark);
  }
  gw::SetClientLanguage("EN");
}

}  // namespace
