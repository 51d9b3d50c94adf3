// Window geometry in window coordinates: origin bottom-left, y upward, relative to the parent
// (to the screen for top-level windows); the turn to Qt's top-left origin happens here and in
// PresentationSpace only. GUI thread only; a stale handle is refused (Window.h).
#pragma once

#include "platform/gui/Geometry.h"

class QWidget;

namespace gw {

Rect QueryWindowRect(const QWidget* window);  // {0, 0, cx, cy}
WindowPos QueryWindowPos(const QWidget* window);
enum : unsigned {
  SWP_SIZE = 0x0001,
  SWP_MOVE = 0x0002,
  SWP_ZORDER = 0x0004,   // with `top` below: raise to the top or lower to the bottom
  SWP_SHOW = 0x0008,
  SWP_HIDE = 0x0010,
  SWP_ACTIVATE = 0x0080,
  SWP_MINIMIZE = 0x0400,
  SWP_MAXIMIZE = 0x0800,
  SWP_RESTORE = 0x1000,
};
bool SetWindowPos(QWidget* window, const WindowPos& pos, unsigned flags, bool top = true);
// Brings the top-level `window` to the front and activates it; when a window it owns (directly
// or through another) is shown, the one deepest in that chain, the dialog it waits on, comes
// forward instead; a hidden window stays hidden. False when `window` does not exist.
bool BringForward(QWidget* window);
// A point of `from` in the coordinates of `to`; null stands for the screen.
Point MapPoint(const QWidget* from, const QWidget* to, Point p);
// The topmost visible direct child of `parent` under the point (parent coordinates), or null.
QWidget* ChildFromPoint(const QWidget* parent, Point p);
// Schedules a repaint of the rectangle (the whole window when null).
bool InvalidateRect(QWidget* window, const Rect* rect = nullptr, bool includeChildren = false);
// The primary screen's size in pixels (0 without a screen).
int ScreenWidth();
int ScreenHeight();

}  // namespace gw
