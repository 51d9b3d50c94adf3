// The server's main window: a frame titled "Gridwarden Server" whose client (class
// "WC_GWSERVER", ServerWndProc) holds the read-only log window, the status text and the status
// icon, with the Options menu (setup program, window position, about box, exit) and the about
// dialog. Ids and texts come from the program's resources (resources/gwserver).
//
// The window procedure keeps the process-wide values it works with: the frame, the client,
// the log window and the installation and network-alert directories. Everything here runs on
// the GUI thread, except CWindowLog::AppendLogText and CWindowStatus::PostStatus, which any
// thread may call (they hand the change to the GUI thread and return at once).
#pragma once

#include "server/engine/LogWindow.h"
#include "server/engine/MessageDisplay.h"
#include "server/service/handlers/StatusSummary.h"

#include "platform/gui/Message.h"

#include <atomic>
#include <cstdint>
#include <string>

class QWidget;

// Window, control and resource ids.
inline constexpr int ID_SERVER_FRAME = 100;  // frame, menu, accelerators, icon
inline constexpr int ID_LOG_WINDOW = 101;
inline constexpr int ID_ABOUT_DIALOG = 102;
inline constexpr int ID_STATUS_TEXT = 103;
inline constexpr int ID_STATUS_ICON = 500;
inline constexpr int ICON_COMMUNICATIONS_OK = 600;
inline constexpr int ICON_COMMUNICATIONS_LOST = 601;

// Commands.
inline constexpr int IDM_OPTIONS = 200;
inline constexpr int IDM_SERVER_SETUP = 201;
inline constexpr int IDM_SAVE_POSITION = 202;
inline constexpr int IDM_ABOUT = 203;
inline constexpr int IDM_EXIT = 204;
inline constexpr int IDM_SHOW_VERSION = 501;   // Ctrl+V
inline constexpr int IDM_REPORT_LAN = 502;     // Ctrl+S

// The status message: mp1 points to the new status text (valid for the call), mp2 is 1 while
// communications with the UPS are lost, 0 while they work; any other mp2 changes the text alone.
inline constexpr gw::Msg WM_SERVER_STATUS = gw::WM_USER;
// The server could not start: the message loop ends with the exit code in mp1.
inline constexpr gw::Msg WM_SERVER_FAILED = gw::WM_USER + 1;

inline constexpr const char* kServerWindowClass = "WC_GWSERVER";

gw::MResult ServerWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult AboutDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

QWidget* CreateLogWindow(QWidget* client);
void SetLogWindowFont(QWidget* window);
// Adds `text` as a new line of the log window. 1, or 0 for a window that does not exist.
std::int32_t AppendLogText(QWidget* window, const std::string& text);
void SetStatusIcon(QWidget* parent, int controlId, int iconId);

// The main window, made by CreateServerWindow (steps of the program's start: the class, the
// invisible frame placed over the middle of the screen, the log window, the status text and
// icon). Null members when it failed; the operator has then been shown why.
struct CServerWindow {
  QWidget* frame = nullptr;
  QWidget* client = nullptr;
  QWidget* log = nullptr;
};
CServerWindow CreateServerWindow();

// The log window as the server writes to it. The window is looked up on the GUI thread at each
// line: lines for a window that is gone are dropped. At most kMaxLines lines are kept; the
// oldest go first.
class CWindowLog : public CLogWindow {
 public:
  static constexpr int kMaxLines = 100000;
  void Attach(QWidget* logWindow) { m_window = logWindow; }
  std::int32_t AppendLogText(const std::string& text) override;

 private:
  std::atomic<QWidget*> m_window{nullptr};
};

// The status line and icon as the server's status summary updates them: the status message,
// sent on the GUI thread.
class CWindowStatus : public ServerStatusDisplay {
 public:
  void Attach(QWidget* client) { m_client = client; }
  void PostStatus(const std::string& text, int communicationsLost) override;

 private:
  std::atomic<QWidget*> m_client{nullptr};
};

// Message boxes of the server through DisplayMessages (captioned with the program's title).
class CServerMessages : public CMessageDisplay {
 public:
  std::int32_t DisplayMessage(const std::string& text, std::int32_t style) override;
};
