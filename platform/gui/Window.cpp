/*
 * Holds the window layer's shared state: a mutex-guarded set of live widget addresses that handle
 * checks consult, a ControlData per widget found through a dynamic property, the registry of class
 * procedures, the mouse capture and a dispatch depth. DestroyWindow marks a whole tree dead at
 * once, but while any procedure is on the stack it only hides the window and queues it;
 * LeaveDispatch and a queued Reap delete it later. SendMsg runs a procedure directly on the GUI
 * thread; from another thread it posts a MessageEvent and blocks until that is finished. The
 * timer, window-word and query functions first check the handle against the live set.
 */
#include "platform/gui/Window.h"

#include "platform/gui/FontSpec.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/detail/ControlFactory_p.h"
#include "platform/gui/detail/Window_p.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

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

// The dynamic property that holds the address of a widget's ControlData.
constexpr char kDataProperty[] = "_gw_data";

// Function-local statics, built on first use; the set holds addresses only and is never
// dereferenced through, so a stale handle can be looked up without harm.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::unordered_set<const QWidget*>& LiveSet() {
  static std::unordered_set<const QWidget*> set;
  return set;
}

// Nesting count of running window procedures, touched only on the GUI thread, so it needs no lock.
int g_dispatchDepth = 0;
// A QPointer, so it turns null by itself if the capturing widget is deleted.
QPointer<QWidget> g_capture;

// Windows destroyed while a window procedure ran: hidden and dead at once, deleted as soon as
// no procedure is on the stack (one of them might still be working with the window's widgets).
std::vector<QPointer<QWidget>> g_pendingDeletes;
bool g_reapPosted = false;

// Moves the list out before deleting, so windows queued while these are deleted land in a fresh
// list. A child queued after its parent is deleted is already null by then, and deleting null does
// nothing.
void Reap() {
  g_reapPosted = false;
  if (g_dispatchDepth > 0) return;  // the procedure's return posts the next attempt
  auto pending = std::move(g_pendingDeletes);
  g_pendingDeletes.clear();
  for (const QPointer<QWidget>& w : pending) delete w.data();
}

// Posts at most one Reap at a time; the queued call runs from the event loop, outside any
// procedure.
void ReapLater() {
  if (g_reapPosted || g_pendingDeletes.empty() || !QCoreApplication::instance()) return;
  g_reapPosted = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &Reap, Qt::QueuedConnection);
}

std::map<std::string, WindowProc>& ClassRegistry() {
  static std::map<std::string, WindowProc> classes;
  return classes;
}

}  // namespace

// ControlData is a QObject child of the widget, so it dies with it; the property lets Of find it
// without a lookup table.
ControlData::ControlData(QWidget* widget) : QObject(widget) {
  widget->setProperty(kDataProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}

ControlData* ControlData::Of(const QWidget* widget) {
  if (!widget) return nullptr;
  const QVariant v = widget->property(kDataProperty);
  return v.isValid() ? reinterpret_cast<ControlData*>(v.value<quintptr>()) : nullptr;
}

// Creates the data on first use, so widgets not made by the layer get it only when a word is set.
ControlData& ControlData::Ensure(QWidget* widget) {
  ControlData* data = Of(widget);
  return data ? *data : *new ControlData(widget);
}

// The lock is needed because IsWindow, PostMsg and SendMsg read the set from other threads.
void RegisterLive(QWidget* widget) {
  {
    std::lock_guard lock(LiveMutex());
    LiveSet().insert(widget);
  }
  if (!AsWindow(widget)) {
    // Only widgets that are not Windows get this hook; the lambda keeps the raw address just as a
    // key to erase.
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

void EnterDispatch() { ++g_dispatchDepth; }

void LeaveDispatch() {
  // Leaving the outermost procedure is the first moment the deferred deletions are free to run.
  if (--g_dispatchDepth == 0) ReapLater();
}

void ForgetCapture(const QWidget* window) {
  if (g_capture == window) g_capture = nullptr;
}

// The control's id is cut to 16 bits beside the notification code in mp1, so id 101 with code 3
// goes out as MpFrom2Short(101, 3).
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

QWidget* CreateClassWindow(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos,
                           void* ctlData) {
  const auto found = ClassRegistry().find(spec.cls);
  if (found == ClassRegistry().end()) return nullptr;
  // A top-level window gets its owner's frame as Qt parent, with Qt::Window, so it stays a
  // separate window but is deleted with the owner.
  QWidget* qtParent = parent ? parent : (owner ? owner->window() : nullptr);
  auto* window = new Window(qtParent, Window::Kind::Class, found->second, parent ? Qt::Widget : Qt::Window);
  ControlData& data = ControlData::Ensure(window);
  data.id = spec.id;
  data.cls = spec.cls;
  data.style = spec.style;
  data.owner = owner;
  data.text = spec.text;
  // Only a top-level window shows its text as the title.
  if (!parent) window->setWindowTitle(ToQt(spec.text));
  if (const auto font = spec.style.Value("font")) {
    FontSpec fs;
    // A font word that does not parse is ignored and the inherited font stays.
    if (ParseFontSpec(*font, fs)) window->setFont(FontFromSpec(fs));
  }
  PlaceWidget(window, pos);
  // The height right after placing is kept as the anchor for later resizing.
  window->anchorHeight = window->height();
  if (spec.style.Has("disabled")) window->setEnabled(false);

  CreateStruct create;
  create.parent = parent;
  create.owner = owner;
  create.id = spec.id;
  create.className = spec.cls;
  create.text = spec.text;
  create.pos = pos;
  // A template without "style=" gives 0.
  create.style = static_cast<std::uint32_t>(spec.style.Number("style").value_or(0));
  // A nonzero WM_CREATE answer refuses the window: it is marked dead before the delete so nothing
  // treats it as live.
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
  // A stale parent refuses the call, while a stale owner is only dropped and the window is made
  // without one.
  if (parent && !IsWindow(parent)) return nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  ControlTemplate spec;
  spec.cls = std::string(className);
  spec.custom = !IsStandardControlClass(className);
  spec.id = id;
  spec.text = std::string(text);
  std::string error;
  // The parse error text is not passed on; the caller only sees null.
  if (!ParseStyles(styles, className, spec.style, error)) return nullptr;

  if (!spec.custom) return detail::CreateStandardControl(parent, owner, spec, pos);

  return detail::CreateClassWindow(parent, owner, spec, pos, ctlData);
}

bool DestroyWindow(QWidget* window) {
  if (!IsWindow(window)) return false;
  // WM_DESTROY to the window, then to its windows below it, as the tree stands now.
  QList<QWidget*> tree{window};
  tree += window->findChildren<QWidget*>();
  // Every widget in the tree is marked dead before any is deleted, so IsWindow refuses them at
  // once, even when deletion is deferred.
  for (QWidget* w : tree) {
    if (Window* pw = AsWindow(w)) pw->MarkDestroyed();
    else detail::UnregisterLive(w);
  }
  // A capture held by the window or any widget below it would otherwise outlive it.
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
  // From a thread other than the GUI thread the check and the post happen under the live-set lock
  // that UnregisterLive also takes, so the window cannot be unregistered in between. The
  // shared_ptr keeps the sync state alive for both threads until the wait ends.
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
  // WM_QUIT never reaches the procedure: it ends the application's event loop with mp1 as the exit
  // code.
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
  // Dialogs have their own default processing and skip everything below.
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
      // Records that the procedure left this button to the default handling.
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
  // Restarting an id kills its old Qt timer first, so one id never has two timers.
  if (it != w->timers.end()) {
    w->killTimer(it->second);
    w->timers.erase(it);
  }
  const int qtId = w->startTimer(ms);
  // Qt answers 0 when it could not start a timer; the old one is already gone then.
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
  // Ids are kept as 16-bit values, so -1 matches the same bits, 0xFFFF.
  if (id == -1) id = 0xFFFF;
  // children() is in creation order, so the first child made with the id wins.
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
    // Only children carrying ControlData count, which leaves out the inner widgets of Qt's own
    // controls.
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
  // The stored owner may be deleted or already destroyed; both give null.
  return data && IsWindow(data->owner) ? data->owner.data() : nullptr;
}

QWidget* QueryParent(const QWidget* window) {
  // A top-level window may have its owner's frame as Qt parent, but it has no parent window here.
  if (!IsWindow(window) || window->isWindow()) return nullptr;
  return window->parentWidget();
}

QWidget* QueryFrame(QWidget* window) { return IsWindow(window) ? window->window() : nullptr; }

bool SetCapture(QWidget* window) {
  if (!window) {
    if (detail::g_capture) detail::g_capture->releaseMouse();
    detail::g_capture = nullptr;
    return true;
  }
  if (!IsWindow(window)) return false;
  // Switching capture releases the earlier grab before the new one.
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
  // Only direct children are searched, since an owned top-level window's Qt parent is the owner's
  // frame itself.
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

// Does nothing: BeginPaint hands out the window's own paintPs, not a new space.
void EndPaint(PresentationSpace*) {}

std::unique_ptr<PresentationSpace> GetPS(const QWidget* window) {
  // A null window gets the default font.
  return std::make_unique<PresentationSpace>(window ? window->font() : QFont());
}

// Frequency and length are ignored; QApplication::beep takes neither.
void Beep(int /*frequency*/, int /*milliseconds*/) { QApplication::beep(); }

}  // namespace gw
