/*
 * Gives menu titles and buttons Alt-key mnemonics that never clash. OneMnemonicEach handles titles
 * first, then buttons, and records each kept key in `taken`. A later text whose marked key is
 * already taken loses its "~". MnemonicKey and WithoutMark act only on the first "~".
 */
#include "setup/Mnemonics.h"

#include <algorithm>

namespace gw::setup {
namespace {

// The length of the UTF-8 character that starts at `text[at]` (1 for a stray byte).
std::size_t CharacterLength(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The length comes from the lead byte: 0xE2 gives 3, while ASCII and continuation bytes give 1.
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // The length is clipped so that a character cut short at the end never reads past the text.
  return std::min(length, text.size() - at);
}

std::string KeyAt(const std::string& text, std::size_t at) {
  std::string key = text.substr(at, CharacterLength(text, at));
  // Only ASCII letters are lowered, so "É" and "é" stay distinct keys.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') key[0] = static_cast<char>(key[0] - 'A' + 'a');
  return key;
}

std::string WithoutMark(const std::string& text) {
  std::string out = text;
  const std::size_t tilde = out.find('~');
  // A trailing "~" marks nothing and is kept.
  if (tilde != std::string::npos && tilde + 1 < out.size()) out.erase(tilde, 1);
  return out;
}

}  // namespace

std::string MnemonicKey(const std::string& text) {
  const std::size_t tilde = text.find('~');
  // A "~" at the end gives no key.
  if (tilde == std::string::npos || tilde + 1 >= text.size()) return {};
  return KeyAt(text, tilde + 1);
}

MnemonicTexts OneMnemonicEach(const std::vector<std::string>& menuTitles, const std::vector<std::string>& buttons) {
  MnemonicTexts out;
  std::vector<std::string> taken;
  for (const std::string& title : menuTitles) {
    std::string shown = title;
    // An empty title, or one starting with a blank, gets no mark.
    if (MnemonicKey(shown).empty() && !shown.empty() && shown.front() != ' ') shown.insert(0, 1, '~');
    const std::string key = MnemonicKey(shown);
    if (!key.empty() && std::find(taken.begin(), taken.end(), key) != taken.end()) {
      shown = WithoutMark(shown);  // two titles with one letter: the first keeps it
    } else if (!key.empty()) {
      taken.push_back(key);
    }
    out.menuTitles.push_back(shown);
  }
  for (const std::string& button : buttons) {
    const std::string key = MnemonicKey(button);
    // Buttons never gain a mark; they can only lose one.
    const bool clashes = !key.empty() && std::find(taken.begin(), taken.end(), key) != taken.end();
    out.buttons.push_back(clashes ? WithoutMark(button) : button);
    if (!key.empty() && !clashes) taken.push_back(key);
  }
  return out;
}

}  // namespace gw::setup
