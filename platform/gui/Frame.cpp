/*
 * Builds top-level frame windows: a QMainWindow whose central widget is a client window of a
 * registered class, with an optional system menu, menu bar, accelerator table and icon taken from
 * a resource set. Frame-control flags map to Qt window flags. The controls a frame was made with
 * are kept in one dynamic property and the hidden ones in another, and SetFrameControls and
 * QueryFrameControls both work from that pair. A close request on the frame is passed to the
 * client's procedure as WM_SYSCOMMAND(SC_CLOSE) instead of closing the window.
 */
#include "platform/gui/Frame.h"

#include "platform/gui/Menu.h"
#include "platform/gui/Message.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/Window_p.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMenuBar>

namespace gw {

using detail::ControlData;
using detail::Window;

namespace {

class FrameWindow : public QMainWindow {
 public:
  FrameWindow() = default;
  // Pairs with the RegisterLive call in CreateStdWindow.
  ~FrameWindow() override { detail::UnregisterLive(this); }
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  // Becomes null when the client is destroyed, so closeEvent and QueryClient never reach a deleted
  // widget.
  QPointer<Window> client;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The frame stays open unless the client's procedure closes it. No message is sent when the
    // system menu does not allow closing.
    event->ignore();  // the client's procedure decides
    if (client && detail::SystemMenuAllowsClose(this)) {
      SendMsg(client, WM_SYSCOMMAND, MpFrom2Short(SC_CLOSE, 0), MpFrom2Short(CMDSRC_MENU, 0));
    }
  }
};

Qt::WindowFlags FlagsFor(unsigned shown) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  // Without a title bar every other hint is dropped: Qt keeps the system menu and the buttons in
  // the title bar.
  if (!(shown & FCF_TITLEBAR)) return flags | Qt::FramelessWindowHint;
  flags |= Qt::WindowTitleHint;
  if (shown & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (shown & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
  if (shown & FCF_MAXBUTTON) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// The flags kept as frame controls. FCF_ICON, FCF_ACCELTABLE and FCF_SIZEBORDER are not tracked,
// so they cannot be hidden or queried.
constexpr unsigned kControls = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_MINBUTTON | FCF_MAXBUTTON;
constexpr char kPresentProperty[] = "_gw_frame_controls";
constexpr char kHiddenProperty[] = "_gw_hidden_controls";

// The frame controls a window was made with (noted on the first call for a dialog).
unsigned PresentControls(QWidget* frame) {
  const QVariant known = frame->property(kPresentProperty);
  // For a frame made by CreateStdWindow the property is set at creation. For any other window it
  // is worked out from the window flags and the menu bar on the first call, then kept.
  if (known.isValid()) return known.toUInt();
  unsigned present = 0;
  const Qt::WindowFlags wf = frame->windowFlags();
  if (!(wf & Qt::FramelessWindowHint) && (wf & Qt::WindowTitleHint)) present |= FCF_TITLEBAR;
  if (wf & Qt::WindowSystemMenuHint) present |= FCF_SYSMENU;
  if (wf & Qt::WindowMinimizeButtonHint) present |= FCF_MINBUTTON;
  if (wf & Qt::WindowMaximizeButtonHint) present |= FCF_MAXBUTTON;
  if (QueryMenuBar(frame)) present |= FCF_MENU;
  frame->setProperty(kPresentProperty, present);
  return present;
}

}  // namespace

QWidget* CreateStdWindow(unsigned frameFlags, const std::string& clientClass, std::string_view title, int resourceId,
                         QWidget** client, const ResourceSet* resources) {
  if (client) *client = nullptr;
  // Every check runs before anything is created, so a failure leaves no window behind and *client
  // null.
  if (!IsWindowClassRegistered(clientClass)) return nullptr;
  const ResourceSet& set = resources ? *resources : ProgramResources();
  if ((frameFlags & FCF_MENU) && !set.Menu(resourceId)) return nullptr;
  if ((frameFlags & FCF_ACCELTABLE) && !set.Accelerators(resourceId)) return nullptr;

  auto* frame = new FrameWindow;
  frame->setProperty(kPresentProperty, frameFlags & kControls);
  frame->setWindowFlags(FlagsFor(frameFlags));
  frame->setWindowTitle(detail::ToQt(title));
  ControlData& data = ControlData::Ensure(frame);
  data.id = resourceId;
  data.cls = "frame";
  data.text = std::string(title);
  detail::RegisterLive(frame);
  if (frameFlags & FCF_ICON) frame->setWindowIcon(set.Icon(resourceId));

  ControlTemplate spec;
  spec.cls = clientClass;
  spec.custom = true;
  spec.id = FID_CLIENT;
  spec.text = std::string(title);
  // The client starts at 1x1. setCentralWidget then sizes it to the frame.
  QWidget* made = detail::CreateClassWindow(frame, frame, spec, {0, 0, 1, 1}, nullptr);
  if (!made) {
    // Its destructor removes the frame from the live set that RegisterLive added it to.
    delete frame;
    return nullptr;
  }
  auto* clientWindow = detail::AsWindow(made);
  clientWindow->kind = Window::Kind::Client;
  frame->setCentralWidget(clientWindow);  // the client fills the frame's client area
  frame->client = clientWindow;

  if (frameFlags & FCF_SYSMENU) {
    detail::CreateSystemMenu(frame, clientWindow, frameFlags & FCF_SIZEBORDER, frameFlags & FCF_MINBUTTON,
                             frameFlags & FCF_MAXBUTTON);
  }
  if (frameFlags & FCF_MENU) LoadMenuBar(clientWindow, resourceId, &set);
  if (frameFlags & FCF_ACCELTABLE) LoadAccelTable(clientWindow, resourceId, &set);
  if (client) *client = clientWindow;
  return frame;
}

QWidget* QueryClient(const QWidget* frame) {
  if (!IsWindow(frame)) return nullptr;
  const auto* f = dynamic_cast<const FrameWindow*>(frame);
  return f && f->client ? f->client.data() : nullptr;
}

bool SetFrameControls(QWidget* frame, unsigned which, bool shown) {
  if (!IsWindow(frame) || !frame->isWindow()) return false;
  const unsigned present = PresentControls(frame);
  unsigned hidden = frame->property(kHiddenProperty).toUInt();
  if (shown) hidden &= ~which;
  else hidden |= which & present;
  frame->setProperty(kHiddenProperty, hidden);
  const unsigned visible = present & ~hidden;

  if (QMenuBar* bar = QueryMenuBar(frame)) bar->setVisible(visible & FCF_MENU);
  // Qt keeps the system menu and the buttons in the title bar: without it they go too.
  const bool title = visible & FCF_TITLEBAR;
  Qt::WindowFlags wanted = frame->windowFlags();
  wanted.setFlag(Qt::FramelessWindowHint, !title);
  wanted.setFlag(Qt::WindowTitleHint, title);
  wanted.setFlag(Qt::WindowSystemMenuHint, title && (visible & FCF_SYSMENU));
  wanted.setFlag(Qt::WindowCloseButtonHint,
                 title && (visible & FCF_SYSMENU) && detail::SystemMenuAllowsClose(frame));
  wanted.setFlag(Qt::WindowMinimizeButtonHint, title && (visible & FCF_MINBUTTON));
  wanted.setFlag(Qt::WindowMaximizeButtonHint, title && (visible & FCF_MAXBUTTON));
  if (wanted != frame->windowFlags()) {
    const bool wasVisible = frame->isVisible();
    frame->setWindowFlags(wanted);
    // Qt hides a window when its flags change, so a frame that was visible is shown again. The
    // flags are set only when they differ.
    if (wasVisible) frame->show();
  }
  return true;
}

unsigned QueryFrameControls(const QWidget* frame) {
  if (!IsWindow(frame) || !frame->isWindow()) return 0;
  // The cast is needed because PresentControls may write the cached property on first use.
  QWidget* w = const_cast<QWidget*>(frame);
  return PresentControls(w) & ~frame->property(kHiddenProperty).toUInt();
}

}  // namespace gw
