// Windows and messages. A window is a QWidget; windows of a registered class, dialogs and the
// client windows of frames run a window procedure that receives the messages of Message.h:
// Qt's paint, timer, mouse, size and close events arrive as WM_PAINT, WM_TIMER, WM_BUTTON1DOWN,
// WM_SIZE and WM_SYSCOMMAND(SC_CLOSE); controls report to their owner with WM_COMMAND and
// WM_CONTROL. Children of such windows are placed in window coordinates (origin bottom-left)
// and keep their distance from the bottom edge when the window is resized.
//
// Threads: everything here runs on the GUI thread, except PostMsg, SendMsg and IsWindow, which
// any thread may call. A handle (QWidget*) may outlive its window: every function here first
// checks that the window still exists, so a stale handle is refused, never followed.
// A window belongs to its parent (a top-level window to its owner, when it has one); the code
// that creates a window destroys it with DestroyWindow when it is done with it.
//
// A window's geometry (WindowGeometry.h) and text (WindowText.h) have headers of their own,
// included here.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace gw {

class PresentationSpace;

// A window procedure. `window` is the window the message is for.
using WindowProc = MResult (*)(QWidget* window, Msg msg, MParam mp1, MParam mp2);

// mp2 of WM_CREATE.
struct CreateStruct {
  QWidget* parent = nullptr;
  QWidget* owner = nullptr;
  int id = 0;
  std::string className;
  std::string text;
  WindowPos pos;
  std::uint32_t style = 0;  // the numeric "style=" of a template, or the style given to CreateWindow
};

// Registers (or replaces) a window class. Its windows come from CreateWindow or from a dialog
// template line `control "<className>" ...`.
void RegisterWindowClass(const std::string& className, WindowProc proc);
bool IsWindowClassRegistered(const std::string& className);

// Creates a window of a registered class or a standard control ("static", "entryfield", ...;
// see Controls.h). `parent` null makes a top-level window. `pos` is in pixels, relative to the
// parent's bottom-left corner (the screen's for a top-level window). `styles` are the style
// words of a template line ("center wordbreak", "readonly limit=11"); a registered class reads
// "style=<n>" as its numeric style. A registered class's window gets WM_CREATE (an answer
// other than 0 refuses the window). Null when the class is unknown, the styles cannot be
// read or the window refused creation.
QWidget* CreateWindow(QWidget* parent, QWidget* owner, std::string_view className, int id, std::string_view text,
                      const WindowPos& pos, std::string_view styles = {}, void* ctlData = nullptr);

// Destroys a window and its children (WM_DESTROY first). A window whose procedure is running
// is hidden at once and deleted when control returns to the event loop. False for a window
// that no longer exists.
bool DestroyWindow(QWidget* window);
bool IsWindow(const QWidget* window);

// Runs the window's procedure now and returns its answer; 0 for a window without a procedure
// or one that no longer exists. From another thread the call waits until the GUI thread has
// run it (so the GUI thread must never wait for that thread meanwhile).
MResult SendMsg(QWidget* window, Msg msg, MParam mp1 = 0, MParam mp2 = 0);
// Queues the message for the window's procedure on the GUI thread. WM_QUIT ends the message
// loop (RunMessageLoop) and every modal loop inside it. False when the window does not exist.
bool PostMsg(QWidget* window, Msg msg, MParam mp1 = 0, MParam mp2 = 0);
// The default processing of a window procedure: WM_CLOSE posts WM_QUIT, SC_CLOSE sends
// WM_CLOSE, mouse buttons pass on to the parent window, everything else answers 0.
MResult DefWindowProc(QWidget* window, Msg msg, MParam mp1, MParam mp2);

// Runs the program's message loop until WM_QUIT; returns the exit code.
int RunMessageLoop();

// Window timers: WM_TIMER with the id every `ms` milliseconds until stopped or the window is
// destroyed. Starting an id that runs restarts it with the new interval.
bool StartTimer(QWidget* window, int timerId, int ms);
bool StopTimer(QWidget* window, int timerId);

// Window words: four pointer-sized values per window, 0 until set.
constexpr int kWindowWords = 4;
bool SetWindowPtr(QWidget* window, int index, void* value);
void* QueryWindowPtr(const QWidget* window, int index);

int QueryWindowId(const QWidget* window);  // -1 for a window the layer did not create
QWidget* WindowFromId(const QWidget* parent, int id);  // a direct child, the first created with that id
QWidget* QueryOwner(const QWidget* window);
QWidget* QueryParent(const QWidget* window);  // null for a top-level window
QWidget* QueryFrame(QWidget* window);  // the top-level window that holds `window`
// The direct children the layer made, in the order they were made.
std::vector<QWidget*> QueryChildWindows(const QWidget* parent);
// The class word of a standard control ("combobox", "static", ...) or the registered class of
// a window the layer made; empty for any other window.
std::string QueryClassName(const QWidget* window);

// Sends every mouse move and button to `window` until released with null.
bool SetCapture(QWidget* window);
QWidget* QueryCapture();
bool SetFocus(QWidget* window);
// Enables or disables a window and its children for mouse and keyboard input. The top-level
// windows it owns (its dialogs, a progress window) keep their own state, as owned windows do.
bool EnableWindow(QWidget* window, bool enable);
bool IsWindowEnabled(const QWidget* window);

// The presentation space of the WM_PAINT being handled for `window`, and the rectangle to
// repaint; null outside WM_PAINT. Valid until the procedure returns from WM_PAINT.
PresentationSpace* BeginPaint(QWidget* window, Rect* update = nullptr);
void EndPaint(PresentationSpace* ps);
// A space that measures with the window's font (it draws nothing): for metrics outside WM_PAINT.
std::unique_ptr<PresentationSpace> GetPS(const QWidget* window);

void Beep(int frequency, int milliseconds);

}  // namespace gw
