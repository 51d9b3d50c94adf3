/*
 * Turns the Qt events a Window receives into the message layer's messages and passes each one to
 * the window procedure through Dispatch. Window::event unpacks posted MessageEvents, and the
 * paint, timer, mouse, resize, close and key handlers build packed parameters for WM_PAINT,
 * WM_TIMER, the button messages, WM_SIZE, WM_SYSCOMMAND, WM_HELP and WM_COMMAND. Qt's top-left,
 * y-down coordinates are turned into bottom-left, y-up ones, and child controls stay anchored to
 * the bottom edge to match. WM_DESTROY goes out at most once, whichever of MarkDestroyed and the
 * destructor runs first, and a dead window answers 0 to everything.
 */
#include "platform/gui/detail/MessageMapping_p.h"

#include "platform/gui/PresentationSpace.h"
#include "platform/gui/detail/Window_p.h"

#include <QApplication>
#include <QCloseEvent>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace gw::detail {
namespace {

MParam PointParam(const QWidget* w, const QPoint& qt) {
  // Flips y against the height. With a height of 100, Qt's top row y 0 becomes 99 and its y 99
  // becomes 0. The int16 cast keeps a negative x as two's complement, so SShort1FromMp reads it
  // back.
  const int y = w->height() - 1 - qt.y();
  return MpFrom2Short(static_cast<std::uint16_t>(static_cast<std::int16_t>(qt.x())),
                      static_cast<std::uint16_t>(static_cast<std::int16_t>(y)));
}

std::uint16_t KeyFlags(Qt::KeyboardModifiers mods) {
  std::uint16_t flags = 0;
  if (mods & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (mods & Qt::ControlModifier) flags |= KC_CTRL;
  if (mods & Qt::AltModifier) flags |= KC_ALT;
  return flags;
}

// The menu bar is a child widget too, but resizeEvent pins it to the top, so it must not be moved
// with the controls.
bool IsAnchoredChild(const QWidget* w) { return !w->isWindow() && !qobject_cast<const QMenuBar*>(w); }

}  // namespace

QEvent::Type MessageEventType() {
  // Registered once, on the first call. Every later caller gets the same event type.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

Window* AsWindow(const QWidget* widget) { return const_cast<Window*>(dynamic_cast<const Window*>(widget)); }

Window::Window(QWidget* qtParent, Kind k, WindowProc p, Qt::WindowFlags flags)
    : QWidget(qtParent, flags), kind(k), proc(p) {
  new ControlData(this);
  setMouseTracking(true);
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Starts from the initial height, so the first resize moves children by exactly the growth.
  anchorHeight = height();
  RegisterLive(this);
}

Window::~Window() {
  UnregisterLive(this);
  // Skipped when MarkDestroyed already sent WM_DESTROY.
  if (!destroySent) {
    destroySent = true;
    if (proc) proc(this, WM_DESTROY, 0, 0);
  }
  dead = true;
  // Ends the modal loop that waits on this dialog, with dismissed cleared.
  if (modal) {
    modal->dismissed = false;
    if (modal->loop) modal->loop->exit(0);
    modal = nullptr;
  }
  ForgetCapture(this);
}

MResult Window::Dispatch(Msg msg, MParam mp1, MParam mp2) {
  if (dead) return 0;
  EnterDispatch();
  const MResult result = proc ? proc(this, msg, mp1, mp2) : DefWindowProc(this, msg, mp1, mp2);
  LeaveDispatch();
  return result;
}

void Window::MarkDestroyed() {
  if (!destroySent) {
    destroySent = true;
    if (proc) {
      EnterDispatch();
      proc(this, WM_DESTROY, 0, 0);
      LeaveDispatch();
    }
  }
  dead = true;
  // Stops the Qt timers so that no WM_TIMER arrives after WM_DESTROY.
  for (const auto& [id, qtId] : timers) killTimer(qtId);
  timers.clear();
  UnregisterLive(this);
  // A modal loop of a destroyed dialog ends now, even when the deletion must wait.
  if (modal && modal->loop) modal->loop->exit(0);
}

void Window::SyncAnchor() {
  // Growing from 200 to 260 gives a dy of 60. Each control moves 60 down in Qt coordinates and
  // keeps its distance from the bottom edge.
  const int dy = height() - anchorHeight;
  anchorHeight = height();
  if (dy == 0) return;
  for (QObject* object : children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && IsAnchoredChild(child)) child->move(child->x(), child->y() + dy);
  }
}

bool Window::event(QEvent* e) {
  if (e->type() == MessageEventType()) {
    auto* message = static_cast<MessageEvent*>(e);
    // WM_QUIT never reaches the procedure. Its mp1 becomes the exit code of the application's
    // loop.
    if (message->msg == WM_QUIT) {
      QCoreApplication::exit(static_cast<int>(message->mp1));
      message->Finish(0);
      return true;
    }
    message->Finish(Dispatch(message->msg, message->mp1, message->mp2));
    return true;
  }
  return QWidget::event(e);
}

void Window::paintEvent(QPaintEvent* e) {
  if (dead) return;
  QPainter painter(this);
  painter.setClipRegion(e->region());
  painter.setFont(font());
  PresentationSpace ps(&painter, width(), height());
  const QRect r = e->rect();
  // Stored as {left, bottom, right, top}, with right and top exclusive. In a window 100 high, Qt's
  // rect (0,0)-(49,9) becomes {0, 90, 50, 100}.
  paintRect = {r.left(), height() - 1 - r.bottom(), r.right() + 1, height() - r.top()};
  // Points at a stack object, so it is valid only while WM_PAINT is being dispatched.
  paintPs = &ps;
  Dispatch(WM_PAINT, 0, 0);
  paintPs = nullptr;
}

void Window::timerEvent(QTimerEvent* e) {
  for (const auto& [id, qtId] : timers) {
    if (qtId == e->timerId()) {
      Dispatch(WM_TIMER, MpFrom2Short(static_cast<std::uint16_t>(id), 0), 0);
      return;
    }
  }
  QWidget::timerEvent(e);
}

bool Window::MouseMessage(Msg msg, QMouseEvent* e) {
  // Cleared before dispatch. If it comes back set and the window is still alive, the event is
  // ignored so that Qt hands it to the parent.
  mouseDefault = false;
  Dispatch(msg, PointParam(this, e->position().toPoint()), MpFrom2Short(0, KeyFlags(e->modifiers())));
  if (mouseDefault && !dead) {
    e->ignore();  // the parent window gets it, as its own
    return false;
  }
  e->accept();
  return true;
}

void Window::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) MouseMessage(WM_BUTTON1DOWN, e);
  else if (e->button() == Qt::RightButton) MouseMessage(WM_BUTTON2DOWN, e);
  else e->ignore();
}

void Window::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) MouseMessage(WM_BUTTON1UP, e);
  else if (e->button() == Qt::RightButton) MouseMessage(WM_BUTTON2UP, e);
  else e->ignore();
}

void Window::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) MouseMessage(WM_BUTTON1DBLCLK, e);
  else if (e->button() == Qt::RightButton) MouseMessage(WM_BUTTON2DBLCLK, e);
  else e->ignore();
}

void Window::mouseMoveEvent(QMouseEvent* e) {
  mouseDefault = false;
  Dispatch(WM_MOUSEMOVE, PointParam(this, e->position().toPoint()), MpFrom2Short(0, KeyFlags(e->modifiers())));
  e->accept();
}

void Window::resizeEvent(QResizeEvent* e) {
  SyncAnchor();
  if (menuBar) menuBar->setGeometry(0, 0, width(), menuBar->sizeHint().height());
  // The first resize has no valid old size, so it is reported as 0 by 0.
  const QSize old = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
  Dispatch(WM_SIZE, MpFrom2Short(static_cast<std::uint16_t>(old.width()), static_cast<std::uint16_t>(old.height())),
           MpFrom2Short(static_cast<std::uint16_t>(width()), static_cast<std::uint16_t>(height())));
}

void Window::closeEvent(QCloseEvent* e) {
  // The procedure decides whether and how the window goes; Qt never closes it by itself.
  e->ignore();
  // Nothing happens when the window is dead or its system menu forbids closing.
  if (dead || !SystemMenuAllowsClose(this)) return;
  Dispatch(WM_SYSCOMMAND, MpFrom2Short(SC_CLOSE, 0), MpFrom2Short(CMDSRC_MENU, 0));
}

void Window::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    const QWidget* focus = QApplication::focusWidget();
    // Uses the id of the focused descendant, else this window's own id. A negative id is sent as
    // 0.
    const int id = focus && isAncestorOf(focus) ? QueryWindowId(focus) : QueryWindowId(this);
    Dispatch(WM_HELP, MpFrom2Short(static_cast<std::uint16_t>(id < 0 ? 0 : id), 0),
             MpFrom2Short(CMDSRC_ACCELERATOR, 0));
    return;
  }
  // Only dialogs handle these keys, and only without modifiers. Escape answers DID_CANCEL.
  if (kind == Kind::Dialog && e->modifiers() == Qt::NoModifier) {
    if (e->key() == Qt::Key_Escape) {
      Dispatch(WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // The focused push button, else the dialog's default push button.
      QWidget* button = nullptr;
      QWidget* focus = QApplication::focusWidget();
      // Only a focused push button that is a direct child of the dialog counts.
      if (focus && focus->parentWidget() == this && qobject_cast<QAbstractButton*>(focus)) {
        const ControlData* data = ControlData::Of(focus);
        if (data && data->cls == "pushbutton") button = focus;
      }
      if (!button) {
        for (QObject* object : children()) {
          auto* child = qobject_cast<QWidget*>(object);
          const ControlData* data = child ? ControlData::Of(child) : nullptr;
          // Takes the first enabled, visible push button whose style has "default".
          if (data && data->cls == "pushbutton" && data->style.Has("default") && child->isEnabled() &&
              child->isVisible()) {
            button = child;
            break;
          }
        }
      }
      if (button) {
        Dispatch(WM_COMMAND, MpFrom2Short(static_cast<std::uint16_t>(QueryWindowId(button)), 0),
                 MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
        return;
      }
    }
  }
  // The key is ignored so that Qt passes it on to the parent.
  e->ignore();
}

}  // namespace gw::detail
