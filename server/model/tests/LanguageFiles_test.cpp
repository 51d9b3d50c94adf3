// The language files shipped in resources/: every section carries each language once, and
// every English text comes back translated through TranslateText from the installed layout.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "platform/TextFile.h"
#include "common/TranslateText.h"

namespace {

struct Section {
  std::string header;  // without brackets
  std::map<std::string, std::vector<std::string>> translations;  // code -> lines
};

std::vector<Section> Parse(const std::vector<std::string>& lines) {
  std::vector<Section> sections;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == '[') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
      EXPECT_EQ(line.back(), ']') << line;
      continue;
    }
    const auto equals = line.find('=');
    if (sections.empty() || equals == std::string::npos) {
      ADD_FAILURE() << "stray line: " << line;
      continue;
    }
    sections.back().translations[line.substr(0, equals)].push_back(line.substr(equals + 1));
  }
  return sections;
}

void CheckShippedFile(const std::string& relative, int kind) {
  SCOPED_TRACE(relative);
  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadTextLines(std::string(GW_RESOURCES_DIR) + "/" + relative, lines));
  const std::vector<Section> sections = Parse(lines);
  ASSERT_FALSE(sections.empty());

  gw::test::TempDir root;
  root.Write("Server/.keep", "");
  std::string content;
  ASSERT_TRUE(gw::ReadTextFile(std::string(GW_RESOURCES_DIR) + "/" + relative, content));
  root.Write(kind == TRANSLATE_DRIVER ? "Drivers/driver.lng" : "Server/server.lng", content);
  gw::test::ScopedWorkingDirectory cwd(root.File("Server"));

  for (const Section& section : sections) {
    SCOPED_TRACE(section.header);
    EXPECT_EQ(section.header.find_first_of("*?abcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << "headers are upper case and hold no wildcard";
    EXPECT_EQ(section.translations.size(), 3u);
    for (const char* code : {"FR", "GE", "SP"}) {
      const auto found = section.translations.find(code);
      ASSERT_NE(found, section.translations.end()) << code;
      ASSERT_EQ(found->second.size(), 1u) << code;
      EXPECT_FALSE(found->second.front().empty()) << code;
      // An earlier section must not take the text: the routine finds this very line.
      SetCurrentLanguage(code);
      EXPECT_EQ(TranslateText(section.header, kind), found->second.front()) << code;
    }
  }
  SetCurrentLanguage("EN");
}

TEST(ShippedLanguageFiles, ServerFileCarriesEveryLanguage) {
  CheckShippedFile("server/server.lng", TRANSLATE_SERVER);
}

TEST(ShippedLanguageFiles, DriverFileCarriesEveryLanguage) {
  CheckShippedFile("Drivers/driver.lng", TRANSLATE_DRIVER);
}

TEST(ShippedLanguageFiles, ServerMessagesTranslate) {
  gw::test::TempDir root;
  std::string server, driver;
  ASSERT_TRUE(gw::ReadTextFile(std::string(GW_RESOURCES_DIR) + "/server/server.lng", server));
  ASSERT_TRUE(gw::ReadTextFile(std::string(GW_RESOURCES_DIR) + "/Drivers/driver.lng", driver));
  root.Write("Server/server.lng", server);
  root.Write("Drivers/driver.lng", driver);
  gw::test::ScopedWorkingDirectory cwd(root.File("Server"));
  SetCurrentLanguage("GE");
  EXPECT_EQ(TranslateText("Gridwarden started", TRANSLATE_SERVER), "Gridwarden gestartet");
  EXPECT_EQ(TranslateText("executed (scheduled)", TRANSLATE_SERVER), "ausgeführt (geplant)");
  EXPECT_EQ(TranslateText("executed", TRANSLATE_SERVER), "ausgeführt");
  EXPECT_EQ(TranslateText("refused by the UPS", TRANSLATE_SERVER), "von der USV abgelehnt");
  // A driver text asked for with the server's kind falls back to the driver file.
  EXPECT_EQ(TranslateText("No response from UPS", TRANSLATE_SERVER), "Keine Antwort von der USV");
  SetCurrentLanguage("EN");
  EXPECT_EQ(TranslateText("Gridwarden started", TRANSLATE_SERVER), "Gridwarden started");
}

}  // namespace
