// The About box's system information.
#include "client/views/AboutModel.h"

#include "TestSupport.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

namespace {

// Codes 0 to 4 name the five UPS types; 5, 7 and negative codes all fall back to "Unknown".
TEST(AboutModel, UpsTypesByCodeAndACodeOf7ShowsUnknown) {
  const std::pair<int, const char*> cases[] = {{0, "Smart"}, {1, "NONO"}, {2, "NONC"},   {3, "NCNO"},
                                               {4, "NCNC"},  {5, "Unknown"}, {7, "Unknown"}, {-1, "Unknown"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(gw::UpsTypeName(code), name) << code;
}

TEST(AboutModel, EnglishLinesWithATabEachAndTheLinkKind) {
  // The fields in order are the UPS type code, driver file, driver version, driver date and the
  // TCP flag; with tcp true, the Communications line reads "Sockets".
  gw::AboutFacts facts{2, "ccnonc.drv", "3", "19990412", true};
  EXPECT_EQ(gw::AboutSystemText(facts, "EN"),
            "UPS Type :\tNONC\r\nDriver :\tccnonc.drv\r\nDriver Version :\t3\r\n"
            "Driver Date :\t19990412\r\nCommunications :\tSockets\r\n");
  facts.tcp = false;
  facts.upsType = 0;
  // Only the two changed lines are searched for; the rest of the text is as in the first case.
  EXPECT_NE(gw::AboutSystemText(facts, "EN").find("UPS Type :\tSmart\r\n"), std::string::npos);
  EXPECT_NE(gw::AboutSystemText(facts, "EN").find("Communications :\tShared Memory\r\n"), std::string::npos);
}

TEST(AboutModel, BeforeReply311TheDriverValuesAreEmpty) {
  // Default facts give type 0 ("Smart"), empty driver fields and no TCP ("Shared Memory").
  EXPECT_EQ(gw::AboutSystemText({}, "EN"),
            "UPS Type :\tSmart\r\nDriver :\t\r\nDriver Version :\t\r\nDriver Date :\t\r\n"
            "Communications :\tShared Memory\r\n");
}

TEST(AboutModel, AnotherLanguageTranslatesTheLabelsAndSeparatesThemTheSameWay) {
  gw::test::TempDir dir;
  dir.Write("client.lng",
            "[UPS TYPE]\nFR=Type d'onduleur\n[DRIVER]\nFR=Pilote\n[DRIVER VERSION]\nFR=Version du pilote\n"
            "[DRIVER DATE]\nFR=Date du pilote\n[COMMUNICATIONS]\nFR=Communications\n");
  // The translation folder and the language are global, so both are restored before any
  // expectation runs and later tests see English and the real folder.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.Path());
  gw::SetClientLanguage("FR");
  // A French label keeps the " :" and then a tab before the value, just as the English labels do.
  const std::string text = gw::AboutSystemText({3, "ccncno.drv", "2", "20010101", true}, "FR");
  const std::vector<std::string> labels = gw::AboutSystemLabels("FR");
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
  EXPECT_EQ(text,
            "Type d'onduleur :\tNCNO\r\nPilote :\tccncno.drv\r\nVersion du pilote :\t2\r\n"
            "Date du pilote :\t20010101\r\nCommunications :\tSockets\r\n");
  EXPECT_EQ(labels, (std::vector<std::string>{"Type d'onduleur :", "Pilote :", "Version du pilote :",
                                              "Date du pilote :", "Communications :"}));
}

}  // namespace
