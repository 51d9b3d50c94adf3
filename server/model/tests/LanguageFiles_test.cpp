// The language files shipped in resources/: every section carries each language once, and
// every English text comes back translated through TranslateText from the installed layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "platform/TextFile.h"
#include "common/AsciiText.h"
#include "common/TranslateText.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverTables.h"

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

// Unit symbols read the same in every language; any other unit text is a word to translate.
bool IsUnitSymbol(const std::string& units) {
  static const std::set<std::string> kSymbols = {"",  "V",  "mV", "A",  "mA", "W",   "kW", "VA", "kVA", "%",
                                                 "C", "F", "Hz", "s",  "min", "h",  "Ah", "Wh", "kWh"};
  return kSymbols.count(units) != 0;
}

void AddNames(std::set<std::string>& texts, const std::string& commaList) {
  std::size_t begin = 0;
  while (begin <= commaList.size()) {
    const std::size_t comma = std::min(commaList.find(',', begin), commaList.size());
    if (comma > begin) texts.insert(commaList.substr(begin, comma - begin));
    begin = comma + 1;
  }
}

// What a client shows of a driver, read through the server's own loading of the file: the names
// of the variables, events, user controls and their parameters, the value names of enumerated
// variables and parameters, worded units and the words a text variable starts with.
std::set<std::string> TextsOfDriver(const std::string& path) {
  ResetDriverTables();
  std::set<std::string> texts;
  EXPECT_TRUE(LoadDriverTables(path, [&](int index, const std::string& raw) {
    if (DriverTables.Variables[static_cast<std::size_t>(index)].Type == VALUE_TYPE_TEXT && !raw.empty()) {
      texts.insert(raw);
    }
  }));
  for (int i = 0; i < DriverTables.VariableCount; ++i) {
    const CUpsVariable& v = DriverTables.Variables[static_cast<std::size_t>(i)];
    texts.insert(v.Name);
    if (v.Type == VALUE_TYPE_ENUM) {
      AddNames(texts, v.Units);
    } else if (!IsUnitSymbol(v.Units)) {
      texts.insert(v.Units);
    }
  }
  for (int i = 0; i < DriverTables.EventCount; ++i) {
    texts.insert(DriverTables.Events[static_cast<std::size_t>(i)].NameSet);
    texts.insert(DriverTables.Events[static_cast<std::size_t>(i)].NameClear);
  }
  for (int i = 0; i < DriverTables.UserControlCount; ++i) {
    const CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(i)];
    texts.insert(control.Name);
    for (std::size_t p = 0; p < control.DataDesc.size(); ++p) {
      if (!control.DataDesc[p].empty()) texts.insert(control.DataDesc[p]);
      AddNames(texts, control.EnumValues[p]);
    }
  }
  texts.erase("");
  ResetDriverTables();
  return texts;
}

// A French, German or Spanish client shows no English word of a shipped driver: each text the
// drivers send has its section in driver.lng (which carries every language, see above).
TEST(ShippedLanguageFiles, EveryTextOfEveryShippedDriverHasItsSection) {
  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadTextLines(std::string(GW_RESOURCES_DIR) + "/Drivers/driver.lng", lines));
  std::set<std::string> headers;
  for (const std::string& line : lines) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') headers.insert(line.substr(1, line.size() - 2));
  }
  SetCurrentLanguage("EN");  // the tables keep the drivers' own English texts
  int drivers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(GW_RESOURCES_DIR) + "/Drivers")) {
    if (entry.path().extension() != ".drv") continue;
    ++drivers;
    const std::set<std::string> texts = TextsOfDriver(entry.path().string());
    EXPECT_GE(texts.size(), 10u) << entry.path();  // the file was read
    for (std::string text : texts) {
      const std::string english = text;
      std::transform(text.begin(), text.end(), text.begin(), gw::UpperAscii);
      EXPECT_EQ(headers.count(text), 1u) << entry.path().filename() << ": no entry for \"" << english << "\"";
    }
  }
  EXPECT_GE(drivers, 6);
}

}  // namespace
