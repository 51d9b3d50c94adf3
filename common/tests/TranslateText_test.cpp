/*
 * Tests text translation against language files written into a temporary tree: the fixture makes
 * <root>/Server the current directory, each test writes server-side files there and a driver file
 * in <root>/Drivers, picks a language and compares the results. The cases pin down header
 * matching, language-code matching, which file each kind reads, the fallback to the driver file,
 * and that files are read again on every call.
 */
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WorkingDirectory.h"

namespace {

// The server runs in <root>/Server; the driver language file lives in <root>/Drivers.
class TranslateTextTest : public ::testing::Test {
 protected:
  // Writing a placeholder file makes the Server folder exist before the working directory moves
  // into it.
  void SetUp() override {
    m_root.Write("Server/.keep", "");
    m_cwd = std::make_unique<gw::test::ScopedWorkingDirectory>(m_root.File("Server"));
  }
  // The language and the translation folder persist between calls, so both are reset here to keep
  // one test's choices out of the next.
  void TearDown() override {
    m_cwd.reset();
    SetCurrentLanguage("EN");
    SetTranslationFolder("");
  }
  void WriteServerFile(const std::string& name, const std::string& content) {
    m_root.Write("Server/" + name, content);
  }
  void WriteDriverFile(const std::string& content) { m_root.Write("Drivers/driver.lng", content); }

  gw::test::TempDir m_root;
  std::unique_ptr<gw::test::ScopedWorkingDirectory> m_cwd;
};

// Lines end in CR LF here; the expected translations carry no trailing CR, so the CR must not
// reach the result.
const char* const kBatteryFile =
    "[ON BATTERY]\r\n"
    "FR=Sur batterie\r\n"
    "GE=Batteriebetrieb\r\n"
    "SP=En bateria\r\n"
    "[LOW BATTERY]\r\n"
    "GE=Batterie schwach\r\n";

TEST_F(TranslateTextTest, EnglishReadsNoFile) {
  WriteServerFile("server.lng", kBatteryFile);
  WriteDriverFile(kBatteryFile);
  SetCurrentLanguage("EN");
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_SERVER), "On Battery");
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_DRIVER), "On Battery");
}

TEST_F(TranslateTextTest, LooksUpTheSectionWithoutCaseAndTheCodeWithCase) {
  WriteServerFile("server.lng", kBatteryFile);
  struct Case {
    const char* language;
    const char* text;
    const char* expected;
  } cases[] = {
      {"GE", "On Battery", "Batteriebetrieb"},  // third line of the section
      {"GE", "on battery", "Batteriebetrieb"},  // header found without regard to case
      {"FR", "ON BATTERY", "Sur batterie"},
      {"SP", "On Battery", "En bateria"},
      {"IT", "On Battery", "On Battery"},   // no line for the language
      {"ge", "On Battery", "On Battery"},   // codes compare with case
      {"GE", "Low Battery", "Batterie schwach"},
      {"FR", "Low Battery", "Low Battery"},  // section without FR; driver file not consulted
      {"GE", "Not There", "Not There"},      // found nowhere: unchanged, with its case
      {"GE", "On Batter", "On Batter"},      // the header must match as a whole
  };
  // For Low Battery the server section exists without FR, so the driver's FR line must not be
  // used; for Not There the server file has no section, the driver section is reached, and it has
  // no GE line.
  WriteDriverFile("[LOW BATTERY]\nFR=Batterie faible\n[NOT THERE]\nIT=x\n");
  for (const Case& c : cases) {
    SetCurrentLanguage(c.language);
    EXPECT_EQ(TranslateText(c.text, TRANSLATE_SERVER), c.expected)
        << c.language << " / " << c.text;
  }
}

TEST_F(TranslateTextTest, CodeAndTranslationAreTakenAsTheyStand) {
  // Only a line starting exactly with the code and '=' counts: fr= and 'FR =' are skipped, the
  // first match wins, and everything after the first '=' is kept, later '=' signs and the trailing
  // blank included.
  WriteServerFile("server.lng",
                  "[SAVE]\n"
                  "fr=minuscule\n"
                  "FR =avec blanc\n"
                  "FR=Enregistrer = vite \n"
                  "FR=second line loses\n"
                  "[EMPTY]\n"
                  "FR=\n"
                  "[SHORT]\n"
                  "no equals sign\n"
                  "[OTHER]\n"
                  "FR=not this one\n");
  SetCurrentLanguage("FR");
  EXPECT_EQ(TranslateText("Save", TRANSLATE_SERVER), "Enregistrer = vite ");
  // An empty translation comes back empty rather than being replaced by the English text.
  EXPECT_EQ(TranslateText("Empty", TRANSLATE_SERVER), "");
  // The section of SHORT ends at [OTHER]: its FR line is not SHORT's.
  EXPECT_EQ(TranslateText("Short", TRANSLATE_SERVER), "Short");
}

TEST_F(TranslateTextTest, WildcardsOfTheEnglishTextMatchTheHeader) {
  WriteServerFile("server.lng",
                  "[SHUTDOWN IN 5 MINUTES]\nGE=Abschaltung bald\n"
                  "[A*B]\nGE=literal star\n");
  SetCurrentLanguage("GE");
  EXPECT_EQ(TranslateText("Shutdown in * minutes", TRANSLATE_SERVER), "Abschaltung bald");
  EXPECT_EQ(TranslateText("Shutdown in ? minutes", TRANSLATE_SERVER), "Abschaltung bald");
  EXPECT_EQ(TranslateText("Shutdown in ?? minutes", TRANSLATE_SERVER), "Shutdown in ?? minutes");
  EXPECT_EQ(TranslateText("*", TRANSLATE_SERVER), "Abschaltung bald");  // first header wins
  // The star also matches a literal star, and case is ignored, so a*b finds [A*B].
  EXPECT_EQ(TranslateText("a*b", TRANSLATE_SERVER), "literal star");
}

TEST_F(TranslateTextTest, FallsBackToTheDriverFileOnlyForAMissingSection) {
  WriteServerFile("server.lng", "[STARTED]\nGE=Gestartet\n[STOPPED]\nFR=Arrete\n");
  WriteDriverFile("[STOPPED]\nGE=Driver says stopped\n[ON BATTERY]\nGE=Batteriebetrieb\n");
  SetCurrentLanguage("GE");
  EXPECT_EQ(TranslateText("Started", TRANSLATE_SERVER), "Gestartet");
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_SERVER), "Batteriebetrieb");  // fallback
  EXPECT_EQ(TranslateText("Stopped", TRANSLATE_SERVER), "Stopped");  // section lacks GE
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_DRIVER), "Batteriebetrieb");
  EXPECT_EQ(TranslateText("Started", TRANSLATE_DRIVER), "Started");  // kind 1: driver file only
}

TEST_F(TranslateTextTest, MissingFilesGiveTheTextOrTheDriverTranslation) {
  SetCurrentLanguage("GE");
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_SERVER), "On Battery");  // no file at all
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_DRIVER), "On Battery");
  WriteDriverFile(kBatteryFile);
  // No server.lng: the driver file is searched instead.
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_SERVER), "Batteriebetrieb");
  // The shutdown kind falls back to the driver file in the same way when its own file is missing.
  EXPECT_EQ(TranslateText("On Battery", TRANSLATE_SHUTDOWN), "Batteriebetrieb");
}

TEST_F(TranslateTextTest, EachKindReadsItsOwnFile) {
  struct Case {
    int kind;
    const char* file;
  } cases[] = {
      {TRANSLATE_CLIENT, "client.lng"}, {TRANSLATE_MANAGER, "manager.lng"},
      {TRANSLATE_SERVER, "server.lng"}, {TRANSLATE_SHUTDOWN, "shutdown.lng"},
      {5, "client.lng"},                {-1, "client.lng"},
  };
  for (const Case& c : cases) {
    WriteServerFile(c.file, std::string("[WHICH]\nSP=") + c.file + "\n");
  }
  WriteDriverFile("[WHICH]\nSP=driver.lng\n");
  SetCurrentLanguage("SP");
  for (const Case& c : cases) {
    // Kinds outside the known ones, such as 5 and -1, map to client.lng, both in the file name and
    // in the file actually read.
    EXPECT_EQ(LanguageFileOfKind(c.kind), c.file);
    EXPECT_EQ(TranslateText("Which", c.kind), c.file) << "kind " << c.kind;
  }
  EXPECT_EQ(TranslateText("Which", TRANSLATE_DRIVER), "driver.lng");
}

TEST_F(TranslateTextTest, ReadsTheFilesAfreshAtEveryCall) {
  SetCurrentLanguage("FR");
  WriteServerFile("server.lng", "[STARTED]\nFR=Demarre\n");
  EXPECT_EQ(TranslateText("Started", TRANSLATE_SERVER), "Demarre");
  WriteServerFile("server.lng", "[STARTED]\nFR=Lance\n");
  // Nothing is cached: the rewrite between the two calls shows in the second answer.
  EXPECT_EQ(TranslateText("Started", TRANSLATE_SERVER), "Lance");
}

TEST(LanguageSectionHeader, MatchesTheWholeLine) {
  EXPECT_TRUE(IsLanguageSectionHeader("[On Battery]", "ON BATTERY"));
  // A blank before or after the brackets makes the line no header, and a line without brackets
  // never matches.
  EXPECT_FALSE(IsLanguageSectionHeader("[ON BATTERY] ", "On Battery"));
  EXPECT_FALSE(IsLanguageSectionHeader(" [ON BATTERY]", "On Battery"));
  EXPECT_FALSE(IsLanguageSectionHeader("ON BATTERY", "On Battery"));
  EXPECT_TRUE(IsLanguageSectionHeader("[]", ""));
  EXPECT_TRUE(IsLanguageSectionHeader("[ABC]", "*"));
  EXPECT_TRUE(IsLanguageSectionHeader("[]", "*"));
  // '?' needs exactly one character, so it cannot match the empty gap between A and B.
  EXPECT_FALSE(IsLanguageSectionHeader("[AB]", "A?B"));
  // Many stars against a long line that does not match must still answer (no exponential search).
  EXPECT_FALSE(IsLanguageSectionHeader("[" + std::string(5000, 'A') + "]",
                                       std::string(200, '*') + "B"));
}

// A program that sets its folder finds its language files there and the driver language file
// beside it, whatever the current directory is.
TEST_F(TranslateTextTest, ReadsTheFilesOfTheFolderTheProgramSet) {
  WriteServerFile("server.lng", kBatteryFile);
  WriteDriverFile("[UTILITY FAIL]\nGE=Netzausfall\n");
  gw::test::TempDir elsewhere;
  elsewhere.Write("server.lng", "[ON BATTERY]\nGE=falsch\n");
  // The current directory now holds a server.lng with a different translation, so the first row
  // shows that an unset folder reads from the current directory.
  gw::test::ScopedWorkingDirectory away(elsewhere.Path());
  SetCurrentLanguage("GE");
  const struct {
    const char* folder;
    const char* text;
    int kind;
    const char* expected;
  } cases[] = {
      {"", "On Battery", TRANSLATE_SERVER, "falsch"},  // unset: the current directory
      {"SERVER", "On Battery", TRANSLATE_SERVER, "Batteriebetrieb"},
      {"SERVER", "Utility Fail", TRANSLATE_DRIVER, "Netzausfall"},  // "../Drivers" from the folder
      {"SERVER", "Utility Fail", TRANSLATE_CLIENT, "Netzausfall"},  // no client.lng: driver file
  };
  for (const auto& c : cases) {
    // The folder field is only a flag: a non-empty one sets the real <root>/Server, and that
    // setting carries into the next row until TearDown clears it.
    SetTranslationFolder(*c.folder ? m_root.File("Server") : std::string());
    EXPECT_EQ(TranslateText(c.text, c.kind), c.expected) << c.folder << " / " << c.text;
  }
}

}  // namespace
