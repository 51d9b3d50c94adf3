// Colour indexes as the drawing code names them: the sixteen fixed colours (CLR_*) and the
// system colours (SYSCLR_*, taken from the application's palette so they follow the desktop
// theme). RGB values need no table: QColor(r, g, b). Any thread (the palette is read-only).
#pragma once

#include <QColor>

namespace gw {

enum : long {
  CLR_DEFAULT = -3,  // the window text colour
  CLR_WHITE = -2,
  CLR_BLACK = -1,
  CLR_BACKGROUND = 0,
  CLR_BLUE = 1,
  CLR_RED = 2,
  CLR_PINK = 3,
  CLR_GREEN = 4,
  CLR_CYAN = 5,
  CLR_YELLOW = 6,
  CLR_NEUTRAL = 7,
  CLR_DARKGRAY = 8,
  CLR_DARKBLUE = 9,
  CLR_DARKRED = 10,
  CLR_DARKPINK = 11,
  CLR_DARKGREEN = 12,
  CLR_DARKCYAN = 13,
  CLR_BROWN = 14,
  CLR_PALEGRAY = 15,

  SYSCLR_ENTRYFIELD = -47,
  SYSCLR_DIALOGBACKGROUND = -34,
  SYSCLR_HILITEFOREGROUND = -33,
  SYSCLR_HILITEBACKGROUND = -32,
  SYSCLR_WINDOWSTATICTEXT = -26,
  SYSCLR_MENU = -21,
  SYSCLR_WINDOW = -20,
  SYSCLR_MENUTEXT = -18,
  SYSCLR_WINDOWTEXT = -17,
};

// The colour of an index; an unknown index gives black.
QColor ColourFromIndex(long index);

}  // namespace gw
