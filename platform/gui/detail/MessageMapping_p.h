// Inside the window layer: the widget that runs a window procedure, which turns Qt's events into
// the messages of Message.h (paint, timer, mouse, size, close, keys), and the event that carries
// a posted message or one sent from another thread. Not for use outside platform/gui. GUI
// thread only, except constructing a MessageEvent and waiting on its SyncState.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class QMenu;
class QMenuBar;

namespace gw::detail {

struct ModalState;

class Window : public QWidget {
 public:
  enum class Kind { Class, Dialog, Client };

  Window(QWidget* qtParent, Kind kind, WindowProc proc, Qt::WindowFlags flags = {});
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  MResult Dispatch(Msg msg, MParam mp1, MParam mp2);
  // Moves the children so that they keep their distance from the bottom edge after a resize.
  void SyncAnchor();
  void MarkDestroyed();  // sends WM_DESTROY once, then ignores every further message

  Kind kind;
  WindowProc proc;
  bool dead = false;
  bool destroySent = false;
  bool mouseDefault = false;  // set by the default procedure: the mouse event goes to the parent
  ModalState* modal = nullptr;
  int dismissResult = DID_ERROR;
  bool dismissed = false;
  PresentationSpace* paintPs = nullptr;
  Rect paintRect;
  int anchorHeight = 0;
  std::map<int, int> timers;  // window timer id -> Qt timer id
  QPointer<QMenu> systemMenu;
  QPointer<QMenuBar> menuBar;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool MouseMessage(Msg msg, QMouseEvent* event);
};

// The widget as a window with a procedure, or null.
Window* AsWindow(const QWidget* widget);

// The Qt event type of MessageEvent, registered on first use.
QEvent::Type MessageEventType();

// A message on its way to a window procedure. A message sent from another thread carries the
// state its sender waits on; if the window dies first, the event is deleted unanswered and
// the sender is released with 0.
struct SyncState {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  MResult result = 0;
};

class MessageEvent : public QEvent {
 public:
  MessageEvent(Msg m, MParam p1, MParam p2, std::shared_ptr<SyncState> s)
      : QEvent(MessageEventType()), msg(m), mp1(p1), mp2(p2), sync(std::move(s)) {}
  ~MessageEvent() override { Finish(0); }
  void Finish(MResult r) {
    if (!sync) return;
    {
      std::lock_guard lock(sync->mutex);
      sync->result = r;
      sync->finished = true;
    }
    sync->done.notify_all();
    sync.reset();
  }
  Msg msg;
  MParam mp1;
  MParam mp2;
  std::shared_ptr<SyncState> sync;
};

}  // namespace gw::detail
