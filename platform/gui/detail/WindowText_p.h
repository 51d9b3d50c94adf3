// Inside the window layer: texts between the layer (UTF-8, "~" marks a mnemonic) and Qt. Not for
// use outside platform/gui. GUI thread only.
#pragma once

#include "platform/gui/ResourceScript.h"

#include <QPixmap>
#include <QSize>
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
// The picture a control's text names: "#<id>" of the program's bitmaps, or of its icons at
// `size`; a null pixmap for any other text.
QPixmap ImageFromText(std::string_view text, bool icon, QSize size);

}  // namespace gw::detail
