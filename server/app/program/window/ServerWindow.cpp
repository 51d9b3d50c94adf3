/*
 * Builds the server's main window and answers its messages. CreateServerWindow registers the
 * class, makes the frame, places it over the middle of the screen, adds the log window, status
 * text and status icon, and then records them in g_window, whose directories ServerWndProc has
 * already read at WM_CREATE. ServerWndProc lays the children out on each resize, asks before
 * closing, greys Setup while a copy runs and dispatches menu commands through OnCommand.
 * CWindowLog and CWindowStatus may be called from any thread: OnGui runs their work on the GUI
 * thread, where the status reaches ServerWndProc as WM_SERVER_STATUS.
 */
#include "ServerWindow.h"

#include "WindowPosition.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Menu.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "server/engine/InstallLayout.h"
#include "server/engine/ProcessInfo.h"
#include "common/StartProgram.h"
#include "server/app/program/ServerStartup.h"
#include "server/app/program/ServerStrings.h"
#include "winutil/shcommon.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>

#include <filesystem>
#include <system_error>

namespace {

// "#<id>", the text that names an icon resource. Built by insert: GCC 12 warns falsely
// (-Wrestrict) on "#" + std::to_string(...) here.
std::string IconReference(int id) { return std::to_string(id).insert(0, 1, '#'); }

// Both the Exit command and closing the frame ask this through ConfirmExit.
constexpr char kExitQuestion[] =
    "Exiting the Gridwarden Server will no longer allow you to monitor your UPS.\n\n"
    "Are you sure you want to exit?\n";
constexpr char kInitialStatus[] = "Server Version 10.1";
constexpr int kStatusTextHeight = 20;
constexpr int kStatusIconSize = 50;
constexpr int kLogBottom = 25;   // the log window starts above the status text
constexpr int kLogMargin = 80;   // and leaves this much of the client's height to the rest

// The process-wide values of the main window.
struct WindowState {
  // Null until CreateServerWindow succeeds; a failed creation returns before these are set, so
  // they stay null.
  QWidget* frame = nullptr;
  QWidget* client = nullptr;
  QWidget* log = nullptr;
  // Read at WM_CREATE; the Setup command and SetupProgramPath build the setup program's path from
  // it.
  std::string installDirectory;
  std::string alertDirectory;
};
WindowState g_window;

void ReadInstallation() {
  g_window.installDirectory = InstallDirectory();
  g_window.alertDirectory = NetworkAlertDirectory(g_window.installDirectory);
}

// The setup program's path as the process table shows running programs: symbolic links and
// "." and ".." resolved.
std::string SetupProgramPath() {
  // The same path the Setup command starts; weakly_canonical also accepts a path whose last parts
  // do not exist, and on error the unresolved path is used.
  const std::string path = InstalledProgramPath(g_window.installDirectory, "svconfig");
  std::error_code error;
  const auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

// False before a QCoreApplication exists, so OnGui then drops the work instead of running it.
bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs `work` on the GUI thread: now when called there, else queued (dropped when the
// application is gone).
template <class Work>
void OnGui(Work work) {
  if (OnGuiThread()) {
    work();
    return;
  }
  // The application object lives on the GUI thread, so a queued call on it runs there later;
  // without an instance nothing runs.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
  }
}

// Only Yes exits; No or any other answer keeps the server running.
bool ConfirmExit() { return DisplayMessages(0, kExitQuestion, MESSAGE_STYLE_QUESTION) == MESSAGE_ANSWER_YES; }

void ShowAbout(QWidget* owner) { gw::DialogBox(nullptr, owner, AboutDlgProc, ID_ABOUT_DIALOG); }

void OnCommand(QWidget* window, int command) {
  switch (command) {
    case IDM_SERVER_SETUP: {
      // A setup program that is missing or cannot run must not leave the operator waiting for
      // a window that never comes.
      const std::string setup = InstalledProgramPath(g_window.installDirectory, "svconfig");
      // A result of 0 from StartProgram is taken as the start failing.
      if (StartProgram(setup, "", "", 0) == 0) {
        const std::string text = "The Server Setup program " + setup + " could not be started.";
        DisplayMessages(0, text.c_str(), MESSAGE_STYLE_ERROR);
      }
      break;
    }
    case IDM_SAVE_POSITION:
      if (DisplayMessages(0, "Save Window Position?", MESSAGE_STYLE_QUESTION) == MESSAGE_ANSWER_YES) {
        gw::Beep(300, 100);
        StoreWindowPosition(g_window.frame);
      }
      break;
    case IDM_ABOUT:
    // The icon is a push button, so clicking it arrives here as its own id and opens the about
    // box.
    case ID_STATUS_ICON:
      ShowAbout(g_window.frame);
      break;
    case IDM_EXIT:
      // WM_QUIT ends the message loop without passing through WM_CLOSE, so the question is asked
      // only once.
      if (ConfirmExit()) gw::PostMsg(window, gw::WM_QUIT, 0);
      break;
    case IDM_SHOW_VERSION:
      gw::SetWindowText(gw::WindowFromId(window, ID_STATUS_TEXT),
                        gw::ProgramResources().String(STRING_VERSION).value_or(""));
      break;
    case IDM_REPORT_LAN: {
      // The log is cleared first; the local CWindowLog writes straight into the same widget
      // because this runs on the GUI thread, where OnGui runs the work at once.
      gw::SetWindowText(g_window.log, "");
      CWindowLog log;
      log.Attach(g_window.log);
      ReportLanAndShare(log, g_window.alertDirectory);
      break;
    }
    default:
      break;
  }
}

}  // namespace

gw::MResult ServerWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_CREATE:
      // Fills installDirectory and alertDirectory before any command or menu can need them.
      ReadInstallation();
      break;
    case gw::WM_SIZE: {
      // For an 800×600 client the icon moves to (750, 550) and the log window to (0, 25), sized
      // 800×520.
      const int cx = gw::Short1FromMp(mp2);
      const int cy = gw::Short2FromMp(mp2);
      gw::SetWindowPos(gw::WindowFromId(window, ID_STATUS_ICON),
                       {cx - kStatusIconSize, cy - kStatusIconSize, 0, 0}, gw::SWP_MOVE);
      gw::SetWindowPos(gw::WindowFromId(window, ID_LOG_WINDOW), {0, kLogBottom, cx, cy - kLogMargin},
                       gw::SWP_MOVE | gw::SWP_SIZE | gw::SWP_SHOW);
      break;
    }
    case gw::WM_PAINT: {
      gw::Rect update;
      // When BeginPaint gives no presentation space nothing is drawn, but the message still counts
      // as handled.
      if (gw::PresentationSpace* ps = gw::BeginPaint(window, &update)) {
        ps->FillRect(update, gw::SYSCLR_WINDOW);
        gw::EndPaint(ps);
      }
      return 0;
    }
    case gw::WM_CLOSE:
      // Returning 0 swallows the close; the window stays open.
      if (!ConfirmExit()) return 0;
      break;  // the default processing ends the message loop
    case gw::WM_INITMENU:
      if (gw::Short1FromMp(mp1) == IDM_OPTIONS) {
        // The setup program rewrites Server.ini: one copy at a time. Without the process-
        // information library nobody can tell, and the operator is not locked out of setup.
        const unsigned short running = QueryProcInstance(SetupProgramPath()).value_or(0);
        // Any running count above 0 greys the item.
        gw::EnableMenuItem(gw::PtrFromMp<QMenu>(mp2), IDM_SERVER_SETUP, running == 0);
      }
      return 0;
    case gw::WM_COMMAND:
      OnCommand(window, gw::Short1FromMp(mp1));
      return 0;
    case WM_SERVER_STATUS:
      // The text pointer is valid only during this call, which is why PostStatus sends rather than
      // posts it.
      gw::SetWindowText(gw::WindowFromId(window, ID_STATUS_TEXT), *gw::PtrFromMp<const std::string>(mp1));
      // Any mp2 other than 0 or 1 leaves the icon as it is.
      if (mp2 == 1) SetStatusIcon(window, ID_STATUS_ICON, ICON_COMMUNICATIONS_LOST);
      if (mp2 == 0) SetStatusIcon(window, ID_STATUS_ICON, ICON_COMMUNICATIONS_OK);
      return 0;
    case WM_SERVER_FAILED:
      // The exit code in mp1 becomes the code of WM_QUIT.
      gw::PostMsg(window, gw::WM_QUIT, mp1);
      return 0;
    default:
      break;
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

gw::MResult AboutDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  // Centred over its owner and given a system menu before it is shown; OK is the only command that
  // closes it.
  if (msg == gw::WM_INITDLG) {
    CenterDialog(dialog);
    SetTheSysMenu(dialog, nullptr);
  } else if (msg == gw::WM_COMMAND && gw::Short1FromMp(mp1) == gw::DID_OK) {
    gw::DismissDialog(dialog, gw::DID_OK);
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

QWidget* CreateLogWindow(QWidget* client) {
  const gw::Rect area = gw::QueryWindowRect(client);
  // Placed by the same kLogBottom and kLogMargin rule as WM_SIZE, so its first layout matches
  // later resizes.
  QWidget* log = gw::CreateWindow(client, client, "mle", ID_LOG_WINDOW, "",
                                  {0, kLogBottom, area.Width(), area.Height() - kLogMargin},
                                  "readonly border vscroll hscroll");
  if (log == nullptr) return nullptr;
  // Once more than kMaxLines blocks are held, the oldest are removed first.
  if (auto* edit = qobject_cast<QPlainTextEdit*>(log)) edit->setMaximumBlockCount(CWindowLog::kMaxLines);
  gw::SetWindowPos(log, {}, gw::SWP_ZORDER, true);
  SetLogWindowFont(log);
  gw::SetWindowColour(log, gw::ColourRole::Background, gw::ColourFromIndex(gw::SYSCLR_WINDOW));
  gw::SetWindowColour(log, gw::ColourRole::Foreground, gw::ColourFromIndex(gw::SYSCLR_WINDOWTEXT));
  return log;
}

void SetLogWindowFont(QWidget* window) { gw::SetWindowFont(window, "8.Courier"); }

std::int32_t AppendLogText(QWidget* window, const std::string& text) {
  if (!gw::IsWindow(window)) return 0;
  auto* edit = qobject_cast<QPlainTextEdit*>(window);
  if (edit == nullptr) return 0;
  const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The first line replaces the empty document; each later line goes after it as a new paragraph.
  if (edit->document()->isEmpty()) {
    edit->setPlainText(line);
  } else {
    edit->appendPlainText(line);
  }
  return 1;
}

void SetStatusIcon(QWidget* parent, int controlId, int iconId) {
  QWidget* control = gw::WindowFromId(parent, controlId);
  if (control == nullptr) return;
  gw::SetWindowPos(control, {}, gw::SWP_HIDE);
  gw::SetControlImage(control, gw::ProgramResources().Icon(iconId));
  gw::SetWindowPos(control, {}, gw::SWP_SHOW);
}

CServerWindow CreateServerWindow() {
  gw::RegisterWindowClass(kServerWindowClass, ServerWndProc);
  QWidget* client = nullptr;
  QWidget* frame = gw::CreateStdWindow(gw::FCF_TITLEBAR | gw::FCF_SYSMENU | gw::FCF_MENU | gw::FCF_SIZEBORDER |
                                           gw::FCF_MINMAX | gw::FCF_ICON | gw::FCF_ACCELTABLE,
                                       kServerWindowClass, kServerTitle, ID_SERVER_FRAME, &client);
  if (frame == nullptr) {
    DisplayMessages(0, "Error creating frame window", MESSAGE_STYLE_ERROR);
    return {};
  }
  // The middle of the screen: six eighths of its width, three quarters of its height.
  const int w = gw::ScreenWidth();
  const int h = gw::ScreenHeight();
  gw::SetWindowPos(frame, {w / 8, h / 4, 6 * (w / 8), 3 * (h / 4)}, gw::SWP_MOVE | gw::SWP_SIZE);

  QWidget* log = CreateLogWindow(client);
  // Read after the frame is sized, so the icon starts at the client's corner.
  const gw::Rect area = gw::QueryWindowRect(client);
  QWidget* text = gw::CreateWindow(client, client, "static", ID_STATUS_TEXT, kInitialStatus,
                                   {0, 0, w, kStatusTextHeight}, "left vcenter");
  QWidget* icon = gw::CreateWindow(client, client, "pushbutton", ID_STATUS_ICON,
                                   IconReference(ICON_COMMUNICATIONS_OK),
                                   {area.Width() - kStatusIconSize, area.Height() - kStatusIconSize,
                                    kStatusIconSize, kStatusIconSize},
                                   "icon");
  // Same z-order call as the log window, with false instead of true.
  gw::SetWindowPos(text, {}, gw::SWP_ZORDER, false);
  gw::SetWindowPos(icon, {}, gw::SWP_ZORDER, false);
  // The log window has the focus whenever the frame is activated.
  gw::SetFocus(log);

  // Stored only after every child exists, so OnCommand and the log code see either nothing or the
  // whole window.
  g_window.frame = frame;
  g_window.client = client;
  g_window.log = log;
  return {frame, client, log};
}

std::int32_t CWindowLog::AppendLogText(const std::string& text) {
  QWidget* window = m_window.load();
  // Before Attach there is no window: the line is dropped and 0 returned.
  if (window == nullptr) return 0;
  // Checked again on the GUI thread: the window may be gone by then.
  OnGui([window, text] { ::AppendLogText(window, text); });
  return 1;
}

void CWindowStatus::PostStatus(const std::string& text, int communicationsLost) {
  QWidget* client = m_client.load();
  if (client == nullptr) return;
  OnGui([client, text, communicationsLost] {
    // The pointer is to the lambda's own copy of text, alive for the whole synchronous SendMsg.
    gw::SendMsg(client, WM_SERVER_STATUS, gw::MpFromPtr(&text), communicationsLost);
  });
}

std::int32_t CServerMessages::DisplayMessage(const std::string& text, std::int32_t style) {
  // Owner 0; DisplayMessages adds the program's title.
  return DisplayMessages(0, text.c_str(), style);
}
