// The weekdays' short names follow the client's language.
#include "client/app/ClientLocale.h"

#include "client/app/Translate.h"

#include <gtest/gtest.h>

namespace {

// Days run from 1 for Sunday to 7 for Saturday; 0 and 8 give an empty name in every language.
TEST(ClientLocale, ShortDayNamesFollowTheLanguage) {
  const struct {
    const char* language;
    const char* sunday;
    const char* tuesday;
    const char* saturday;
  } cases[] = {
      {"EN", "Sun", "Tue", "Sat"},
      {"FR", "dim.", "mar.", "sam."},
      {"GE", "So.", "Di.", "Sa."},
      {"SP", "dom", "mar", "sáb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    gw::SetClientLanguage(c.language);
    EXPECT_EQ(gw::ClientShortDayName(1), c.sunday);
    EXPECT_EQ(gw::ClientShortDayName(3), c.tuesday);
    EXPECT_EQ(gw::ClientShortDayName(7), c.saturday);
    EXPECT_EQ(gw::ClientShortDayName(0), "");
    EXPECT_EQ(gw::ClientShortDayName(8), "");
  }
  // The language is process-wide, so it is set back to EN for the tests that follow.
  gw::SetClientLanguage("EN");
}

}  // namespace
