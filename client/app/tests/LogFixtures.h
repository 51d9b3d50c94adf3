// What the log parsers' tests share: the fixture logs of tests/logs (the server's own line
// format, CR LF), the golden files beside them, and a translation folder with French texts.
#pragma once

#include "TestSupport.h"
#include "client/app/LogTable.h"
#include "common/TranslateText.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace gw::test {

// A fixture log, by its path below tests/logs ("Data/19980301.DAT").
inline std::string FixtureLog(const std::string& relative) { return std::string(GW_LOGS_DIR) + "/" + relative; }

// The rows of a table, one line each, as LogTable::RowText gives them.
inline std::string TableText(const LogTable& table) {
  std::string text;
  for (std::size_t row = 0; row < table.RowCount(); ++row) text += table.RowText(row) + "\n";
  return text;
}

// Compares `actual` with the golden file tests/logs/golden/<name>; with GW_UPDATE_GOLDEN=1 in
// the environment it writes the file instead (to be read and checked by hand before it is kept).
inline void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(GW_LOGS_DIR) + "/golden/" + name;
  if (const char* update = std::getenv("GW_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::string expected;
  ASSERT_TRUE(ReadTextFile(path, expected)) << "no golden file " << path;
  EXPECT_EQ(actual, expected) << "golden file " << name;
}

// A translation folder for one test: client.lng and ../Drivers/driver.lng with French texts,
// the language set to "FR"; English again afterwards.
class FrenchTexts {
 public:
  FrenchTexts(const std::string& clientTexts, const std::string& driverTexts) {
    m_dir.Write("Client/client.lng", clientTexts);
    m_dir.Write("Drivers/driver.lng", driverTexts);
    m_previousFolder = TranslationFolder();
    SetTranslationFolder(m_dir.File("Client"));
    SetCurrentLanguage("FR");
  }
  ~FrenchTexts() {
    SetCurrentLanguage("EN");
    SetTranslationFolder(m_previousFolder);
  }
  FrenchTexts(const FrenchTexts&) = delete;
  FrenchTexts& operator=(const FrenchTexts&) = delete;

 private:
  TempDir m_dir;
  std::string m_previousFolder;
};

}  // namespace gw::test
