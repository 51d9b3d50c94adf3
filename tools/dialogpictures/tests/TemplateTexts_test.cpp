// Every text a translated program's templates show (dialog titles, control texts, menu items and
// the string table) has a line for each shipped language in the program's language file (or in
// the driver language file, where a text the program's file lacks is looked up): a window never
// shows an English text in a translated program because its section was forgotten.
#include "../DialogWalk.h"

#include "common/TranslateText.h"
#include "platform/TextFile.h"
#include "platform/gui/ResourceScript.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gw::dialogwalk {
namespace {

// Texts a template holds that the program never shows as they stand: a placeholder the program
// replaces before the window opens, a company's name.
const std::set<std::string> kShownAsTheyStand = {
    "December 12, 1997 18:00 - December 14, 1997 22:00",  // the graph's range, set from the data
    "(C) Copyright Velmora 1998.",
};

bool HasLetter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Whether `lines` (a language file) give `text` a line for `code`.
bool Translates(const std::vector<std::string>& lines, const std::string& text, const std::string& code) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsLanguageSectionHeader(lines[i], text)) continue;
    for (std::size_t j = i + 1; j < lines.size() && (lines[j].empty() || lines[j].front() != '['); ++j) {
      if (lines[j].rfind(code + "=", 0) == 0) return true;
    }
  }
  return false;
}

void CollectMenuTexts(const std::vector<MenuItemTemplate>& items, std::vector<std::string>& texts) {
  for (const MenuItemTemplate& item : items) {
    texts.push_back(item.text);
    CollectMenuTexts(item.items, texts);
  }
}

// The texts of a program's templates that a user reads.
std::vector<std::string> ShownTexts(const ResourceScript& script) {
  std::vector<std::string> texts;
  for (const auto& [id, dialog] : script.dialogs) {
    texts.push_back(dialog.title);
    for (const ControlTemplate& control : dialog.controls) {
      if (control.custom || control.cls == "bitmap" || control.cls == "icon") continue;
      texts.push_back(control.text);
    }
  }
  for (const auto& [id, menu] : script.menus) CollectMenuTexts(menu.items, texts);
  for (const auto& [id, text] : script.strings) texts.push_back(text);
  std::vector<std::string> shown;
  for (const std::string& text : texts) {
    if (HasLetter(text) && !kShownAsTheyStand.count(text)) shown.push_back(text);
  }
  return shown;
}

TEST(TemplateTexts, EveryShownTextOfATranslatedProgramHasEachLanguage) {
  int checked = 0;
  for (const Program& program : Programs()) {
    if (program.translationKind < 0) continue;
    std::string error;
    const auto set = LoadTemplates(GW_RESOURCES_DIR, program, error);
    ASSERT_NE(set, nullptr) << error;
    std::vector<std::string> own, driver;
    const std::string folder = std::string(GW_RESOURCES_DIR) + "/" + program.languageFolder + "/";
    ASSERT_TRUE(ReadTextLines(folder + LanguageFileOfKind(program.translationKind), own)) << folder;
    ASSERT_TRUE(ReadTextLines(folder + LanguageFileOfKind(TRANSLATE_DRIVER), driver)) << folder;
    for (const std::string& text : ShownTexts(set->Script())) {
      ++checked;
      const bool inOwn = std::any_of(own.begin(), own.end(),
                                     [&](const std::string& line) { return IsLanguageSectionHeader(line, text); });
      for (const std::string& code : ShippedLanguages()) {
        EXPECT_TRUE(Translates(inOwn ? own : driver, text, code))
            << program.name << ": \"" << text << "\" has no " << code << " translation";
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// The check itself: a section without a language's line, or no section, is no translation.
TEST(TemplateTexts, ASectionServesOnlyTheLanguagesItHasLinesFor) {
  const std::vector<std::string> lines = {"[~LOGS]", "FR=~Journaux", "GE=~Protokolle", "[CANCEL]", "SP=Cancelar"};
  EXPECT_TRUE(Translates(lines, "~Logs", "FR"));
  EXPECT_TRUE(Translates(lines, "~Logs", "GE"));
  EXPECT_FALSE(Translates(lines, "~Logs", "SP"));
  EXPECT_TRUE(Translates(lines, "Cancel", "SP"));
  EXPECT_FALSE(Translates(lines, "Cancel", "FR"));
  EXPECT_FALSE(Translates(lines, "Processing...", "FR"));
}

}  // namespace
}  // namespace gw::dialogwalk
