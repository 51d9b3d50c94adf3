// Inside the window layer: the data kept on every widget the layer creates, the live-window
// registry, and the hooks the layer's files offer each other. Not for use outside platform/gui.
// GUI thread only, except the live-window registry. Includes the layer's other inside headers
// (the window widget, geometry and texts); the control factory has its own (ControlFactory_p.h).
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/MessageMapping_p.h"
#include "platform/gui/detail/WindowGeometry_p.h"
#include "platform/gui/detail/WindowText_p.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <string>

class QEventLoop;
class QMenu;

namespace gw::detail {

// Kept on every widget the layer creates (and on any widget given window words).
class ControlData : public QObject {
 public:
  explicit ControlData(QWidget* widget);

  static ControlData* Of(const QWidget* widget);
  static ControlData& Ensure(QWidget* widget);

  int id = -1;
  std::string cls;          // class word or registered class name
  StyleSet style;
  QPointer<QWidget> owner;  // receives the control's notifications
  std::string text;         // the text as given, "~" mnemonics kept (buttons, statics, titles)
  std::array<void*, kWindowWords> words{};
};

// The state of one modal loop of a dialog, on ProcessDialog's stack.
struct ModalState {
  QEventLoop* loop = nullptr;
  int result = DID_ERROR;
  bool dismissed = false;
};

// The window of class T behind a live handle, or null.
template <class T>
T* As(const QWidget* w) {
  return IsWindow(w) ? qobject_cast<T*>(const_cast<QWidget*>(w)) : nullptr;
}

// The live-window registry (any thread).
void RegisterLive(QWidget* widget);
void UnregisterLive(const QWidget* widget);
bool IsLive(const QWidget* widget);

// How many window procedures are running on the GUI thread right now. A window procedure runs
// between EnterDispatch and LeaveDispatch; the last LeaveDispatch lets the windows destroyed
// meanwhile be deleted.
int DispatchDepth();
void EnterDispatch();
void LeaveDispatch();

// Forgets the mouse capture of a window that goes away.
void ForgetCapture(const QWidget* window);

// Sends WM_CONTROL(id, code) with mp2 to the control's owner.
MResult NotifyOwner(QWidget* control, std::uint16_t code, MParam mp2);
// Sends a command message (WM_COMMAND, WM_HELP, WM_SYSCOMMAND) to the control's owner.
MResult CommandToOwner(QWidget* control, Msg msg, std::uint16_t command, std::uint16_t source);

// Creates a window of a registered class and sends it WM_CREATE. Null when the class is not
// registered or the window refused creation.
QWidget* CreateClassWindow(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos,
                           void* ctlData);
// The container and notebook widgets (Container.cpp, Notebook.cpp).
QWidget* CreateContainerWidget(QWidget* parent, const ControlTemplate& spec);
QWidget* CreateNotebookWidget(QWidget* parent, const ControlTemplate& spec);

// The default processing of dialogs (Dialog.cpp).
MResult DefaultDialogProcessing(Window* dialog, Msg msg, MParam mp1, MParam mp2);

// The system menu of a top-level window (Menu.cpp): Restore, Move, Size, Minimize, Maximize,
// Close; its commands go to `target` as WM_SYSCOMMAND. Alt+Space pops it up.
QMenu* CreateSystemMenu(QWidget* topLevel, QWidget* target, bool size, bool minimize, bool maximize);
// False when the window's system menu lost its Close item (the window then cannot be closed).
bool SystemMenuAllowsClose(const QWidget* window);
// What the default procedures do with a system command.
bool RunSystemCommand(QWidget* window, std::uint16_t command);
// Menus report to this window (stored on the menu bar or pop-up at the root).
void SetMenuOwner(QWidget* menu, QWidget* owner);

}  // namespace gw::detail
