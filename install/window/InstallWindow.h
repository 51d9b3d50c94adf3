// The installation window and its dialogs: the maximised black main window with its picture
// and prompt line, the running-programs check, the welcome, licence, directory, component and
// copy-error dialogs, and the copying thread. Ids and texts come from the program's resources
// (resources/install). What the dialogs decide is done by the classes of install/; the window
// procedures here map control ids to those calls.
//
// The installer's state is process-wide, shared by its dialogs (see InstallerState). Everything
// runs on the GUI thread except the copying thread, which reaches the dialogs only through
// queued calls to the GUI thread.
#pragma once

#include "install/Components.h"
#include "install/Finishing.h"
#include "install/InstallCopy.h"
#include "install/RunningPrograms.h"
#include "platform/gui/Message.h"
#include "procinfo/TextModePrograms.h"

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

class QWidget;

// Resource and window ids.
inline constexpr int ID_INSTALL_FRAME = 101;  // frame, menu, accelerators, icon
inline constexpr int ID_PROMPT_LINE = 103;
inline constexpr int BMP_MAIN = 201;
inline constexpr int BMP_DIRECTORY = 206;
inline constexpr int BMP_WELCOME_LARGE = 207;
inline constexpr int BMP_WELCOME_SMALL = 208;

inline constexpr int IDD_COMPONENTS = 151;
inline constexpr int IDD_LICENSE = 152;
inline constexpr int IDD_DIRECTORY = 153;
inline constexpr int IDD_COPY_ERROR = 155;
inline constexpr int IDD_CLOSING_LARGE = 156;
inline constexpr int IDD_CLOSING_SMALL = 157;
inline constexpr int IDD_WELCOME_LARGE = 158;
inline constexpr int IDD_WELCOME_SMALL = 159;
inline constexpr int IDD_RUNNING_PROGRAMS = 160;

// Commands.
inline constexpr int IDM_INSTALL = 501;
inline constexpr int IDM_EXIT = 502;

// Controls.
inline constexpr int DID_NEXT = 1;       // welcome
inline constexpr int DID_YES = 8;        // licence
inline constexpr int DID_BACK = 10;
inline constexpr int DID_FORWARD = 11;   // directory and components: "Next >"
inline constexpr int DID_CHANGE_SOURCE = 12;
inline constexpr int DID_CHANGE_TARGET = 13;
inline constexpr int DID_EXIT = 16;      // running programs, copy error
inline constexpr int ID_BITMAP_FRAME = 105;
inline constexpr int ID_STATUS_LINE = 103;
inline constexpr int ID_PROGRESS = 108;
inline constexpr int ID_ICON = 109;
inline constexpr int ID_FREE_SPACE = 111;
inline constexpr int ID_SPACE_REQUIRED = 112;
inline constexpr int ID_COMPLETION_LINE = 117;
inline constexpr int ID_COPY_SOURCE = 106;
inline constexpr int ID_COPY_TARGET = 107;
inline constexpr int ID_COPY_FAILURE = 118;
inline constexpr int ID_DESCRIPTION = 255;  // component descriptions; the licence text
inline constexpr int ID_SOURCE_FIELD = 603;
inline constexpr int ID_TARGET_FIELD = 604;
inline constexpr int ID_RUNNING_LIST = 721;

// The directory dialog ends with this when a fresh one must replace it.
inline constexpr int DID_FRESH_DIRECTORY = 0x100;

inline constexpr const char* kInstallWindowClass = "InstallClass";
inline constexpr const char* kPromptText = "Press the Enter key to install Gridwarden";
inline constexpr const char* kInstallingTitle = "Installing Gridwarden";
inline constexpr const char* kFolderDialogTitle = "Select the Gridwarden Installation Directory";

// What the installer's dialogs share.
struct InstallerState {
  QWidget* frame = nullptr;
  QWidget* client = nullptr;
  std::string mediaFolder;  // where the installer was started: INSTALL.PRO and the components
  std::string procRoot = "/proc";
  pid_t self = 0;
  gw::EndWait endWait{50, std::chrono::milliseconds(100), {}};
  gw::install::FinishingSteps* finishing = nullptr;  // none: the installation ends with the files
  gw::install::InstallFinisher* finisher = nullptr;   // the same object, for the server ended before copying
  gw::install::SystemLocations locations;            // where the finishing steps put the objects
  class WindowFinishingUser* finishingUser = nullptr;  // what `finishing` asks and shows

  gw::install::ComponentSelection selection;
  std::string source;  // the directory dialog's fields
  std::string target;
  int runningListed = 0;          // what the running-programs dialog listed that it had not listed before
  // The running programs listed so far, and those the user chose to end: they are ended only when
  // the copying starts, after the last question.
  std::vector<gw::install::RunningProgram> seenRunning;
  std::vector<gw::install::RunningProgram> chosenToEnd;
  bool quitting = false;          // WM_QUIT is on its way
  std::atomic<bool> done{false};  // the copying has finished
  std::atomic<bool> complete{false};  // ... with every file copied
  bool finishingRan = false;          // the user left the finished installation through its steps
  std::atomic<bool> stop{false};  // ends the copying after the current file
  std::thread worker;
  // What a copying run that ended early left, and where; told when the installer ends (set by
  // the copying thread, read after it is joined).
  std::string leftBehind;
};
InstallerState& Installer();

struct InstallerStart {
  std::string mediaFolder = ".";
  std::string procRoot = "/proc";
  pid_t self = 0;
  gw::EndWait endWait{50, std::chrono::milliseconds(100), {}};
  // The finishing steps: the desktop objects, the setup program, the settings files, the
  // profile keys and the closing dialog. Without them the installation ends with the files.
  std::optional<gw::install::FinishingSetup> finishing;
};

// The installer with its windows: the start checks, the main window, the message loop, and
// the end of the copying thread. Needs the QApplication and the program's resources; returns
// the exit code: 0 only when every file was copied and the finishing steps worked, else 1 (the
// user left before or during the copying, a file could not be copied, a step failed). A server
// ended before a copying that did not finish is started again, or the user is told how.
int RunInstaller(const InstallerStart& start);

// 1 when the screen is wider than 640 and taller than 480 pixels.
bool IsLargeScreen();

gw::MResult InstallWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult RunningProgramsDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult WelcomeDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult LicenseDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult DirectoryDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult ComponentsDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult CopyErrorDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult ClosingDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

// The running-programs dialog 160 on the installation folders of the current target (and the
// one the profile names); shown only when one of their programs runs that it has not listed
// before. At the start and again, for the folder chosen in the directory dialog, before anything
// is copied. OK records the selected programs for ending; nothing is ended here.
void CheckRunningPrograms();

// Ends the programs chosen in dialog 160 that still run: called when the user has answered the
// last question, just before the copying starts. The server's end is told to the finishing
// steps, which start it again.
void EndChosenPrograms(QWidget* owner);

// The welcome, licence and directory dialogs in turn, from the welcome dialog on, until the
// user leaves or the directory dialog ends (the main window's WM_USER).
void RunInstallationDialogs();

// The handler of every dialog's Cancel, Exit and No: before the installation is done, the
// question whether to leave; after it, once the setup program it started has ended (before, a
// message asks to close it first and the installer stays), the finishing steps and the closing
// dialog (156 on a large screen, else 157). True when the installer ends.
bool FinishInstallation(QWidget* dialog);

// What the finishing steps ask and show, as message boxes and the closing dialog. Messages from
// the copying thread are shown on the GUI thread; questions come only on the GUI thread.
class WindowFinishingUser : public gw::install::FinishingUser {
 public:
  bool AskYesNo(const std::string& question) override;
  void ShowCritical(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void Note(const std::string&) override {}
  void ShowClosing() override;
  // The dialog whose button leads to the finishing steps: it owns the question and is hidden
  // before the closing dialog.
  QWidget* caller = nullptr;

 private:
  void Show(const std::string& text, int style);
};
// Ends the installer: the copying stops after its current file and the message loop ends.
void QuitInstaller();
