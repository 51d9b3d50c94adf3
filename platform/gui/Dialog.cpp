#include "platform/gui/Dialog.h"

#include "platform/gui/FontSpec.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Resources.h"
#include "platform/gui/detail/ControlFactory_p.h"
#include "platform/gui/detail/Window_p.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace gw {

using detail::AsWindow;
using detail::ControlData;
using detail::Window;

namespace {

Qt::WindowFlags TopLevelFlags(const StyleSet& style) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if (!style.Has("titlebar")) return flags | Qt::FramelessWindowHint;
  flags |= Qt::WindowTitleHint;
  if (style.Has("sysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style.Has("minbutton")) flags |= Qt::WindowMinimizeButtonHint;
  if (style.Has("maxbutton")) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// Whether the modal `dialog` blocks the top-level `window`: a window-modal dialog blocks the
// windows of its owners, an application-modal one every window but itself and those it owns.
bool Blocks(const QWidget* dialog, const QWidget* window) {
  if (window == dialog) return false;
  switch (dialog->windowModality()) {
    case Qt::WindowModal:
      for (const QWidget* owner = dialog->parentWidget(); owner; owner = owner->window()->parentWidget()) {
        if (owner->window() == window) return true;
      }
      return false;
    case Qt::ApplicationModal:
      for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (w == dialog) return false;
      }
      return true;
    default: return false;
  }
}

// While a modal dialog runs, a click on a window it blocks may make the window system activate
// that window, whose keys Qt then drops: Escape and Enter would reach nothing. The dialog on top
// of the modal stack takes the activation (and with it the keyboard) back.
class KeyboardKeeper final : public QObject {
 public:
  explicit KeyboardKeeper(QWidget* dialog) : m_dialog(dialog) { QCoreApplication::instance()->installEventFilter(this); }
  ~KeyboardKeeper() override { QCoreApplication::instance()->removeEventFilter(this); }
  KeyboardKeeper(const KeyboardKeeper&) = delete;
  KeyboardKeeper& operator=(const KeyboardKeeper&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowActivate || !watched->isWidgetType()) return false;
    const auto* activated = static_cast<QWidget*>(watched);
    if (!activated->isWindow() || !m_dialog || !m_dialog->isVisible()) return false;
    if (QApplication::activeModalWidget() != m_dialog || !Blocks(m_dialog, activated)) return false;
    // After the window system has finished activating the other window.
    QTimer::singleShot(0, m_dialog, [dialog = m_dialog] {
      if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog) return;
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) dialog->raise();
      dialog->activateWindow();
    });
    return false;
  }

 private:
  QPointer<QWidget> m_dialog;
};

}  // namespace

namespace detail {

MResult DefaultDialogProcessing(Window* dialog, Msg msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_COMMAND:
      // A stray menu command never closes a dialog; buttons, keys and others end it.
      if (Short1FromMp(mp2) != CMDSRC_MENU) DismissDialog(dialog, Short1FromMp(mp1));
      return 0;
    case WM_CLOSE:
      PostMsg(dialog, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
      return 0;
    case WM_SYSCOMMAND:
      RunSystemCommand(dialog, Short1FromMp(mp1));
      return 0;
    default:
      return 0;
  }
}

}  // namespace detail

QWidget* LoadDialog(QWidget* parent, QWidget* owner, WindowProc proc, int dialogId, void* createParams,
                    const ResourceSet* resources) {
  if (parent && !IsWindow(parent)) return nullptr;
  if (owner && !IsWindow(owner)) owner = nullptr;
  const ResourceSet& set = resources ? *resources : ProgramResources();
  const DialogTemplate* tpl = set.Dialog(dialogId);
  if (!tpl) return nullptr;

  const bool topLevel = parent == nullptr;
  QFont font = QApplication::font();
  if (const auto spec = tpl->style.Value("font")) {
    FontSpec fs;
    if (ParseFontSpec(*spec, fs)) font = FontFromSpec(fs);
  }
  const DialogUnits du = DialogUnitsOf(font);

  QWidget* qtParent = topLevel ? (owner ? owner->window() : nullptr) : parent;
  auto* dialog = new Window(qtParent, Window::Kind::Dialog, proc, topLevel ? TopLevelFlags(tpl->style) : Qt::Widget);
  dialog->setFont(font);
  dialog->setAutoFillBackground(true);
  dialog->setWindowTitle(detail::ToQt(tpl->title));
  ControlData& data = ControlData::Ensure(dialog);
  data.id = tpl->id;
  data.cls = "dialog";
  data.style = tpl->style;
  data.owner = owner;
  data.text = tpl->title;

  // A template's size is the dialog's inside: the window system draws the frame around it, so the
  // margins the template leaves around its controls stay whole on every side.
  const WindowPos pos{du.X(tpl->x), du.Y(tpl->y), std::max(1, du.X(tpl->cx)), std::max(1, du.Y(tpl->cy))};
  detail::PlaceWidget(dialog, pos);
  if (topLevel && !tpl->style.Has("sizeborder")) dialog->setFixedSize(pos.cx, pos.cy);
  dialog->anchorHeight = dialog->height();
  if (topLevel && tpl->style.Has("sysmenu")) {
    detail::CreateSystemMenu(dialog, dialog, tpl->style.Has("sizeborder"), tpl->style.Has("minbutton"),
                             tpl->style.Has("maxbutton"));
  }

  for (const ControlTemplate& control : tpl->controls) {
    const WindowPos at{du.X(control.x), du.Y(control.y), du.X(control.cx), du.Y(control.cy)};
    QWidget* w = control.custom ? detail::CreateClassWindow(dialog, dialog, control, at, nullptr)
                                : detail::CreateStandardControl(dialog, dialog, control, at);
    if (!w) {
      dialog->MarkDestroyed();
      delete dialog;
      return nullptr;
    }
  }

  dialog->Dispatch(WM_INITDLG, 0, MpFromPtr(createParams));
  if (IsWindow(dialog) && !dialog->dead && (tpl->style.Has("visible") || !topLevel)) dialog->show();
  return IsWindow(dialog) ? dialog : nullptr;
}

int ProcessDialog(QWidget* dialog) {
  Window* d = IsWindow(dialog) ? AsWindow(dialog) : nullptr;
  if (!d || d->dead || d->kind != Window::Kind::Dialog) return DID_ERROR;
  QEventLoop loop;
  detail::ModalState state;
  state.loop = &loop;
  detail::ModalState* outer = d->modal;
  d->modal = &state;
  d->dismissed = false;
  const bool topLevel = d->isWindow();
  if (topLevel && d->parentWidget()) {
    // Qt applies modality when a window is shown: block the owner's window, nothing else.
    if (d->isVisible()) d->hide();
    d->setWindowModality(Qt::WindowModal);
  }
  d->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) d->raise();  // nothing to stack there
  d->activateWindow();
  QPointer<Window> guard(d);
  const KeyboardKeeper keeper(d);
  loop.exec();
  if (guard) {
    guard->modal = outer;
    if (topLevel && guard->parentWidget() && !guard->isVisible()) guard->setWindowModality(Qt::NonModal);
  }
  return state.dismissed ? state.result : DID_ERROR;
}

bool DismissDialog(QWidget* dialog, int result) {
  Window* d = IsWindow(dialog) ? AsWindow(dialog) : nullptr;
  if (!d || d->kind != Window::Kind::Dialog) return false;
  d->dismissed = true;
  d->dismissResult = result;
  d->hide();
  if (d->modal) {
    d->modal->result = result;
    d->modal->dismissed = true;
    if (d->modal->loop) d->modal->loop->exit(0);
  }
  return true;
}

int DialogBox(QWidget* parent, QWidget* owner, WindowProc proc, int dialogId, void* createParams,
              const ResourceSet* resources) {
  QWidget* dialog = LoadDialog(parent, owner, proc, dialogId, createParams, resources);
  if (!dialog) return DID_ERROR;
  const int result = ProcessDialog(dialog);
  DestroyWindow(dialog);
  return result;
}

MResult DefDialogProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2) {
  Window* d = IsWindow(dialog) ? AsWindow(dialog) : nullptr;
  if (!d) return 0;
  return detail::DefaultDialogProcessing(d, msg, mp1, mp2);
}

}  // namespace gw
