// The buttons of the client's message boxes in the client's language: the texts the language
// file holds for them, so that a box asks "~Oui"/"~Non" where the dialogs around it speak
// French. Any thread (the translation is).
#pragma once

#include <string>

namespace gw {

// The translated text of button MBID_* ("~" before its mnemonic); "" for a button the language
// file has no text for, which keeps the standard one.
std::string ClientMessageBoxButtonText(int buttonId);

}  // namespace gw
