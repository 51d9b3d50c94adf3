/*
 * Maps a colour index to a QColor in two steps. The first switch answers the sixteen fixed colours
 * and the three negative fixed indexes with constant RGB values, without reading any palette. Only
 * the other indexes read the application palette, so system colours follow the current theme.
 */
#include "platform/gui/Colours.h"

#include <QGuiApplication>
#include <QPalette>

namespace gw {
namespace {

// A QCoreApplication that is not a QGuiApplication has no GUI palette, so the cast fails and Qt's
// default palette is used instead.
QPalette CurrentPalette() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
}

}  // namespace

QColor ColourFromIndex(long index) {
  switch (index) {
    case CLR_WHITE: return QColor(255, 255, 255);
    case CLR_BLACK: return QColor(0, 0, 0);
    case CLR_BACKGROUND: return QColor(255, 255, 255);
    case CLR_BLUE: return QColor(0, 0, 255);
    case CLR_RED: return QColor(255, 0, 0);
    case CLR_PINK: return QColor(255, 0, 255);
    case CLR_GREEN: return QColor(0, 255, 0);
    case CLR_CYAN: return QColor(0, 255, 255);
    case CLR_YELLOW: return QColor(255, 255, 0);
    case CLR_NEUTRAL: return QColor(0, 0, 0);
    case CLR_DARKGRAY: return QColor(128, 128, 128);
    case CLR_DARKBLUE: return QColor(0, 0, 128);
    case CLR_DARKRED: return QColor(128, 0, 0);
    case CLR_DARKPINK: return QColor(128, 0, 128);
    case CLR_DARKGREEN: return QColor(0, 128, 0);
    case CLR_DARKCYAN: return QColor(0, 128, 128);
    case CLR_BROWN: return QColor(128, 128, 0);
    case CLR_PALEGRAY: return QColor(204, 204, 204);
    default: break;
  }
  // CLR_DEFAULT shares the window-text case below, so it changes with the theme, unlike CLR_BLACK.
  const QPalette palette = CurrentPalette();
  switch (index) {
    case CLR_DEFAULT:
    case SYSCLR_WINDOWTEXT: return palette.color(QPalette::Text);
    case SYSCLR_ENTRYFIELD:
    case SYSCLR_WINDOW: return palette.color(QPalette::Base);
    case SYSCLR_DIALOGBACKGROUND: return palette.color(QPalette::Window);
    case SYSCLR_HILITEFOREGROUND: return palette.color(QPalette::HighlightedText);
    case SYSCLR_HILITEBACKGROUND: return palette.color(QPalette::Highlight);
    case SYSCLR_WINDOWSTATICTEXT: return palette.color(QPalette::WindowText);
    case SYSCLR_MENU: return palette.color(QPalette::Window);
    case SYSCLR_MENUTEXT: return palette.color(QPalette::WindowText);
    default: return QColor(0, 0, 0);
  }
}

}  // namespace gw
