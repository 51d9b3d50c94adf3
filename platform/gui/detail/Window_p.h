// Inside the window layer: the widget that runs a window procedure, the data kept on every
// widget the layer creates, and the helpers the layer's files share. Not for use outside
// platform/gui. GUI thread only, except the live-window registry.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Window.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <string>

class QEventLoop;
class QMenu;
class QMenuBar;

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

Window* AsWindow(const QWidget* widget);

// The live-window registry (any thread).
void RegisterLive(QWidget* widget);
void UnregisterLive(const QWidget* widget);
bool IsLive(const QWidget* widget);

// How many window procedures are running on the GUI thread right now.
int DispatchDepth();

// Places `child` at window coordinates inside its parent (the screen for a top-level window).
void PlaceWidget(QWidget* child, const WindowPos& pos);
// The Qt height against which the children of `parent` are placed (after syncing the anchor).
int ParentHeight(const QWidget* parent);

// Sends WM_CONTROL(id, code) with mp2 to the control's owner.
MResult NotifyOwner(QWidget* control, std::uint16_t code, MParam mp2);
// Sends a command message (WM_COMMAND, WM_HELP, WM_SYSCOMMAND) to the control's owner.
MResult CommandToOwner(QWidget* control, Msg msg, std::uint16_t command, std::uint16_t source);

// "~" mnemonics to Qt's "&" (and a literal "&" doubled), and back.
QString ToQtMnemonic(std::string_view text);
std::string FromQtMnemonic(const QString& text);
QString ToQt(std::string_view text);

// Creates a standard control (Controls.cpp). Null when the class is not a standard one.
QWidget* CreateStandardControl(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos);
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
