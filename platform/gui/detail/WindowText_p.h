// Inside the window layer: texts between the layer (UTF-8, "~" marks a mnemonic) and Qt. Not for
// use outside platform/gui. GUI thread only.
#pragma once

#include "platform/gui/ResourceScript.h"

#include <QString>

#include <string>
#include <string_view>

namespace gw::detail {

// "~" mnemonics to Qt's "&" (and a literal "&" doubled), and back.
QString ToQtMnemonic(std::string_view text);
std::string FromQtMnemonic(const QString& text);
QString ToQt(std::string_view text);
// The text a static control shows: with the style "mnemonic" its "~" is dropped.
QString StaticText(const std::string& text, const StyleSet& style);

}  // namespace gw::detail
