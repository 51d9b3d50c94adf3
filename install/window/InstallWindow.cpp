/*
 * Runs the installer's main window from start to exit code. RunInstaller keeps an InstallerState
 * on its stack and points g_state at it, so Installer() returns it to every window and dialog
 * procedure. It then takes the instance lock, checks for the profile, creates the maximised frame
 * with its prompt line and runs the message loop. InstallWndProc paints the picture and resizes
 * the prompt line. Its install command runs the running-programs check and posts WM_USER, which
 * starts the dialogs. When the loop ends, the copying thread is stopped and joined before anything
 * it wrote is read or the frame is destroyed.
 */
#include "install/window/InstallWindow.h"

#include "install/InstallSteps.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "winutil/shcommon.h"

#include <QColor>
#include <QPixmap>

#include <filesystem>

using namespace gw::install;

namespace {

constexpr int kPromptHeight = 20;
constexpr int kStyleCritical = 48;
constexpr int kStyleWarning = 96;

// Points at RunInstaller's local state only while RunInstaller runs; its Detach guard clears it on
// every return path.
InstallerState* g_state = nullptr;

// Reads slot 0 of the frame, where CreateInstallWindow stores the prompt line.
QWidget* PromptLine() { return static_cast<QWidget*>(gw::QueryWindowPtr(Installer().frame, 0)); }

void OnInstallCommand() {
  InstallerState& state = Installer();
  gw::SetWindowText(PromptLine(), "");
  CheckRunningPrograms();
  // OK, or nothing running (the dialog is never shown): the welcome dialog follows.
  if (!state.quitting) gw::PostMsg(state.client, gw::WM_USER);
}

void Paint(QWidget* window) {
  gw::Rect update;
  gw::PresentationSpace* ps = gw::BeginPaint(window, &update);
  if (ps == nullptr) return;
  // The black fill covers the whole window first, so a missing bitmap leaves a plain black window.
  ps->FillRect(gw::QueryWindowRect(window), QColor(Qt::black));
  const QPixmap picture = gw::ProgramResources().Bitmap(BMP_MAIN);
  if (!picture.isNull()) {
    const gw::Rect area = gw::QueryWindowRect(window);
    // Centres the 600 x 393 picture; halves become whole pixels.
    const int x = static_cast<int>(area.Width() / 2.0 - 300);
    const int y = static_cast<int>(area.Height() / 2.0 - 196.5);
    ps->DrawBitmap(picture, {x, y});
  }
  gw::EndPaint(ps);
}

// Creates the frame and the prompt line and places the window; null after the message.
QWidget* CreateInstallWindow() {
  InstallerState& state = Installer();
  // Registered before CreateStdWindow so the client's messages reach InstallWndProc.
  gw::RegisterWindowClass(kInstallWindowClass, InstallWndProc);
  const unsigned flags = gw::FCF_TITLEBAR | gw::FCF_SYSMENU | gw::FCF_MENU | gw::FCF_MINBUTTON | gw::FCF_DLGBORDER |
                         gw::FCF_TASKLIST | gw::FCF_ICON | gw::FCF_ACCELTABLE;
  // Also fills state.client, which later receives the posted WM_USER and WM_QUIT.
  state.frame = gw::CreateStdWindow(flags, kInstallWindowClass, kCaption, ID_INSTALL_FRAME, &state.client);
  if (state.frame == nullptr) {
    DisplayMessages(nullptr, 0, "Error Creating Frame Window", kStyleCritical);
    return nullptr;
  }
  HideControls(state.frame);
  gw::SetWindowText(state.frame, kCaption);
  const int w = gw::ScreenWidth();
  const int h = gw::ScreenHeight();
  // The restored place, then maximised.
  gw::SetWindowPos(state.frame, {w / 8, h / 4, 0, 0}, gw::SWP_MOVE);
  gw::SetWindowPos(state.frame, {}, gw::SWP_MAXIMIZE | gw::SWP_SHOW | gw::SWP_ACTIVATE);

  // Read after maximising, so the prompt line starts as wide as the maximised client.
  const gw::Rect area = gw::QueryWindowRect(state.client);
  QWidget* prompt = gw::CreateWindow(state.client, state.client, "static", ID_PROMPT_LINE, kPromptText,
                                     {0, 0, area.Width(), kPromptHeight}, "center vcenter");
  gw::SetWindowFont(prompt, "8.Courier");
  gw::SetWindowColour(prompt, gw::ColourRole::Foreground, QColor(Qt::white));
  gw::SetWindowColour(prompt, gw::ColourRole::Background, QColor(Qt::black));
  gw::SetWindowPtr(state.frame, 0, prompt);
  return state.frame;
}

}  // namespace

InstallerState& Installer() {
  // Calls made outside RunInstaller get this default state instead of a null reference.
  static InstallerState fallback;
  return g_state ? *g_state : fallback;
}

// Strict comparisons: exactly 640 x 480 counts as small.
bool IsLargeScreen() { return gw::ScreenWidth() > 640 && gw::ScreenHeight() > 480; }

void QuitInstaller() {
  InstallerState& state = Installer();
  // Stops OnInstallCommand from posting WM_USER.
  state.quitting = true;
  state.stop = true;
  gw::PostMsg(state.client, gw::WM_QUIT);
}

gw::MResult InstallWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_PAINT:
      Paint(window);
      return 0;
    case gw::WM_SIZE:
      // The new client width is the low short of mp2; the height stays kPromptHeight.
      gw::SetWindowPos(gw::WindowFromId(window, ID_PROMPT_LINE), {0, 0, gw::Short1FromMp(mp2), kPromptHeight},
                       gw::SWP_MOVE | gw::SWP_SIZE);
      return 0;
    case gw::WM_COMMAND:
      // Commands other than these two are swallowed and never reach DefWindowProc.
      switch (gw::Short1FromMp(mp1)) {
        case IDM_INSTALL:
          OnInstallCommand();
          break;
        case IDM_EXIT:
          QuitInstaller();
          break;
        default:
          break;
      }
      return 0;
    case gw::WM_USER:
      RunInstallationDialogs();
      return 0;
    default:
      break;
  }
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

int RunInstaller(const InstallerStart& start) {
  InstallerState state;
  g_state = &state;
  struct Detach {
    ~Detach() { g_state = nullptr; }
  } detach;
  std::error_code error;
  // On error, absolute() yields an empty path. "./media/" normalises to "/cwd/media/", and the
  // loop strips it to "/cwd/media"; a lone "/" is kept.
  state.mediaFolder = std::filesystem::absolute(start.mediaFolder, error).lexically_normal().string();
  while (state.mediaFolder.size() > 1 && state.mediaFolder.back() == '/') state.mediaFolder.pop_back();
  state.procRoot = start.procRoot;
  state.self = start.self;
  state.endWait = start.endWait;
  state.source = state.mediaFolder;
  // An existing installation is proposed, so that accepting the proposal replaces it.
  state.locations = start.finishing ? start.finishing->locations : CurrentSystemLocations();
  state.target = ProposedDestination(state.locations);
  WindowFinishingUser finishingUser;
  std::optional<InstallFinisher> finisher;
  if (start.finishing) {
    UseMediaLanLibrary(state.mediaFolder);
    finisher.emplace(*start.finishing, finishingUser);
    // finishing and finisher share one object; it and finishingUser live on this stack until the
    // loop has ended and the worker is joined.
    state.finishing = &*finisher;
    state.finisher = &*finisher;
    state.finishingUser = &finishingUser;
  }

  InstallerLock instance;  // held until the installer ends
  const std::string refused =
      instance.Acquire(start.finishing ? start.finishing->locations : CurrentSystemLocations());
  // A non-empty result is both the refusal and the text shown.
  if (!refused.empty()) {
    DisplayMessages(nullptr, 0, refused.c_str(), kStyleCritical);
    return 1;
  }
  if (!InstallProfilePresent(state.mediaFolder)) {
    gw::Beep(100, 100);
    DisplayMessages(nullptr, 0, kNoProfileText, kStyleCritical);
    return 1;
  }
  if (CreateInstallWindow() == nullptr) return 1;

  switch (WriteInstallDate()) {
    case InstallDateResult::Written: break;
    // Date failures are reported, but the installer goes on.
    case InstallDateResult::DateUnknown: DisplayMessages(state.frame, 0, kDateErrorText, kStyleCritical); break;
    case InstallDateResult::ProfileNotWritten:
      DisplayMessages(state.frame, 0, ProfileWriteErrorText().c_str(), kStyleCritical);
      break;
  }

  // Returns once WM_QUIT reaches the loop.
  gw::RunMessageLoop();
  // The copying ends after the file it copies; its queued calls find the windows gone.
  state.stop = true;
  // The join must come before leftBehind is read, because the copying thread writes it.
  if (state.worker.joinable()) state.worker.join();
  if (!state.leftBehind.empty()) DisplayMessages(nullptr, 0, state.leftBehind.c_str(), kStyleWarning);
  // A server ended for a copying that did not get to its finishing steps runs again.
  if (finisher) {
    if (const std::string stopped = finisher->RestoreServer(state.target); !stopped.empty())
      DisplayMessages(nullptr, 0, stopped.c_str(), kStyleWarning);
  }
  gw::DestroyWindow(state.frame);
  // A complete copy that the user left without the finishing steps still returns 1; with no
  // finishing steps, the finisher term is true.
  const bool installed = state.done && state.complete && state.finishingRan && !(finisher && finisher->Failed());
  return installed ? 0 : 1;
}
