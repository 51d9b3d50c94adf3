// Points and rectangles in window coordinates: origin at the bottom-left corner of a window,
// x to the right, y upward. A Rect's right and top edges lie outside it (a window of 100 x 50
// is the Rect {0, 0, 100, 50}). Plain values; any thread.
#pragma once

namespace gw {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int xLeft = 0;
  int yBottom = 0;
  int xRight = 0;
  int yTop = 0;
  int Width() const { return xRight - xLeft; }
  int Height() const { return yTop - yBottom; }
  bool IsEmpty() const { return xRight <= xLeft || yTop <= yBottom; }
  // Left and bottom edges inside, right and top edges outside.
  bool Contains(Point p) const { return p.x >= xLeft && p.x < xRight && p.y >= yBottom && p.y < yTop; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Position and size of a window inside its parent (the screen for a top-level window).
struct WindowPos {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  friend bool operator==(const WindowPos&, const WindowPos&) = default;
};

}  // namespace gw
