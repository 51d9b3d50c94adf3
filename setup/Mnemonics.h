// One mnemonic each in the main dialog: the menu bar's titles and the push buttons share the
// Alt keys of one window, so a key that named both would press a button where the user meant to
// open a menu (Alt+O: "~OK" instead of "Options", which would save and end the program). The
// menu titles come first: a title without a "~" takes its first letter, and a button whose
// marked letter a title holds loses its mark (Enter and Escape still press OK and Cancel).
// Letters compare without letter case; texts are UTF-8, and a "~" marks the character after it.
// Pure functions; no Qt.
#pragma once

#include <string>
#include <vector>

namespace gw::setup {

struct MnemonicTexts {
  std::vector<std::string> menuTitles;
  std::vector<std::string> buttons;
};

// The texts to show, in the order given.
MnemonicTexts OneMnemonicEach(const std::vector<std::string>& menuTitles, const std::vector<std::string>& buttons);

// The marked character of `text` as a key (ASCII letters in lower case), "" without a mark.
std::string MnemonicKey(const std::string& text);

}  // namespace gw::setup
