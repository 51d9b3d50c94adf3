/*
 * Tests how OneMnemonicEach assigns '~' access-key marks across menu titles and dialog buttons so
 * that no key is claimed twice. In the expected results, an unmarked title gets a mark on its
 * first character, and an existing title mark stands as it is. A button whose marked character a
 * title already uses loses its mark, and when titles or buttons clash with each other, the first
 * one keeps the key. MnemonicKey, which gives the character after the mark, is used both to check
 * that no key is shared and in a test of its own.
 */
#include "setup/Mnemonics.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace gw::setup {
namespace {

// Take the French case: Options and Aide claim o and a. ~OK and ~Annuler then clash with those
// keys and lose their marks. In the German case, ~Abbrechen keeps its mark because the titles
// claim only o and h.
TEST(OneMnemonicEach, TheMenuTitlesKeepTheirKeysAndAButtonThatNamesOneLosesItsMark) {
  const struct {
    const char* what;
    std::vector<std::string> titles, buttons;
    std::vector<std::string> shownTitles, shownButtons;
  } cases[] = {
      {"English: Alt+O opens Options, OK keeps Enter", {"Options", "Help"}, {"~OK", "~Cancel"},
       {"~Options", "~Help"}, {"OK", "~Cancel"}},
      {"French: Aide takes A from Annuler", {"Options", "Aide"}, {"~OK", "~Annuler"}, {"~Options", "~Aide"},
       {"OK", "Annuler"}},
      {"German", {"Optionen", "Hilfe"}, {"~OK", "~Abbrechen"}, {"~Optionen", "~Hilfe"}, {"OK", "~Abbrechen"}},
      {"Spanish", {"Opciones", "Ayuda"}, {"~Aceptar", "~Cancelar"}, {"~Opciones", "~Ayuda"},
       {"Aceptar", "~Cancelar"}},
      {"a title's own mark stands", {"O~ptions", "Help"}, {"~OK", "~Cancel"}, {"O~ptions", "~Help"},
       {"~OK", "~Cancel"}},
      {"letter case does not matter", {"options"}, {"~OK"}, {"~options"}, {"OK"}},
      {"two titles on one letter: the first keeps it", {"Hilfe", "Hinweise"}, {"~Cancel"}, {"~Hilfe", "Hinweise"},
       {"~Cancel"}},
      {"two buttons on one letter: the first keeps it", {"Help"}, {"~Close", "~Cancel"}, {"~Help"},
       {"~Close", "Cancel"}},
      {"a letter beyond ASCII", {"Ämter"}, {"~Ämter", "~Abbrechen"}, {"~Ämter"}, {"Ämter", "~Abbrechen"}},
      {"an empty title and an unmarked button stay", {""}, {"OK"}, {""}, {"OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MnemonicTexts shown = OneMnemonicEach(c.titles, c.buttons);
    EXPECT_EQ(shown.menuTitles, c.shownTitles);
    EXPECT_EQ(shown.buttons, c.shownButtons);
    // Whatever the texts, no key is left to two of them.
    std::set<std::string> keys;
    std::size_t marked = 0;
    for (const auto* texts : {&shown.menuTitles, &shown.buttons}) {
      for (const std::string& text : *texts) {
        if (MnemonicKey(text).empty()) continue;
        keys.insert(MnemonicKey(text));
        ++marked;
      }
    }
    EXPECT_EQ(keys.size(), marked);
  }
}

// A '~' with nothing after it gives an empty key, as does a text without a mark. In the cases
// shown, "~Ämter" gives "Ä" itself while the ASCII letters come back in lower case.
TEST(MnemonicKey, IsTheCharacterAfterTheMarkInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"~OK", "o"}, {"E~xit", "x"}, {"Réglages du ~modem...", "m"}, {"~Ämter", "Ä"}, {"OK", ""}, {"OK~", ""},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(MnemonicKey(text), key) << text;
}

}  // namespace
}  // namespace gw::setup
