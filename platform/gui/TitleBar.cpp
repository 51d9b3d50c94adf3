/*
 * Measures a caption in a bold copy of the window font, plus four squares twice its height.
 */
#include "platform/gui/TitleBar.h"

#include <QFontMetrics>

namespace gw {

int TitleBarRoom(const QFont& windowFont, const QString& caption) {
  QFont bold = windowFont;
  bold.setBold(true);
  const QFontMetrics title(bold);
  return title.horizontalAdvance(caption) + 4 * 2 * title.height();
}

}  // namespace gw
