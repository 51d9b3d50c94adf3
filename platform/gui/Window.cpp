#include "platform/gui/Window.h"

#include "platform/gui/FontSpec.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/detail/Window_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>

#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace gw {

using detail::AsWindow;
using detail::ControlData;
using detail::Window;

namespace detail {
namespace {

constexpr char kDataProperty[] = "_gw_data";

std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<const QWidget*>& LiveSet() {
  static std::unordered_set<const QWidget*> set;
  return set;
}

int g_dispatchDepth = 0;
QPointer<QWidget> g_capture;

// Windows destroyed while a window procedure ran: hidden and dead at once, deleted as soon as
// no procedure is on the stack (one of them might still be working with the window's widgets).
std::vector<QPointer<QWidget>> g_pendingDeletes;
bool g_reapPosted = false;

void Reap() {
  g_reapPosted = false;
  if (g_dispatchDepth > 0) return;  // the procedure's return posts the next attempt
  auto pending = std::move(g_pendingDeletes);
  g_pendingDeletes.clear();
  for (const QPointer<QWidget>& w : pending) delete w.data();
}

void ReapLater() {
  if (g_reapPosted || g_pendingDeletes.empty() || !QCoreApplication::instance()) return;
  g_reapPosted = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &Reap, Qt::QueuedConnection);
}

std::map<std::string, WindowProc>& ClassRegistry() {
  static std::map<std::string, WindowProc> classes;
  return classes;
}

// A message on its way to a window procedure. A message sent from another thread carries the
// state its sender waits on; if the window dies first, the event is deleted unanswered and
// the sender is released with 0.
struct SyncState {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  MResult result = 0;
};

QEvent::Type MessageEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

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

MParam PointParam(const QWidget* w, const QPoint& qt) {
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

bool IsAnchoredChild(const QWidget* w) { return !w->isWindow() && !qobject_cast<const QMenuBar*>(w); }

}  // namespace

ControlData::ControlData(QWidget* widget) : QObject(widget) {
  widget->setProperty(kDataProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

ControlData* ControlData::Of(const QWidget* widget) {
  if (!widget) return nullptr;
  const QVariant v = widget->property(kDataProperty);
  return v.isValid() ? reinterpret_cast<ControlData*>(v.value<quintptr>()) : nullptr;
}

ControlData& ControlData::Ensure(QWidget* widget) {
  ControlData* data = Of(widget);
  return data ? *data : *new ControlData(widget);
}

void RegisterLive(QWidget* widget) {
  {
    std::lock_guard lock(LiveMutex());
    LiveSet().insert(widget);
  }
  if (!AsWindow(widget)) {
    QObject::connect(widget, &QObject::destroyed, [widget] { UnregisterLive(widget); });
  }
}

void UnregisterLive(const QWidget* widget) {
  std::lock_guard lock(LiveMutex());
  LiveSet().erase(widget);
}

bool IsLive(const QWidget* widget) {
  if (!widget) return false;
  std::lock_guard lock(LiveMutex());
  return LiveSet().count(widget) != 0;
}

int DispatchDepth() { return g_dispatchDepth; }

Window* AsWindow(const QWidget* widget) { return const_cast<Window*>(dynamic_cast<const Window*>(widget)); }

Window::Window(QWidget* qtParent, Kind k, WindowProc p, Qt::WindowFlags flags)
    : QWidget(qtParent, flags), kind(k), proc(p) {
  new ControlData(this);
  setMouseTracking(true);
  setAttribute(Qt::WA_DeleteOnClose, false);
  anchorHeight = height();
  RegisterLive(this);
}

Window::~Window() {
  UnregisterLive(this);
  if (!destroySent) {
    destroySent = true;
    if (proc) proc(this, WM_DESTROY, 0, 0);
  }
  dead = true;
  if (modal) {
    modal->dismissed = false;
    if (modal->loop) modal->loop->exit(0);
    modal = nullptr;
  }
  if (g_capture == this) g_capture = nullptr;
}

MResult Window::Dispatch(Msg msg, MParam mp1, MParam mp2) {
  if (dead) return 0;
  ++g_dispatchDepth;
  const MResult result = proc ? proc(this, msg, mp1, mp2) : DefWindowProc(this, msg, mp1, mp2);
  if (--g_dispatchDepth == 0) ReapLater();
  return result;
}

void Window::MarkDestroyed() {
  if (!destroySent) {
    destroySent = true;
    if (proc) {
      ++g_dispatchDepth;
      proc(this, WM_DESTROY, 0, 0);
      --g_dispatchDepth;
    }
  }
  dead = true;
  for (const auto& [id, qtId] : timers) killTimer(qtId);
  timers.clear();
  UnregisterLive(this);
  // A modal loop of a destroyed dialog ends now, even when the deletion must wait.
  if (modal && modal->loop) modal->loop->exit(0);
}

void Window::SyncAnchor() {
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
  paintRect = {r.left(), height() - 1 - r.bottom(), r.right() + 1, height() - r.top()};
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
  const QSize old = e->oldSize().isValid() ? e->oldSize() : QSize(0, 0);
  Dispatch(WM_SIZE, MpFrom2Short(static_cast<std::uint16_t>(old.width()), static_cast<std::uint16_t>(old.height())),
           MpFrom2Short(static_cast<std::uint16_t>(width()), static_cast<std::uint16_t>(height())));
}

void Window::closeEvent(QCloseEvent* e) {
  // The procedure decides whether and how the window goes; Qt never closes it by itself.
  e->ignore();
  if (dead || !SystemMenuAllowsClose(this)) return;
  Dispatch(WM_SYSCOMMAND, MpFrom2Short(SC_CLOSE, 0), MpFrom2Short(CMDSRC_MENU, 0));
}

void Window::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
    const QWidget* focus = QApplication::focusWidget();
    const int id = focus && isAncestorOf(focus) ? QueryWindowId(focus) : QueryWindowId(this);
    Dispatch(WM_HELP, MpFrom2Short(static_cast<std::uint16_t>(id < 0 ? 0 : id), 0),
             MpFrom2Short(CMDSRC_ACCELERATOR, 0));
    return;
  }
  if (kind == Kind::Dialog && e->modifiers() == Qt::NoModifier) {
    if (e->key() == Qt::Key_Escape) {
      Dispatch(WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // The focused push button, else the dialog's default push button.
      QWidget* button = nullptr;
      QWidget* focus = QApplication::focusWidget();
      if (focus && focus->parentWidget() == this && qobject_cast<QAbstractButton*>(focus)) {
        const ControlData* data = ControlData::Of(focus);
        if (data && data->cls == "pushbutton") button = focus;
      }
      if (!button) {
        for (QObject* object : children()) {
          auto* child = qobject_cast<QWidget*>(object);
          const ControlData* data = child ? ControlData::Of(child) : nullptr;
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
  e->ignore();
}

void PlaceWidget(QWidget* child, const WindowPos& pos) {
  QWidget* parent = child->parentWidget();
  if (!parent || child->isWindow()) {
    // A window of fixed size (a dialog without a sizing border) takes a new size all the same.
    if (child->minimumSize() == child->maximumSize() && child->size() != QSize(pos.cx, pos.cy)) {
      child->setFixedSize(pos.cx, pos.cy);
    }
    child->setGeometry(pos.x, ScreenHeight() - pos.y - pos.cy, pos.cx, pos.cy);
    return;
  }
  const int h = ParentHeight(parent);
  child->setGeometry(pos.x, h - pos.y - pos.cy, pos.cx, pos.cy);
}

int ParentHeight(const QWidget* parent) {
  if (Window* w = AsWindow(parent)) w->SyncAnchor();
  return parent->height();
}

MResult NotifyOwner(QWidget* control, std::uint16_t code, MParam mp2) {
  const ControlData* data = ControlData::Of(control);
  if (!data || !data->owner) return 0;
  return SendMsg(data->owner, WM_CONTROL, MpFrom2Short(static_cast<std::uint16_t>(data->id), code), mp2);
}

MResult CommandToOwner(QWidget* control, Msg msg, std::uint16_t command, std::uint16_t source) {
  const ControlData* data = ControlData::Of(control);
  if (!data || !data->owner) return 0;
  return SendMsg(data->owner, msg, MpFrom2Short(command, 0), MpFrom2Short(source, 0));
}

QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString ToQtMnemonic(std::string_view text) {
  QString out;
  const QString in = ToQt(text);
  out.reserve(in.size());
  for (const QChar c : in) {
    if (c == QLatin1Char('&')) out += QStringLiteral("&&");
    else if (c == QLatin1Char('~')) out += QLatin1Char('&');
    else out += c;
  }
  return out;
}

std::string FromQtMnemonic(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      } else {
        out += QLatin1Char('~');
      }
    } else {
      out += text[i];
    }
  }
  return out.toStdString();
}

QWidget* CreateClassWindow(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos,
                           void* ctlData) {
  const auto found = ClassRegistry().find(spec.cls);
  if (found == ClassRegistry().end()) return nullptr;
  QWidget* qtParent = parent ? parent : (owner ? owner->window() : nullptr);
  auto* window = new Window(qtParent, Window::Kind::Class, found->second, parent ? Qt::Widget : Qt::Window);
  ControlData& data = ControlData::Ensure(window);
  data.id = spec.id;
  data.cls = spec.cls;
  data.style = spec.style;
  data.owner = owner;
  data.text = spec.text;
  if (!parent) window->setWindowTitle(ToQt(spec.text));
  if (const auto font = spec.style.Value("font")) {
    FontSpec fs;
    if (ParseFontSpec(*font, fs)) window->setFont(FontFromSpec(fs));
  }
  PlaceWidget(window, pos);
  window->anchorHeight = window->height();
  if (spec.style.Has("disabled")) window->setEnabled(false);

  CreateStruct create;
  create.parent = parent;
  create.owner = owner;
  create.id = spec.id;
  create.className = spec.cls;
  create.text = spec.text;
  create.pos = pos;
  create.style = static_cast<std::uint32_t>(spec.style.Number("style").value_or(0));
  if (window->Dispatch(WM_CREATE, MpFromPtr(ctlData), MpFromPtr(&create)) != 0) {
    window->MarkDestroyed();
    delete window;
    return nullptr;
  }
  // Children show with their parent; a top-level window waits for its creator to show it.
  if (parent && !spec.style.Has("hidden")) window->show();
  return window;
}

}  // namespace detail

void RegisterWindowClass(const std::string& className, WindowProc proc) { detail::ClassRegistry()[className] = proc; }

bool IsWindowClassRegistered(const std::string& className) { return detail::ClassRegistry().count(className) != 0; }

QWidget* CreateWindow(QWidget* parent, QWidget* owner, std::string_view className, int id, std::string_view text,
                      const WindowPos& pos, std::string_view styles, void* ctlData) {
  if (parent && !IsWindow(parent)) return nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  ControlTemplate spec;
  spec.cls = std::string(className);
  spec.custom = !IsStandardControlClass(className);
  spec.id = id;
  spec.text = std::string(text);
  std::string error;
  if (!ParseStyles(styles, className, spec.style, error)) return nullptr;

  if (!spec.custom) return detail::CreateStandardControl(parent, owner, spec, pos);

  return detail::CreateClassWindow(parent, owner, spec, pos, ctlData);
}

bool DestroyWindow(QWidget* window) {
  if (!IsWindow(window)) return false;
  // WM_DESTROY to the window, then to its windows below it, as the tree stands now.
  QList<QWidget*> tree{window};
  tree += window->findChildren<QWidget*>();
  for (QWidget* w : tree) {
    if (Window* pw = AsWindow(w)) pw->MarkDestroyed();
    else detail::UnregisterLive(w);
  }
  if (detail::g_capture && (detail::g_capture == window || window->isAncestorOf(detail::g_capture))) {
    detail::g_capture->releaseMouse();
    detail::g_capture = nullptr;
  }
  if (detail::DispatchDepth() == 0) {
    delete window;
  } else {
    window->hide();
    detail::g_pendingDeletes.emplace_back(window);
    detail::ReapLater();
  }
  return true;
}

bool IsWindow(const QWidget* window) { return detail::IsLive(window); }

MResult SendMsg(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
    auto sync = std::make_shared<detail::SyncState>();
    {
      std::lock_guard lock(detail::LiveMutex());
      if (!detail::LiveSet().count(window) || !AsWindow(window)) return 0;
      QCoreApplication::postEvent(window, new detail::MessageEvent(msg, mp1, mp2, sync));
    }
    std::unique_lock lock(sync->mutex);
    sync->done.wait(lock, [&] { return sync->finished; });
    return sync->result;
  }
  Window* w = IsWindow(window) ? AsWindow(window) : nullptr;
  if (!w) return 0;
  if (msg == WM_QUIT) {
    QCoreApplication::exit(static_cast<int>(mp1));
    return 0;
  }
  return w->Dispatch(msg, mp1, mp2);
}

bool PostMsg(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  std::lock_guard lock(detail::LiveMutex());
  if (!detail::LiveSet().count(window) || !AsWindow(window)) return false;
  QCoreApplication::postEvent(window, new detail::MessageEvent(msg, mp1, mp2, nullptr));
  return true;
}

MResult DefWindowProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  Window* w = AsWindow(window);
  if (!w) return 0;
  if (w->kind == Window::Kind::Dialog) return detail::DefaultDialogProcessing(w, msg, mp1, mp2);
  switch (msg) {
    case WM_CLOSE:
      PostMsg(window, WM_QUIT, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      detail::RunSystemCommand(window, Short1FromMp(mp1));
      return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN:
    case WM_BUTTON2UP:
    case WM_BUTTON2DBLCLK:
      w->mouseDefault = true;
      return 0;
    default:
      return 0;
  }
}

int RunMessageLoop() { return QCoreApplication::exec(); }

bool StartTimer(QWidget* window, int timerId, int ms) {
  Window* w = IsWindow(window) ? AsWindow(window) : nullptr;
  if (!w || w->dead || ms < 0) return false;
  const auto it = w->timers.find(timerId);
  if (it != w->timers.end()) {
    w->killTimer(it->second);
    w->timers.erase(it);
  }
  const int qtId = w->startTimer(ms);
  if (qtId == 0) return false;
  w->timers[timerId] = qtId;
  return true;
}

bool StopTimer(QWidget* window, int timerId) {
  Window* w = IsWindow(window) ? AsWindow(window) : nullptr;
  if (!w) return false;
  const auto it = w->timers.find(timerId);
  if (it == w->timers.end()) return false;
  w->killTimer(it->second);
  w->timers.erase(it);
  return true;
}

bool SetWindowPtr(QWidget* window, int index, void* value) {
  if (!IsWindow(window) || index < 0 || index >= kWindowWords) return false;
  ControlData::Ensure(window).words[static_cast<size_t>(index)] = value;
  return true;
}

void* QueryWindowPtr(const QWidget* window, int index) {
  if (!IsWindow(window) || index < 0 || index >= kWindowWords) return nullptr;
  const ControlData* data = ControlData::Of(window);
  return data ? data->words[static_cast<size_t>(index)] : nullptr;
}

int QueryWindowId(const QWidget* window) {
  if (!IsWindow(window)) return -1;
  const ControlData* data = ControlData::Of(window);
  return data ? data->id : -1;
}

QWidget* WindowFromId(const QWidget* parent, int id) {
  if (!IsWindow(parent)) return nullptr;
  if (id == -1) id = 0xFFFF;
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || !IsWindow(child)) continue;
    const ControlData* data = ControlData::Of(child);
    if (data && data->id == id) return child;
  }
  return nullptr;
}

std::vector<QWidget*> QueryChildWindows(const QWidget* parent) {
  std::vector<QWidget*> children;
  if (!IsWindow(parent)) return children;
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && IsWindow(child) && ControlData::Of(child)) children.push_back(child);
  }
  return children;
}

std::string QueryClassName(const QWidget* window) {
  if (!IsWindow(window)) return {};
  const ControlData* data = ControlData::Of(window);
  return data ? data->cls : std::string();
}

QWidget* QueryOwner(const QWidget* window) {
  if (!IsWindow(window)) return nullptr;
  const ControlData* data = ControlData::Of(window);
  return data && IsWindow(data->owner) ? data->owner.data() : nullptr;
}

QWidget* QueryParent(const QWidget* window) {
  if (!IsWindow(window) || window->isWindow()) return nullptr;
  return window->parentWidget();
}

QWidget* QueryFrame(QWidget* window) { return IsWindow(window) ? window->window() : nullptr; }

Rect QueryWindowRect(const QWidget* window) {
  if (!IsWindow(window)) return {};
  return {0, 0, window->width(), window->height()};
}

WindowPos QueryWindowPos(const QWidget* window) {
  if (!IsWindow(window)) return {};
  if (window->isWindow()) {
    const QRect g = window->geometry();
    return {g.x(), ScreenHeight() - g.y() - g.height(), g.width(), g.height()};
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

bool SetCapture(QWidget* window) {
  if (!window) {
    if (detail::g_capture) detail::g_capture->releaseMouse();
    detail::g_capture = nullptr;
    return true;
  }
  if (!IsWindow(window)) return false;
  if (detail::g_capture && detail::g_capture != window) detail::g_capture->releaseMouse();
  window->grabMouse();
  detail::g_capture = window;
  return true;
}

QWidget* QueryCapture() { return IsWindow(detail::g_capture) ? detail::g_capture.data() : nullptr; }

bool EnableWindow(QWidget* window, bool enable) {
  if (!IsWindow(window)) return false;
  // Qt disables every child widget, owned top-level windows included: give those back the
  // state they had.
  std::vector<std::pair<QWidget*, bool>> owned;
  for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) owned.emplace_back(child, child->isEnabled());
  }
  window->setEnabled(enable);
  for (const auto& [child, enabled] : owned) {
    if (child->isEnabled() != enabled) child->setEnabled(enabled);
  }
  return true;
}

bool IsWindowEnabled(const QWidget* window) { return IsWindow(window) && window->isEnabled(); }

bool SetFocus(QWidget* window) {
  if (!IsWindow(window)) return false;
  window->setFocus(Qt::OtherFocusReason);
  return true;
}

PresentationSpace* BeginPaint(QWidget* window, Rect* update) {
  Window* w = IsWindow(window) ? AsWindow(window) : nullptr;
  if (!w || !w->paintPs) return nullptr;
  if (update) *update = w->paintRect;
  return w->paintPs;
}

void EndPaint(PresentationSpace*) {}

std::unique_ptr<PresentationSpace> GetPS(const QWidget* window) {
  return std::make_unique<PresentationSpace>(window ? window->font() : QFont());
}

int ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int ScreenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

void Beep(int /*frequency*/, int /*milliseconds*/) { QApplication::beep(); }

}  // namespace gw
