// The room a window frame's title bar takes to show a caption whole: the caption in a bold title
// font made from the window's own, and beside it the frame's icon and its three buttons, each a
// square twice the font's height. Window managers differ; this is the room the common ones need
// at the desktop's usual font, so a window at least this wide shows its caption uncut.
// GUI thread.
#pragma once

#include <QFont>
#include <QString>

namespace gw {

int TitleBarRoom(const QFont& windowFont, const QString& caption);

}  // namespace gw
