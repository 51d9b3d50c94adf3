// Every menu of every program, in English and in each shipped translation: no two items of one
// menu (the bar, or one pull-down) share a mnemonic, so Alt with a letter never picks the first
// of two. A table over all the programs' menu templates, so that the next translation that gives
// a letter twice is caught wherever it is.
#include "../DialogWalk.h"

#include "common/TranslateText.h"
#include "platform/gui/ResourceScript.h"
#include "tests/support/QtTestApp.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gw::dialogwalk {
namespace {

// The marked character of a menu text, lower-cased (a UTF-8 letter whole); "" without a mark.
std::string MarkedKey(const std::string& text) {
  const std::size_t at = text.find('~');
  if (at == std::string::npos || at + 1 >= text.size()) return {};
  return QString::fromStdString(text.substr(at + 1)).left(1).toLower().toStdString();
}

// The faults of one menu level and, depth first, of its submenus.
void CheckLevel(const std::vector<MenuItemTemplate>& items, const std::string& where, const Program& program,
                std::vector<std::string>& faults) {
  std::map<std::string, std::string> seen;
  for (const MenuItemTemplate& item : items) {
    if (item.kind == MenuItemTemplate::Kind::Separator) continue;
    const std::string text = program.translationKind < 0 ? item.text : TranslateText(item.text, program.translationKind);
    if (const std::string key = MarkedKey(text); !key.empty()) {
      const auto [at, added] = seen.emplace(key, text);
      if (!added) faults.push_back(where + ": \"" + at->second + "\" and \"" + text + "\" share Alt+" + key);
    }
    if (item.kind == MenuItemTemplate::Kind::Submenu) {
      CheckLevel(item.items, where + " > \"" + text + "\"", program, faults);
    }
  }
}

class MenuMnemonics : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { test::EnsureQtApplication(); }
  void TearDown() override { SetCurrentLanguage("EN"); }
};

TEST_P(MenuMnemonics, NoMenuOfAnyProgramGivesOneLetterToTwoItems) {
  const std::string language = GetParam();
  int menus = 0;
  for (const Program& program : Programs()) {
    if (language != "EN" && program.translationKind < 0) continue;
    std::string error;
    const auto set = LoadTemplates(GW_RESOURCES_DIR, program, error);
    ASSERT_NE(set, nullptr) << error;
    UseLanguage(GW_RESOURCES_DIR, program, language);
    for (const auto& [id, menu] : set->Script().menus) {
      ++menus;
      std::vector<std::string> faults;
      CheckLevel(menu.items, program.name + " menu " + std::to_string(id) + " (" + language + ")", program, faults);
      for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
  }
  EXPECT_GT(menus, 0);
}

// The check itself: a menu that gives a letter twice is named, one that does not is passed.
TEST(MenuMnemonicsCheck, NamesTwoItemsThatShareALetterInAnyCase) {
  const Program english{"test", -1, ""};
  const auto item = [](const char* text) { return MenuItemTemplate{MenuItemTemplate::Kind::Item, 1, text, {}, {}}; };
  MenuItemTemplate help{MenuItemTemplate::Kind::Submenu, 2, "Help", {}, {item("~Ayuda general"), item("~Acerca de...")}};
  std::vector<std::string> faults;
  CheckLevel({item("~Benutzerverwaltung..."), item("~Modem"), item("Einrichtung ~beenden"), help}, "bar", english,
             faults);
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "bar: \"~Benutzerverwaltung...\" and \"Einrichtung ~beenden\" share Alt+b",
                        "bar > \"Help\": \"~Ayuda general\" and \"~Acerca de...\" share Alt+a"}));
  faults.clear();
  CheckLevel({item("~Ayuda general"), item("A~cerca de..."), item("No mark")}, "fine", english, faults);
  EXPECT_TRUE(faults.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuMnemonics, ::testing::Values("EN", "FR", "GE", "SP"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace gw::dialogwalk
