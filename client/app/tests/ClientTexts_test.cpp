// Category names, translation around a separator, delay texts and the main window's title.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "client/app/ClientTexts.h"
#include "client/app/Translate.h"

namespace {

// Words in order: hours long plural, singular, short; minutes long plural, singular, short;
// seconds long, short; and the word for none.
const gw::DurationWords kEnglish{"Hours", "Hour", "Hr", "Minutes", "Minute", "Min", "Seconds", "Sec", "None"};

// Traced from the cases: below position 20 each step is 15 seconds (19 gives 285 s, "4 Min 45
// Sec"); from 20 on each step is one minute, position minus 15 (136 gives 121 minutes, "2 Hr 1
// Min"). A whole unit uses its long word, singular for 1, and mixed amounts use the short words.
// The none flag only matters at position 0 ({3, true} still gives "45 Seconds").
TEST(DurationText, TheCallersEnglishWordsAtEachStep) {
  const struct {
    std::int32_t position;
    bool none;
    const char* text;
  } cases[] = {
      // Positions 0 (none flag on), 2, 4, 6, 8, 20, 74, 75, 76 and 135 give the texts None,
      // 30 Seconds, 1 Minute, 1 Min 30 Sec, 2 Minutes, 5 Minutes, 59 Minutes, 1 Hour,
      // 1 Hr 1 Min and 2 Hours.
      {0, true, "None"},
      {2, false, "30 Seconds"},
      {4, false, "1 Minute"},
      {6, false, "1 Min 30 Sec"},
      {8, false, "2 Minutes"},
      {20, false, "5 Minutes"},
      {74, false, "59 Minutes"},
      {75, false, "1 Hour"},
      {76, false, "1 Hr 1 Min"},
      {135, false, "2 Hours"},
      // Around them:
      {0, false, "0 Seconds"},
      {3, true, "45 Seconds"},
      {5, false, "1 Min 15 Sec"},
      {19, false, "4 Min 45 Sec"},
      {136, false, "2 Hr 1 Min"},
      {2147483647, false, "35791393 Hr 52 Min"},
  };
  for (const auto& c : cases) EXPECT_EQ(gw::DurationText(c.position, c.none, kEnglish), c.text) << c.position;
}

TEST(DurationText, TheWordsAreTheTranslatedOnes) {
  gw::test::TempDir dir;
  dir.Write("client.lng", "[MINUTES]\nSP=Minutos\n[NONE]\nSP=Ninguno\n");
  // InFolder makes the temporary folder the working directory, so the client.lng written there
  // supplies the translations.
  gw::test::InFolder cwd(dir.Path());
  gw::SetClientLanguage("SP");
  const gw::DurationWords words = gw::TranslatedDurationWords();
  gw::SetClientLanguage("EN");
  // words was read while SP was set, so switching back to EN leaves it unchanged; Hour has no SP
  // entry and stays English.
  EXPECT_EQ(gw::DurationText(8, false, words), "2 Minutos");
  EXPECT_EQ(gw::DurationText(0, true, words), "Ninguno");
  EXPECT_EQ(gw::DurationText(75, false, words), "1 Hour");
  EXPECT_EQ(gw::TranslatedDurationWords(), kEnglish);
}

TEST(GetCategoryName, FourCategoriesTranslatedAndNothingElse) {
  gw::test::TempDir dir;
  dir.Write("client.lng", "[POWER]\nFR=Alimentation\n");
  gw::test::InFolder cwd(dir.Path());
  EXPECT_EQ(gw::GetCategoryName(0), "Information");
  EXPECT_EQ(gw::GetCategoryName(1), "Critical");
  EXPECT_EQ(gw::GetCategoryName(2), "Power");
  EXPECT_EQ(gw::GetCategoryName(3), "Threshold");
  // Only indexes 0 to 3 have names; 4 and -1 fall outside and give an empty text.
  EXPECT_EQ(gw::GetCategoryName(4), "");
  EXPECT_EQ(gw::GetCategoryName(-1), "");
  gw::SetClientLanguage("FR");
  EXPECT_EQ(gw::GetCategoryName(2), "Alimentation");
  gw::SetClientLanguage("EN");
}

TEST(TranslateAroundSeparator, TranslatesBothSidesOfTheFirstSeparator) {
  gw::test::TempDir dir;
  dir.Write("client.lng", "[BATTERY LOW]\nFR=Batterie faible\n[ON]\nFR=oui\n[BATTERY LOW = ON]\nFR=entier\n");
  gw::test::InFolder cwd(dir.Path());
  gw::SetClientLanguage("FR");
  // Each side is translated on its own, so the whole-phrase entry "[BATTERY LOW = ON]" is never
  // used.
  EXPECT_EQ(gw::TranslateAroundSeparator("Battery Low = On", " = ", gw::kClientTexts), "Batterie faible = oui");
  EXPECT_EQ(gw::TranslateAroundSeparator("Battery Low", " = ", gw::kClientTexts), "Batterie faible");
  // Only the first separator splits. The right side "On = On" is looked up as one text, finds no
  // entry and stays as it is.
  EXPECT_EQ(gw::TranslateAroundSeparator("On = On = On", " = ", gw::kClientTexts), "oui = On = On");
  gw::SetClientLanguage("EN");
}

TEST(WindowTitleText, ReplacesWhatFollowsTheFirstDash) {
  gw::test::TempDir dir;
  dir.Write("client.lng", "[(NOT CONNECTED)]\nGE=(Nicht verbunden)\n[(LOCAL SYSTEM)]\nGE=(Lokales System)\n");
  gw::test::InFolder cwd(dir.Path());
  // With the second flag false the title shows "(Local System)". With it true, the title shows the
  // system name when the third flag is true and "(Not Connected)" when it is false. Anything after
  // the first dash, like " - old", is replaced.
  EXPECT_EQ(gw::WindowTitleText("Gridwarden", true, true, "ups-room"), "Gridwarden - ups-room");
  EXPECT_EQ(gw::WindowTitleText("Gridwarden", false, true, "ups-room"), "Gridwarden - (Local System)");
  EXPECT_EQ(gw::WindowTitleText("Gridwarden - old", true, false, ""), "Gridwarden - (Not Connected)");
  gw::SetClientLanguage("GE");
  // A title that already holds " - " and the translated "(Not Connected)": that part is
  // replaced rather than a second one appended.
  const std::string once = gw::WindowTitleText("Gridwarden", true, false, "");
  EXPECT_EQ(once, "Gridwarden - (Nicht verbunden)");
  // Feeding the result back in gives the same title, not "Gridwarden - (Nicht verbunden) - (Nicht
  // verbunden)".
  EXPECT_EQ(gw::WindowTitleText(once, true, false, ""), once);
  EXPECT_EQ(gw::WindowTitleText(once, false, false, ""), "Gridwarden - (Lokales System)");
  gw::SetClientLanguage("EN");
}

}  // namespace
