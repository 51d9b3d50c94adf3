#include "platform/gui/WindowGeometry.h"

#include "platform/gui/detail/Window_p.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace gw {

namespace detail {

void PlaceWidget(QWidget* child, const WindowPos& pos) {
  QWidget* parent = child->parentWidget();
  if (!parent || child->isWindow()) {
    // A window of fixed size (a dialog without a sizing border) takes a new size all the same.
    if (child->minimumSize() == child->maximumSize() && child->size() != QSize(pos.cx, pos.cy)) {
      child->setFixedSize(pos.cx, pos.cy);
    }
    const int top = ScreenHeight() - pos.y - pos.cy;
    if (IsFrameWindow(child)) {
      // A frame window stands where its outer edge is, title bar included. Placed by its
      // inside instead (the window manager's static gravity), a frame at the top of the
      // screen would have its title bar above it, where it cannot be taken to move it.
      child->resize(pos.cx, pos.cy);
      child->move(pos.x, top);
      return;
    }
    child->setGeometry(pos.x, top, pos.cx, pos.cy);
    return;
  }
  const int h = ParentHeight(parent);
  child->setGeometry(pos.x, h - pos.y - pos.cy, pos.cx, pos.cy);
}

bool IsFrameWindow(const QWidget* window) {
  const ControlData* data = ControlData::Of(window);
  return window->isWindow() && data && data->cls == "frame";
}

int ParentHeight(const QWidget* parent) {
  if (Window* w = AsWindow(parent)) w->SyncAnchor();
  return parent->height();
}

}  // namespace detail

Rect QueryWindowRect(const QWidget* window) {
  if (!IsWindow(window)) return {};
  return {0, 0, window->width(), window->height()};
}

WindowPos QueryWindowPos(const QWidget* window) {
  if (!IsWindow(window)) return {};
  if (window->isWindow()) {
    const QRect g = window->geometry();
    const QPoint at = detail::IsFrameWindow(window) ? window->pos() : g.topLeft();  // as PlaceWidget put it
    return {at.x(), ScreenHeight() - at.y() - g.height(), g.width(), g.height()};
  }
  const int h = detail::ParentHeight(window->parentWidget());
  return {window->x(), h - window->y() - window->height(), window->width(), window->height()};
}

bool SetWindowPos(QWidget* window, const WindowPos& pos, unsigned flags, bool top) {
  if (!IsWindow(window)) return false;
  if (flags & SWP_MINIMIZE) window->showMinimized();
  if (flags & SWP_MAXIMIZE) window->showMaximized();
  if (flags & SWP_RESTORE) window->showNormal();
  if (flags & (SWP_MOVE | SWP_SIZE)) {
    WindowPos target = QueryWindowPos(window);
    if (flags & SWP_MOVE) {
      target.x = pos.x;
      target.y = pos.y;
    }
    if (flags & SWP_SIZE) {
      target.cx = std::max(0, pos.cx);
      target.cy = std::max(0, pos.cy);
    }
    detail::PlaceWidget(window, target);
  }
  const bool stacking = QGuiApplication::platformName() != QLatin1String("offscreen") || !window->isWindow();
  if ((flags & SWP_ZORDER) && stacking) {
    if (top) window->raise();
    else window->lower();
  }
  if (flags & SWP_SHOW) window->show();
  if (flags & SWP_HIDE) window->hide();
  if (flags & SWP_ACTIVATE) {
    window->activateWindow();
    if (stacking) window->raise();
  }
  return true;
}

bool BringForward(QWidget* window) {
  if (!IsWindow(window)) return false;
  // How many owners lie between `candidate` and `window`; 0 when it is not owned by it.
  const auto depth = [window](const QWidget* candidate) {
    int steps = 0;
    for (const QWidget* w = candidate; w; w = QueryOwner(w)) {
      if (w == window) return steps;
      if (++steps > 64) break;  // an owner loop
    }
    return 0;
  };
  QWidget* front = window;
  int deepest = 0;
  for (QWidget* candidate : QApplication::topLevelWidgets()) {
    if (!IsWindow(candidate) || !candidate->isVisible()) continue;
    if (const int d = depth(candidate); d > deepest) {
      deepest = d;
      front = candidate;
    }
  }
  // A dialog still starting up (hidden until its modal loop shows it) is left to show itself.
  if (!front->isVisible()) return true;
  return SetWindowPos(front, {}, (front->isMinimized() ? SWP_RESTORE : 0u) | SWP_ZORDER | SWP_ACTIVATE);
}

Point MapPoint(const QWidget* from, const QWidget* to, Point p) {
  // To Qt global coordinates, then into `to`.
  QPoint global;
  if (from) {
    global = from->mapToGlobal(QPoint(p.x, from->height() - 1 - p.y));
  } else {
    global = QPoint(p.x, ScreenHeight() - 1 - p.y);
  }
  if (to) {
    const QPoint local = to->mapFromGlobal(global);
    return {local.x(), to->height() - 1 - local.y()};
  }
  return {global.x(), ScreenHeight() - 1 - global.y()};
}

QWidget* ChildFromPoint(const QWidget* parent, Point p) {
  if (!IsWindow(parent)) return nullptr;
  const QPoint qt(p.x, parent->height() - 1 - p.y);
  const QObjectList& kids = parent->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {  // later children lie on top
    auto* child = qobject_cast<QWidget*>(*it);
    if (child && !child->isWindow() && child->isVisible() && IsWindow(child) && child->geometry().contains(qt)) {
      return child;
    }
  }
  return nullptr;
}

bool InvalidateRect(QWidget* window, const Rect* rect, bool includeChildren) {
  if (!IsWindow(window)) return false;
  if (!rect) {
    window->update();
  } else {
    const QRect r(rect->xLeft, window->height() - rect->yTop, rect->Width(), rect->Height());
    window->update(r);
  }
  if (includeChildren) {
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isWindow()) child->update();
    }
  }
  return true;
}

int ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

}  // namespace gw
