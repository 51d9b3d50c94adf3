// The installer with its windows under the offscreen platform: the start checks, the main
// window, the running-programs dialog on a fixture process table, and whole installations
// driven through the dialogs. A script of steps runs inside the installer's own loops: each
// step waits for its window, checks it and presses a button.
#include "install/window/InstallWindow.h"

#include "ProcFixture.h"
#include "QtTestApp.h"
#include "TestSupport.h"
#include "install/InstallSteps.h"
#include "install/SettingsFiles.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "winutil/shcommon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <csignal>
#include <chrono>
#include <sys/wait.h>
#include <deque>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace gw::install;

namespace {

// Records every message box; answers from a list of (text part, answer), else OK/No.
class MessageBoxes {
 public:
  MessageBoxes() {
    m_previous = gw::SetMessageBoxSink([this](const gw::MessageBoxRequest& r) {
      Box box{r.text, r.caption, VisibleWindows()};
      boxes.push_back(box);
      for (const auto& [part, answer] : answers)
        if (r.text.find(part) != std::string::npos) return answer;
      return (r.style & 0xF) == gw::MB_YESNO ? int(gw::MBID_NO) : int(gw::MBID_OK);
    });
  }
  ~MessageBoxes() { gw::SetMessageBoxSink(m_previous); }
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  static int VisibleWindows() {
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) ++count;
    return count;
  }
  bool Shown(const std::string& part) const {
    for (const auto& box : boxes)
      if (box.text.find(part) != std::string::npos) return true;
    return false;
  }

  struct Box {
    std::string text;
    std::string caption;
    int visibleWindows;
  };
  std::vector<Box> boxes;
  std::vector<std::pair<std::string, int>> answers;

 private:
  gw::MessageBoxSink m_previous;
};

QWidget* VisibleDialog(int id) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && gw::QueryWindowId(w) == id) return w;
  return nullptr;
}

// Makes the window the active one, as the user's click would: keys and focus reach it then.
bool Activate(QWidget* window) {
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

// Gives `control` the keyboard focus, activating its window first; the offscreen window system
// may hand the activation elsewhere meanwhile, so this tries again until the focus is there.
bool FocusOn(QWidget* dialog, QWidget* control) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!dialog->isActiveWindow()) Activate(dialog);
    gw::SetFocus(control);
    if (QApplication::focusWidget() == control) return true;
    QTest::qWait(20);
  }
  return false;
}

void Press(QWidget* dialog, int button) {
  gw::PostMsg(dialog, gw::WM_COMMAND, gw::MpFrom2Short(static_cast<std::uint16_t>(button), 0),
              gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
}

// Steps run one after the other from a timer, inside whatever loop the installer runs; a step
// answers true when it is done. A script that does not finish in time ends the installer.
class Script {
 public:
  using Step = std::function<bool()>;
  explicit Script(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
    m_deadline = QDeadlineTimer(30000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(20);
    // An installer that outlives its script (a key that did nothing) ends too.
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [] {
      if (Installer().frame == nullptr || Installer().quitting) return;
      ADD_FAILURE() << "the installer still runs after its script";
      QuitInstaller();
    });
    m_watchdog.start(30000);
  }
  // A step that waits for the dialog `id` to show, then runs `check` on it.
  static Step OnDialog(int id, std::function<void(QWidget*)> check) {
    return [id, check] {
      QWidget* dialog = VisibleDialog(id);
      if (dialog == nullptr) return false;
      check(dialog);
      return true;
    };
  }
  bool Finished() const { return m_steps.empty(); }

 private:
  void Tick() {
    if (m_busy) return;
    m_busy = true;
    while (!m_steps.empty() && m_steps.front()()) m_steps.pop_front();
    m_busy = false;
    if (!m_steps.empty() && m_deadline.hasExpired()) {
      ADD_FAILURE() << "the script stopped with " << m_steps.size() << " steps left";
      m_steps.clear();
      QuitInstaller();
    }
  }
  std::deque<Step> m_steps;
  QTimer m_timer;
  QTimer m_watchdog;
  QDeadlineTimer m_deadline;
  bool m_busy = false;
};

// A step that presses `button` in the dialog `id` once it shows.
Script::Step PressOn(int id, int button) {
  return Script::OnDialog(id, [button](QWidget* dialog) { Press(dialog, button); });
}

// The steps from the main window's WM_USER through the welcome and licence dialogs to the
// directory dialog's Next with `target` typed in, then `components` in the component dialog.
std::vector<Script::Step> ToTheCopying(const std::string& target, Script::Step components = PressOn(IDD_COMPONENTS, DID_FORWARD)) {
  return {
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_USER); },
      PressOn(IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL, DID_NEXT),
      PressOn(IDD_LICENSE, DID_YES),
      Script::OnDialog(IDD_DIRECTORY,
                       [target](QWidget* dialog) {
                         gw::SetWindowText(gw::WindowFromId(dialog, ID_TARGET_FIELD), target);
                         Press(dialog, DID_FORWARD);
                       }),
      std::move(components),
  };
}

// Exit in the directory dialog once the copying is done.
Script::Step ExitWhenCopied() {
  return [] {
    QWidget* dialog = VisibleDialog(IDD_DIRECTORY);
    if (dialog == nullptr || !Installer().done) return false;
    Press(dialog, gw::DID_CANCEL);
    return true;
  };
}

std::vector<Script::Step> Then(std::vector<Script::Step> steps, std::initializer_list<Script::Step> more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

class InstallWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gw::test::EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(gw::LoadProgramResources("install", &error)) << error;
    SelectUtilityCopy(UtilityCopy::Installer);
  }
  void SetUp() override {
    m_media.Write("Client/gward", "client program");
    m_media.Write("Server/gwserver", "server program");
    m_media.Write("Server/svconfig", "setup program");
    m_media.Write("Shutdown/shutdown", "shutdown client");
    m_media.Write("Drivers/q1line.drv", "driver");
    m_media.Write("Document/README", "readme");
    m_media.Write(kProfileName,
                  "gward /%Client\ngwserver /%Server\nsvconfig /%Server\nshutdown /%Shutdown\nq1line.drv /%Drivers\n"
                  "README /%Document\n");
    m_target = fs::weakly_canonical(m_dir.File("opt/gridwarden")).string();
    m_start.mediaFolder = m_media.Path();
    m_start.procRoot = m_proc.Root();
    m_start.self = gw::test::kFirstFakePid + 99;
    m_start.endWait = {1, std::chrono::milliseconds(1), [](std::chrono::milliseconds) {}};
    gw::test::ClearRecordedActions();
  }
  void TearDown() override {
    for (const char* key : {"InstallDirectory", "InstallDate", "StateDirectory"}) gw::ProfileDeleteKey("Gridwarden", key);
    QApplication::processEvents();
  }

  // The finishing steps for root's or a user's locations, with stand-ins for the program start
  // and the computer name; the installer runs with them.
  FinishingSetup UseFinishingSteps(bool root) {
    FinishingSetup finishing;
    finishing.locations = CurrentSystemLocations(root);
    finishing.startProgram = [](const std::vector<std::string>&) { return pid_t(4242); };
    finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
    finishing.serviceSettle = std::chrono::milliseconds(0);
    // The service's server holds its UPS port (the recording actions run no server).
    finishing.upsWatchGap = [](const std::string&) { return std::string(); };
    m_start.finishing = finishing;
    return finishing;
  }

  gw::test::TempDir m_media;
  gw::test::TempDir m_dir;
  gw::test::ProcFixture m_proc{m_dir.File("proc")};
  std::string m_target;
  InstallerStart m_start;
};

// "Starting the installer from a directory without "INSTALL.PRO" ends with the message about
// the missing installation information, before any window opens"
TEST_F(InstallWindowTest, StartingWithoutTheInstallationProfileEndsBeforeAnyWindowOpens) {
  MessageBoxes boxes;
  fs::remove(m_media.File(kProfileName));
  EXPECT_EQ(RunInstaller(m_start), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kNoProfileText);
  EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden Installation");
  EXPECT_EQ(boxes.boxes[0].visibleWindows, 0);
  EXPECT_FALSE(gw::ProfileReadString("Gridwarden", "InstallDate").has_value());
}

TEST_F(InstallWindowTest, ASecondCopyEndsWithItsMessage) {
  MessageBoxes boxes;
  gw::SingleInstanceLock first;
  ASSERT_TRUE(first.Acquire(kInstanceLockName));
  EXPECT_EQ(RunInstaller(m_start), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, kSecondCopyText);
  EXPECT_EQ(boxes.boxes[0].visibleWindows, 0);
}

// Starting and leaving at once (F3) still rewrites "InstallDate" with today's date.
TEST_F(InstallWindowTest, TheMainWindowIsLaidOutAndLeavingAtOnceStillRewritesTheInstallDate) {
  MessageBoxes boxes;
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "19980407"));
  Script script({[] {
    const InstallerState& state = Installer();
    if (state.frame == nullptr || !state.frame->isVisible()) return false;
    EXPECT_EQ(gw::QueryWindowText(state.frame), "Gridwarden Installation");
    EXPECT_TRUE(state.frame->isMaximized());
    EXPECT_EQ(gw::QueryFrameControls(state.frame) & gw::FCF_MENU, 0u);  // the menu bar is hidden
    QWidget* prompt = gw::WindowFromId(state.client, ID_PROMPT_LINE);
    EXPECT_EQ(gw::QueryWindowText(prompt), kPromptText);
    EXPECT_EQ(gw::QueryWindowFont(prompt), "8.Courier");
    EXPECT_EQ(gw::QueryWindowRect(prompt).Height(), 20);
    EXPECT_EQ(gw::QueryWindowRect(prompt).Width(), gw::QueryWindowRect(state.client).Width());
    // The picture in the middle of a black window.
    const QImage picture = state.client->grab().toImage();
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_NE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::black));
    EXPECT_TRUE(Activate(state.frame));
    QTest::keyClick(state.frame, Qt::Key_F3);
    return true;
  }});
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "InstallDate"), FormatInstallDate(today));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Enter and the keypad's Enter start the installation: with nothing running, the welcome.
TEST_F(InstallWindowTest, EnterAndKeypadEnterStartTheInstallation) {
  MessageBoxes boxes;
  boxes.answers = {{"Are you sure you want to exit", gw::MBID_YES}};
  const int welcome = IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL;
  for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
    SCOPED_TRACE(int(modifiers));
    Script script({
        [&] {
          const InstallerState& state = Installer();
          if (state.frame == nullptr || !state.frame->isVisible()) return false;
          EXPECT_TRUE(Activate(state.frame));
          QTest::keyClick(state.frame, modifiers == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, modifiers);
          return true;
        },
        Script::OnDialog(welcome, [](QWidget* dialog) {
          EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(Installer().client, ID_PROMPT_LINE)), "");
          Press(dialog, gw::DID_CANCEL);
        }),
    });
    EXPECT_EQ(RunInstaller(m_start), 1);
    EXPECT_TRUE(script.Finished());
  }
}

// OK only says which programs to end: they are ended when the copying starts, and an
// installation left before that (Cancel in the next dialog) leaves them running and ends with 1.
TEST_F(InstallWindowTest, RunningProgramsAreListedSelectedAndNotEndedByOKAlone) {
  MessageBoxes boxes;
  boxes.answers = {{"Are you sure you want to exit", gw::MBID_YES}, {"has not ended", gw::MBID_YES}};
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_target));
  fs::create_directories(m_target);
  const pid_t first = gw::test::kFirstFakePid + 1;
  const pid_t second = gw::test::kFirstFakePid + 2;
  const pid_t server = gw::test::kFirstFakePid + 4;
  m_proc.Add(gw::test::FakeProcess(first).Program(m_target + "/Client/gward"));
  m_proc.Add(gw::test::FakeProcess(second).Program(m_target + "/Client/gward"));
  m_proc.Add(gw::test::FakeProcess(gw::test::kFirstFakePid + 3).Program("/usr/sbin/shutdown"));
  m_proc.Add(gw::test::FakeProcess(server).Program(m_target + "/Server/gwserver"));  // the service's
  std::ofstream(m_proc.Dir(server) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";

  Script script({
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_INSTALL, 0)); },
      Script::OnDialog(IDD_RUNNING_PROGRAMS,
                       [&](QWidget* dialog) {
                         QWidget* list = gw::WindowFromId(dialog, ID_RUNNING_LIST);
                         ASSERT_EQ(gw::ListItemCount(list), 3);
                         // The server says that it is the service, as the batch mode does.
                         EXPECT_EQ(gw::ListItemText(list, 0), m_target + "/Server/gwserver (process " +
                                                                  std::to_string(server) + "), the service " +
                                                                  kServerUnitName);
                         EXPECT_EQ(gw::ListItemText(list, 1),
                                   m_target + "/Client/gward (process " + std::to_string(first) + ")");
                         EXPECT_EQ(gw::ListSelection(list), 0);
                         EXPECT_EQ(gw::ListSelection(list, 0), 1);
                         EXPECT_EQ(gw::ListSelection(list, 1), 2);
                         EXPECT_EQ(gw::QueryWindowText(dialog), "Gridwarden Currently Running Applications");
                         Press(dialog, gw::DID_OK);
                       }),
      // The installation goes on with the welcome dialog; Cancel and Yes leave.
      Script::OnDialog(IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL,
                       [](QWidget* dialog) { Press(dialog, gw::DID_CANCEL); }),
  });
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(gw::test::RecordedActions().sentSignals.empty());
  EXPECT_TRUE(gw::test::RecordedActions().serviceCommands.empty());
  EXPECT_FALSE(boxes.Shown("has not ended"));
  EXPECT_FALSE(boxes.Shown("is not running now"));  // nothing was stopped, so nothing is to be told
  EXPECT_TRUE(boxes.Shown("Are you sure you want to exit Gridwarden Installation?"));
}

// "Leaving from the welcome dialog with No to the leave question keeps the installer open; Yes
// ends it without writing "InstallDirectory""
TEST_F(InstallWindowTest, WithNothingRunningTheDialogNeverShowsAndExitLeavesFromIt) {
  MessageBoxes boxes;
  boxes.answers = {{"Are you sure you want to exit", gw::MBID_YES}};
  bool runningShown = false;
  Script script({
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_INSTALL, 0)); },
      [&] {
        runningShown = runningShown || VisibleDialog(IDD_RUNNING_PROGRAMS) != nullptr;
        QWidget* welcome = VisibleDialog(IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL);
        if (welcome == nullptr) return false;
        // No to the leave question keeps the installer where it was.
        boxes.answers = {};
        gw::SendMsg(welcome, gw::WM_COMMAND, gw::MpFrom2Short(gw::DID_CANCEL, 0), gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
        EXPECT_TRUE(welcome->isVisible());
        boxes.answers = {{"Are you sure you want to exit", gw::MBID_YES}};
        Press(welcome, gw::DID_CANCEL);
        return true;
      },
  });
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(runningShown);
  EXPECT_TRUE(gw::test::RecordedActions().sentSignals.empty());
  EXPECT_FALSE(gw::ProfileReadString("Gridwarden", "InstallDirectory").has_value());
}

// The whole way through the dialogs: licence, a missing destination (No first, then Yes),
// components with the client left out, a copy that fails and is answered with OK, the end.
TEST_F(InstallWindowTest, AnInstallationThroughTheDialogs) {
  MessageBoxes boxes;
  m_media.Write(kProfileName,
                "gward /%Client\ngwserver /%Server\nmissing /%Server\nsvconfig /%Server\nshutdown /%Shutdown\n"
                "q1line.drv /%Drivers\nREADME /%Document\n");
  const int welcome = IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL;
  auto components = [&](bool clickClient) {
    return Script::OnDialog(IDD_COMPONENTS, [&, clickClient](QWidget* dialog) {
      // Sizes measured on the media, the sum for the space required (the 6 bytes of the
      // documentation, which comes along with any choice, included), the free space.
      EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, 113)), "14 bytes");
      EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, 114)), "27 bytes");
      EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, 112)), "300,068 bytes");
      EXPECT_NE(gw::QueryWindowText(gw::WindowFromId(dialog, 111)).find(" bytes"), std::string::npos);
      for (int id = 702; id <= 705; ++id) EXPECT_EQ(gw::QueryCheck(gw::WindowFromId(dialog, id)), 1);
      QWidget* client = gw::WindowFromId(dialog, 702);
      QWidget* description = gw::WindowFromId(dialog, ID_DESCRIPTION);
      ASSERT_TRUE(FocusOn(dialog, gw::WindowFromId(dialog, DID_BACK)));
      EXPECT_EQ(gw::QueryWindowText(description), "");
      ASSERT_TRUE(FocusOn(dialog, client));
      EXPECT_EQ(gw::QueryWindowText(description),
                "This component contains the files needed for installing the Gridwarden client.");
      ASSERT_TRUE(FocusOn(dialog, gw::WindowFromId(dialog, 705)));
      EXPECT_EQ(gw::QueryWindowText(description),
                "This component contains the files which allow the user to communicate with various UPSs.");
      ASSERT_TRUE(FocusOn(dialog, gw::WindowFromId(dialog, DID_BACK)));
      EXPECT_EQ(gw::QueryWindowText(description), "");
      if (clickClient) {
        qobject_cast<QAbstractButton*>(client)->click();
        EXPECT_EQ(gw::QueryCheck(client), 0);
        EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, 112)), "300,054 bytes");
      }
      Press(dialog, DID_FORWARD);
    });
  };
  Script script({
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_USER); },
      PressOn(welcome, DID_NEXT),
      Script::OnDialog(IDD_LICENSE,
                       [](QWidget* dialog) {
                         const std::string text = gw::QueryWindowText(gw::WindowFromId(dialog, ID_DESCRIPTION));
                         EXPECT_NE(text.find("MIT License"), std::string::npos);
                         EXPECT_NE(text.find("Copyright (c) the Gridwarden developers"), std::string::npos);
                         Press(dialog, DID_BACK);
                       }),
      PressOn(welcome, DID_NEXT),
      PressOn(IDD_LICENSE, DID_YES),
      Script::OnDialog(IDD_DIRECTORY,
                       [&](QWidget* dialog) {
                         EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_SOURCE_FIELD)), m_media.Path());
                         EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_TARGET_FIELD)), DefaultDestination());
                         EXPECT_FALSE(gw::WindowFromId(dialog, ID_PROGRESS)->isVisible());
                         gw::SetWindowText(gw::WindowFromId(dialog, ID_TARGET_FIELD), m_target);
                         Press(dialog, DID_FORWARD);
                       }),
      components(true),
      // No to "does not exist": a fresh directory dialog with every component selected again.
      [&] {
        QWidget* dialog = VisibleDialog(IDD_DIRECTORY);
        if (dialog == nullptr || !boxes.Shown("does not exist")) return false;
        for (int i = 0; i < kChoosableComponents; ++i)
          EXPECT_TRUE(Installer().selection.Selected(static_cast<Component>(i)));
        EXPECT_FALSE(fs::exists(m_target));
        EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_TARGET_FIELD)), m_target);
        boxes.answers = {{"does not exist", gw::MBID_YES}};
        Press(dialog, DID_FORWARD);
        return true;
      },
      components(true),
      Script::OnDialog(IDD_COPY_ERROR,
                       [&](QWidget* dialog) {
                         EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_COPY_SOURCE)),
                                   m_media.File("Server/missing"));
                         EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_COPY_TARGET)),
                                   m_target + "/Server/missing");
                         EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_COPY_FAILURE)),
                                   "The open call failed with errno 2 (No such file or directory).");
                         Press(dialog, gw::DID_OK);
                       }),
      [&] {
        QWidget* dialog = VisibleDialog(IDD_DIRECTORY);
        if (dialog == nullptr || !Installer().done) return false;
        QApplication::processEvents();  // the last queued texts
        EXPECT_EQ(gw::QueryWindowText(dialog), kInstallingTitle);
        EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_COMPLETION_LINE)), kCompleteText);
        EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(dialog, ID_STATUS_LINE)), kPressExitText);
        EXPECT_EQ(gw::QuerySliderPosition(gw::WindowFromId(dialog, ID_PROGRESS)), 10);
        EXPECT_TRUE(gw::WindowFromId(dialog, ID_PROGRESS)->isVisible());
        EXPECT_FALSE(gw::WindowFromId(dialog, ID_TARGET_FIELD)->isVisible());
        EXPECT_FALSE(gw::IsWindowEnabled(gw::WindowFromId(dialog, DID_FORWARD)));
        Press(dialog, gw::DID_CANCEL);  // Exit: the installation is done, no question
        return true;
      },
  });
  boxes.answers = {{"does not exist", gw::MBID_NO}};
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(boxes.Shown("Are you sure you want to exit"));
  EXPECT_FALSE(fs::exists(m_target + "/Client/gward"));  // deselected
  std::ifstream server(m_target + "/Server/svconfig");
  std::string content((std::istreambuf_iterator<char>(server)), {});
  EXPECT_EQ(content, "setup program");  // after the failed file: the copy went on
  EXPECT_TRUE(fs::exists(m_target + "/Shutdown/shutdown"));
  EXPECT_TRUE(fs::exists(m_target + "/Document/README"));
  EXPECT_TRUE(fs::is_directory(m_target + "/NETCHIME"));
}

// The finishing steps through the windows: after the copying the objects are made and the setup
// program is started; Exit writes the settings files and the profile key, asks about the server
// (No) and ends with the closing dialog, the other windows hidden.
TEST_F(InstallWindowTest, ExitAfterTheCopyingRunsTheFinishingStepsAndTheClosingDialog) {
  MessageBoxes boxes;
  boxes.answers = {{"does not exist", gw::MBID_YES}};
  std::vector<std::string> started;
  std::string setupSaw;  // the Server.ini the setup program finds when it starts
  gw::install::FinishingSetup finishing;
  finishing.locations = CurrentSystemLocations(false);
  finishing.startProgram = [&](const std::vector<std::string>& command) {
    started.push_back(command.back());
    if (command.back() == m_target + "/Server/svconfig") {
      std::ifstream settings(m_target + "/Server/Server.ini");
      setupSaw.assign(std::istreambuf_iterator<char>(settings), {});
      EXPECT_EQ(gw::ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), m_target);
    }
    return pid_t(4242);
  };
  finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
  m_start.finishing = finishing;
  const int closing = IsLargeScreen() ? IDD_CLOSING_LARGE : IDD_CLOSING_SMALL;
  bool closingAlone = false;
  Script script(Then(ToTheCopying(m_target), {ExitWhenCopied(), Script::OnDialog(closing, [&](QWidget* dialog) {
                                                closingAlone = MessageBoxes::VisibleWindows() == 1;
                                                Press(dialog, gw::DID_OK);
                                              })}));
  EXPECT_EQ(RunInstaller(m_start), 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(closingAlone);
  EXPECT_EQ(started, std::vector<std::string>{m_target + "/Server/svconfig"});
  // What the setup program shows is what is installed: the first Server.ini is already there.
  EXPECT_EQ(setupSaw, ServerIniText("WARDEN1"));
  EXPECT_TRUE(boxes.Shown("Would you like to execute the Gridwarden Server now?"));
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), m_target);
  EXPECT_TRUE(fs::exists(m_target + "/Server/Server.ini"));
  EXPECT_TRUE(fs::exists(m_target + "/Client/client.ini"));
  EXPECT_TRUE(fs::exists(finishing.locations.applications + "/gridwarden-gward.desktop"));
  EXPECT_TRUE(fs::exists(finishing.locations.autostart + "/gridwarden-server.desktop"));
}

// A reinstallation into a folder typed on the directory page, whose server runs: before anything
// is copied the running-programs dialog lists that server; OK ends it, then the copying replaces
// its files.
TEST_F(InstallWindowTest, AReinstallOverARunningInstallationListsItsServerBeforeCopying) {
  MessageBoxes boxes;
  fs::create_directories(m_target + "/Server");
  const pid_t server = gw::test::kFirstFakePid + 7;
  m_proc.Add(gw::test::FakeProcess(server).Program(m_target + "/Server/gwserver"));
  bool listedBeforeCopying = false;
  Script script(Then(ToTheCopying(m_target),
                     {Script::OnDialog(IDD_RUNNING_PROGRAMS,
                                       [&](QWidget* dialog) {
                                         QWidget* list = gw::WindowFromId(dialog, ID_RUNNING_LIST);
                                         ASSERT_EQ(gw::ListItemCount(list), 1);
                                         EXPECT_EQ(gw::ListItemText(list, 0), m_target + "/Server/gwserver (process " +
                                                                                  std::to_string(server) + ")");
                                         listedBeforeCopying = !fs::exists(m_target + "/Client/gward");
                                         Press(dialog, gw::DID_OK);
                                       }),
                      ExitWhenCopied()}));
  EXPECT_EQ(RunInstaller(m_start), 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(listedBeforeCopying);
  // The fixture's process does not end; No to killing it leaves it at SIGTERM.
  EXPECT_EQ(gw::test::RecordedActions().sentSignals, (std::vector<std::pair<pid_t, int>>{{server, SIGTERM}}));
  EXPECT_TRUE(boxes.Shown("has not ended"));
  EXPECT_TRUE(fs::exists(m_target + "/Server/gwserver"));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Root's installation, installed before, whose service runs its server: the unit and the
// installation's profile name the target, and the fake process table holds the server in the
// unit's control group.
FinishingSetup ServiceInstalledBefore(const std::string& target, const gw::test::ProcFixture& proc, pid_t server) {
  FinishingSetup finishing;
  finishing.locations = CurrentSystemLocations(true);
  finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
  // The guard's process never starts anything real here.
  finishing.guardCommand = [](const std::vector<std::string>&) { return std::vector<std::string>{"true"}; };
  finishing.serviceSettle = std::chrono::milliseconds(0);
  finishing.upsWatchGap = [](const std::string&) { return std::string(); };
  fs::create_directories(target + "/Server");
  std::ofstream(target + "/Server/gwserver", std::ios::trunc) << "old server";
  fs::create_directories(finishing.locations.systemdUnits);
  std::ofstream(finishing.locations.systemdUnits + "/" + kServerUnitName)
      << ServerUnitText(ShippedServerUnit(), target).value_or("");
  std::ofstream(target + "/profile.ini") << "[Gridwarden]\nInstallDirectory=" << target << "\n";
  proc.Remove(server);
  proc.Add(gw::test::FakeProcess(server).Program(target + "/Server/gwserver"));
  std::ofstream(proc.Dir(server) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";
  return finishing;
}

// From the main window's Install command, with the service's server listed and OK pressed, to
// the component dialog's Next.
std::vector<Script::Step> UpgradeToTheCopying(const std::string& target) {
  std::vector<Script::Step> steps = {
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_INSTALL, 0)); },
      PressOn(IDD_RUNNING_PROGRAMS, gw::DID_OK),
  };
  std::vector<Script::Step> toCopying = ToTheCopying(target);
  steps.insert(steps.end(), toCopying.begin() + 1, toCopying.end());  // OK itself leads to the welcome
  return steps;
}

// An upgrade of root's installation over its running service. The server is listed at the start;
// OK there ends nothing: until the last question is answered the service runs. Then the service
// manager stops it (no signal: a clean SIGTERM would keep Restart=on-failure from ever starting
// it again), the files are replaced, and the service is started again at once, before the setup
// program opens. The setup program (its stand-in) makes the server listen on 64301: Exit
// restarts the service so that it does, without asking whether to start a server that runs, and
// the first client.ini connects to 64301.
TEST_F(InstallWindowTest, AnUpgradeOverTheRunningServiceStopsItAtTheCopyingAndRestartsItForTheNewSettings) {
  const pid_t server = gw::test::kFirstFakePid + 7;
  const std::vector<std::string> stop = {"stop", kServerUnitName};
  auto stopped = [&stop] {
    const auto commands = gw::test::RecordedActions().serviceCommands;
    return std::find(commands.begin(), commands.end(), stop) != commands.end();
  };
  // The service's stand-in: the service manager's stop ends the server. What the stop found of
  // the installed server: the old program, not yet replaced.
  std::string foundAtStop;
  m_start.endWait.sleep = [&](std::chrono::milliseconds) {
    if (!stopped() || !fs::exists(m_proc.Dir(server))) return;
    m_proc.Remove(server);
    foundAtStop = ReadFile(m_target + "/Server/gwserver");
  };
  const int closing = IsLargeScreen() ? IDD_CLOSING_LARGE : IDD_CLOSING_SMALL;
  MessageBoxes boxes;
  FinishingSetup finishing = ServiceInstalledBefore(m_target, m_proc, server);
  // The setup program's stand-in: the administrator makes the server listen on 64301.
  finishing.startProgram = [this](const std::vector<std::string>& command) {
    const std::string serverIni = m_target + "/Server/Server.ini";
    if (command.back() == m_target + "/Server/svconfig") {
      std::string text = ReadFile(serverIni);
      const auto at = text.find("ListeningPort=63333");
      if (at != std::string::npos) text.replace(at, 19, "ListeningPort=64301");
      std::ofstream(serverIni, std::ios::trunc) << text;
    }
    return pid_t(4242);
  };
  m_start.finishing = finishing;
  bool runningUntilTheLastQuestion = false;
  std::vector<Script::Step> steps = {
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_INSTALL, 0)); },
      Script::OnDialog(IDD_RUNNING_PROGRAMS, [&](QWidget* dialog) {
        QWidget* list = gw::WindowFromId(dialog, ID_RUNNING_LIST);
        ASSERT_EQ(gw::ListItemCount(list), 1);
        EXPECT_EQ(gw::ListItemText(list, 0), m_target + "/Server/gwserver (process " + std::to_string(server) +
                                                 "), the service " + kServerUnitName);
        Press(dialog, gw::DID_OK);
      }),
  };
  std::vector<Script::Step> toCopying = ToTheCopying(m_target, Script::OnDialog(IDD_COMPONENTS, [&](QWidget* dialog) {
    runningUntilTheLastQuestion = fs::exists(m_proc.Dir(server)) && gw::test::RecordedActions().serviceCommands.empty() &&
                                  gw::test::RecordedActions().sentSignals.empty();
    Press(dialog, DID_FORWARD);
  }));
  steps.insert(steps.end(), toCopying.begin() + 1, toCopying.end());  // OK itself leads to the welcome
  steps.push_back(ExitWhenCopied());
  steps.push_back(PressOn(closing, gw::DID_OK));
  Script script(steps);
  EXPECT_EQ(RunInstaller(m_start), 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(runningUntilTheLastQuestion);
  EXPECT_EQ(foundAtStop, "old server");  // stopped before its files were replaced
  EXPECT_EQ(ReadFile(m_target + "/Server/gwserver"), "server program");
  EXPECT_TRUE(gw::test::RecordedActions().sentSignals.empty());
  const std::vector<std::string> restart = {"restart", kServerUnitName};
  const std::vector<std::string> isActive = {"is-active", "--quiet", kServerUnitName};
  EXPECT_EQ(gw::test::RecordedActions().serviceCommands,
            (std::vector<std::vector<std::string>>{stop, {"daemon-reload"}, {"enable", kServerUnitName}, restart,
                                                   isActive, {"try-restart", kServerUnitName}, isActive}));
  EXPECT_FALSE(boxes.Shown(kStartServerQuestion));
  EXPECT_FALSE(boxes.Shown("is not running now"));
  // The first client.ini, written when the user left, connects to the port the setup program chose.
  const std::string clientIni = ReadFile(m_target + "/Client/client.ini");
  EXPECT_NE(clientIni.find("[WARDEN1]\nConnect Port=64301\n"), std::string::npos) << clientIni;
}

// A windowed upgrade over the running service, whose administrator keeps the setup program open
// (a real process here) and presses Exit meanwhile: the service is down for the copying only,
// started again before the setup program opens; Exit is refused while the setup program runs;
// once it has ended, having set the server's port to 61807, Exit restarts the service on the new
// settings and writes a client.ini that connects to 61807. The service's downtime is taken from
// the stand-in's clock: it ends before the setup program starts.
TEST_F(InstallWindowTest, AnUpgradeLeavesTheServiceDownForTheCopyingOnlyAndFinishesWhenTheSetupProgramHasEnded) {
  using Clock = std::chrono::steady_clock;
  const pid_t server = gw::test::kFirstFakePid + 7;
  FinishingSetup finishing = ServiceInstalledBefore(m_target, m_proc, server);
  const std::vector<std::string> stop = {"stop", kServerUnitName};
  Clock::time_point stoppedAt{}, setupStartedAt{};
  std::vector<std::vector<std::string>> commandsAtSetupStart;
  m_start.endWait.sleep = [&](std::chrono::milliseconds) {
    const auto commands = gw::test::RecordedActions().serviceCommands;
    if (std::find(commands.begin(), commands.end(), stop) == commands.end()) return;
    if (stoppedAt == Clock::time_point{}) stoppedAt = Clock::now();
    m_proc.Remove(server);
  };
  pid_t setup = 0;
  finishing.startProgram = [&](const std::vector<std::string>& command) {
    if (command.back() != m_target + "/Server/svconfig") return pid_t(4242);
    commandsAtSetupStart = gw::test::RecordedActions().serviceCommands;
    setupStartedAt = Clock::now();
    setup = gw::SpawnProgram("sleep", {"600"});  // the setup program, open until the test ends it
    return setup;
  };
  m_start.finishing = finishing;
  MessageBoxes boxes;
  bool refusedWhileOpen = false;
  bool nothingFinishedWhileOpen = false;
  const int closing = IsLargeScreen() ? IDD_CLOSING_LARGE : IDD_CLOSING_SMALL;
  std::vector<Script::Step> steps = UpgradeToTheCopying(m_target);
  steps.push_back([&] {
    QWidget* dialog = VisibleDialog(IDD_DIRECTORY);
    if (dialog == nullptr || !Installer().done || setup <= 0) return false;
    // Exit while the setup program runs.
    gw::SendMsg(dialog, gw::WM_COMMAND, gw::MpFrom2Short(gw::DID_CANCEL, 0), gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
    refusedWhileOpen = boxes.Shown(kSetupStillOpenText) && dialog->isVisible() && !Installer().quitting;
    nothingFinishedWhileOpen = !fs::exists(m_target + "/Client/client.ini") && !boxes.Shown(kStartServerQuestion);
    // The administrator sets the port and closes the setup program.
    const std::string serverIni = m_target + "/Server/Server.ini";
    std::string text = ReadFile(serverIni);
    const auto at = text.find("ListeningPort=63333");
    EXPECT_NE(at, std::string::npos) << text;
    if (at != std::string::npos) text.replace(at, 19, "ListeningPort=61807");
    std::ofstream(serverIni, std::ios::trunc) << text;
    EXPECT_EQ(::kill(setup, SIGTERM), 0);
    return true;
  });
  // Exit again until the installer has seen the setup program end.
  steps.push_back([&] {
    if (VisibleDialog(closing) != nullptr) return true;
    if (QWidget* dialog = VisibleDialog(IDD_DIRECTORY)) Press(dialog, gw::DID_CANCEL);
    return false;
  });
  steps.push_back(PressOn(closing, gw::DID_OK));
  Script script(steps);
  EXPECT_EQ(RunInstaller(m_start), 0);
  EXPECT_TRUE(script.Finished());
  if (setup > 0 && ::waitpid(setup, nullptr, WNOHANG) == 0) {
    ADD_FAILURE() << "the setup program's stand-in still runs";
    ::kill(setup, SIGKILL);
    ::waitpid(setup, nullptr, 0);
  }
  using Commands = std::vector<std::vector<std::string>>;
  const std::vector<std::string> restart = {"restart", kServerUnitName};
  // Stopped for the copying; the unit rewritten and the service started again before the setup
  // program opened.
  EXPECT_EQ(commandsAtSetupStart, (Commands{stop, {"daemon-reload"}, {"enable", kServerUnitName}, restart}));
  ASSERT_NE(stoppedAt, Clock::time_point{});
  ASSERT_NE(setupStartedAt, Clock::time_point{});
  EXPECT_LE(stoppedAt, setupStartedAt);
  RecordProperty("service_down_ms_before_setup_opened",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(setupStartedAt - stoppedAt).count()));
  EXPECT_TRUE(refusedWhileOpen);
  EXPECT_TRUE(nothingFinishedWhileOpen);
  // Restarted once more, for the setup program's settings, being active; never asked to be
  // started: it runs.
  const std::vector<std::string> isActive = {"is-active", "--quiet", kServerUnitName};
  EXPECT_EQ(gw::test::RecordedActions().serviceCommands,
            (Commands{stop, {"daemon-reload"}, {"enable", kServerUnitName}, restart, isActive,
                      {"try-restart", kServerUnitName}, isActive}));
  EXPECT_FALSE(boxes.Shown(kStartServerQuestion));
  EXPECT_FALSE(boxes.Shown("is not running now"));
  const std::string clientIni = ReadFile(m_target + "/Client/client.ini");
  EXPECT_NE(clientIni.find("[WARDEN1]\nConnect Port=61807\n"), std::string::npos) << clientIni;
  EXPECT_TRUE(gw::test::RecordedActions().sentSignals.empty());
}

// The service manager's stand-in in a death test's child: its calls go to standard error, where
// the parent reads them. It signals nothing.
class SayingServiceManager : public gw::SystemActions {
 public:
  int SendSignal(pid_t, int) override { return EPERM; }
  int ShutdownSystem() override { return EPERM; }
  int ControlService(const std::vector<std::string>& arguments) override {
    std::string line = "service manager:";
    for (const std::string& word : arguments) line += " " + word;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return 0;
  }
};

// A windowed upgrade ended at the moment the service manager has stopped the service: by a real
// SIGHUP (the terminal closed), SIGTERM or SIGINT, or by the window system going (the display's
// loss ends a Qt program with exit(1)). The installer starts the service again and says so on
// standard error before it ends as the signal (or exit) ends it.
TEST_F(InstallWindowTest, AnInstallerEndedWhileTheServiceIsStoppedStartsItAgainFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int signal;  // 0: the display's loss
    const char* said;
  };
  for (const Case& c : {Case{SIGHUP, "was ended by SIGHUP"}, Case{SIGTERM, "was ended by SIGTERM"},
                        Case{SIGINT, "was ended by SIGINT"}, Case{0, "is ending"}}) {
    SCOPED_TRACE(c.said);
    auto upgrade = [&] {
      gw::ReplaceSystemActions(std::make_unique<SayingServiceManager>());
      const pid_t server = gw::test::kFirstFakePid + 7;
      m_start.finishing = ServiceInstalledBefore(m_target, m_proc, server);
      // The stop has been made: the installer waits for the server to go.
      m_start.endWait.sleep = [&c](std::chrono::milliseconds) {
        if (c.signal == 0) std::exit(1);
        ::raise(c.signal);
        for (;;) ::pause();  // until the signal has ended the installer
      };
      MessageBoxes boxes;
      Script script(UpgradeToTheCopying(m_target));
      RunInstaller(m_start);
    };
    const std::string said = std::string("service manager: stop ") + kServerUnitName + "\n.*service manager: start " +
                             kServerUnitName + "\n.*install: the installation program " + c.said +
                             "; the Gridwarden Server, which it had stopped, is started again\\.";
    if (c.signal == 0) {
      EXPECT_EXIT(upgrade(), testing::ExitedWithCode(1), said);
    } else {
      EXPECT_EXIT(upgrade(), testing::KilledBySignal(c.signal), said);
    }
  }
}

// A copy that fails, answered with Exit: the installer ends at once, then says what it left in
// the target and what is not installed.
TEST_F(InstallWindowTest, ExitAfterAFailedCopySaysWhatWasLeftAndWhere) {
  MessageBoxes boxes;
  fs::create_directories(m_target);
  fs::remove(m_media.File("Server/svconfig"));
  Script script(Then(ToTheCopying(m_target), {PressOn(IDD_COPY_ERROR, DID_EXIT)}));
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(boxes.Shown("Gridwarden is not completely installed in " + m_target +
                          ". 2 files were copied there and are left in place: Client/gward, Server/gwserver. 4 files "
                          "are not installed: Server/svconfig, Shutdown/shutdown, Drivers/q1line.drv, "
                          "Document/README."));
  EXPECT_TRUE(fs::exists(m_target + "/Server/gwserver"));
  EXPECT_FALSE(fs::exists(m_target + "/Shutdown/shutdown"));
}

// Exit in that dialog leaves before anything is copied.
TEST_F(InstallWindowTest, ExitInTheRunningProgramsDialogBeforeCopyingLeavesTheTargetUntouched) {
  MessageBoxes boxes;
  fs::create_directories(m_target + "/Server");
  m_proc.Add(gw::test::FakeProcess(gw::test::kFirstFakePid + 7).Program(m_target + "/Server/gwserver"));
  Script script(Then(ToTheCopying(m_target), {PressOn(IDD_RUNNING_PROGRAMS, DID_EXIT)}));
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(gw::test::RecordedActions().sentSignals.empty());
  EXPECT_FALSE(fs::exists(m_target + "/Client"));
}

// The directory page proposes the installation that exists: the user's from the profile; root's
// from the unit the installer wrote, confirmed by the installation's own profile.
TEST_F(InstallWindowTest, TheDirectoryPageProposesTheExistingInstallation) {
  struct Case {
    const char* who;
    bool root;
  };
  for (const Case& c : {Case{"a user", false}, Case{"root", true}}) {
    SCOPED_TRACE(c.who);
    MessageBoxes boxes;
    boxes.answers = {{"Are you sure you want to exit", gw::MBID_YES}};
    const std::string existing = m_dir.File(std::string("installed by ") + c.who + " 100%");
    fs::create_directories(existing + "/Server");
    FinishingSetup finishing;
    finishing.locations = CurrentSystemLocations(c.root);
    if (c.root) {
      fs::create_directories(finishing.locations.systemdUnits);
      std::ofstream(finishing.locations.systemdUnits + "/gwserver.service")
          << ServerUnitText(ShippedServerUnit(), existing).value_or("");
      std::ofstream(existing + "/profile.ini") << "[Gridwarden]\nInstallDirectory=" << existing << "\n";
    } else {
      ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", existing));
    }
    m_start.finishing = finishing;
    std::string proposed;
    std::vector<Script::Step> steps = ToTheCopying(m_target);
    steps.resize(3);  // up to the directory dialog
    steps.push_back(Script::OnDialog(IDD_DIRECTORY, [&](QWidget* dialog) {
      proposed = gw::QueryWindowText(gw::WindowFromId(dialog, ID_TARGET_FIELD));
      Press(dialog, gw::DID_CANCEL);
    }));
    Script script(steps);
    EXPECT_EQ(RunInstaller(m_start), 1);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(proposed, existing);
    fs::remove_all(finishing.locations.systemdUnits);
    gw::ProfileDeleteKey("Gridwarden", "InstallDirectory");
  }
}

// The client's menu entry belongs to an installation in another folder: after the component
// dialog, before anything is copied, the installer names that installation and the entry and
// asks. No brings the directory dialog back with nothing copied and the entry as it was; Yes
// installs, and the entry then names the new folder.
TEST_F(InstallWindowTest, AnotherInstallationsEntriesAreTakenOverOnlyWhenTheUserSaysSo) {
  const FinishingSetup finishing = UseFinishingSteps(false);
  const std::string other = m_dir.File("other installation");
  fs::create_directories(other + "/Client");
  const DesktopObject* client = nullptr;
  for (const DesktopObject& object : DesktopObjectTable())
    if (object.kind == DesktopObjectKind::Program && std::string(object.program) == "gward") client = &object;
  ASSERT_NE(client, nullptr);
  const std::string entry = finishing.locations.applications + "/" + ProgramEntryName(*client);
  fs::create_directories(finishing.locations.applications);
  std::ofstream(entry) << ProgramEntryText(*client, other, "");
  const std::string question = "The Gridwarden installation in " + other + " is started through:\n  " + entry;
  const int closing = IsLargeScreen() ? IDD_CLOSING_LARGE : IDD_CLOSING_SMALL;

  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    MessageBoxes boxes;
    boxes.answers = {{"does not exist", gw::MBID_YES}, {"Are you sure you want to exit", gw::MBID_YES}};
    if (yes) boxes.answers.emplace_back("anyway?", gw::MBID_YES);
    // Whether the question comes before the copying: seen when it is asked.
    bool askedBeforeCopying = false;
    const gw::MessageBoxSink answer = gw::SetMessageBoxSink(nullptr);
    gw::SetMessageBoxSink([&](const gw::MessageBoxRequest& r) {
      if (r.text.find(question) != std::string::npos)
        askedBeforeCopying = !fs::exists(m_target + "/Client/gward") &&
                             r.text.find("Do you want to install into " + m_target + " anyway?") != std::string::npos;
      return answer(r);
    });
    std::vector<Script::Step> steps = ToTheCopying(m_target);
    if (yes) {
      steps.push_back(ExitWhenCopied());
      steps.push_back(PressOn(closing, gw::DID_OK));
    } else {
      steps.push_back(PressOn(IDD_DIRECTORY, gw::DID_CANCEL));  // the directory dialog again
    }
    Script script(steps);
    EXPECT_EQ(RunInstaller(m_start), yes ? 0 : 1);
    gw::SetMessageBoxSink(answer);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(askedBeforeCopying);
    EXPECT_EQ(fs::exists(m_target + "/Client/gward"), yes);
    std::ifstream file(entry);
    const std::string now{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(now.find("Path=" + (yes ? m_target : other) + "/Client\n"), std::string::npos) << now;
  }
}

// Over an installation of the same media the component dialog shows as required what the
// upgrade needs (files are replaced one at a time: about its largest file), not the size of
// everything; Cancel then leaves with nothing copied.
TEST_F(InstallWindowTest, OverAnInstallationTheComponentDialogShowsWhatTheUpgradeNeeds) {
  MessageBoxes boxes;
  boxes.answers = {{"Are you sure you want to exit", gw::MBID_YES}};
  for (const char* file : {"Client/gward", "Server/gwserver", "Server/svconfig", "Shutdown/shutdown",
                           "Drivers/q1line.drv", "Document/README"}) {
    fs::create_directories(fs::path(m_target + "/" + file).parent_path());
    fs::copy_file(m_media.File(file), m_target + "/" + file);
  }
  std::string shown;
  auto components = Script::OnDialog(IDD_COMPONENTS, [&](QWidget* dialog) {
    shown = gw::QueryWindowText(gw::WindowFromId(dialog, ID_SPACE_REQUIRED));
    Press(dialog, gw::DID_CANCEL);
  });
  Script script(ToTheCopying(m_target, components));
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  // 300,000 and the largest file, "shutdown client"; a fresh installation shows 300,068 bytes.
  EXPECT_EQ(shown, "300,015 bytes");
}

// Each Alt key of a dialog has one target: a letter marked twice would press only one of its
// controls.
TEST_F(InstallWindowTest, EveryAltKeyOfADialogHasOneTarget) {
  const auto& dialogs = gw::ProgramResources().Script().dialogs;
  ASSERT_TRUE(dialogs.count(IDD_DIRECTORY));
  for (const auto& [id, dialog] : dialogs) {
    std::map<char, std::string> keys;
    for (const auto& control : dialog.controls) {
      const std::size_t tilde = control.text.find('~');
      if (tilde == std::string::npos || tilde + 1 >= control.text.size()) continue;
      const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(control.text[tilde + 1])));
      const auto [at, fresh] = keys.emplace(key, control.text);
      EXPECT_TRUE(fresh) << "dialog " << id << ": \"" << at->second << "\" and \"" << control.text << "\"";
    }
  }
}

// Root's unit belongs to another installation whose service runs: the window does not offer to
// take it over. It says which server runs and how to stop it, and the directory dialog comes
// back with nothing copied, the unit as it was and the service left running.
TEST_F(InstallWindowTest, AnotherInstallationWhoseServiceRunsIsNotTakenOver) {
  const FinishingSetup finishing = UseFinishingSteps(true);
  const std::string other = m_dir.File("other installation");
  fs::create_directories(other + "/Server");
  fs::create_directories(finishing.locations.systemdUnits);
  const std::string unit = finishing.locations.systemdUnits + "/" + kServerUnitName;
  const std::string unitText = ServerUnitText(ShippedServerUnit(), other).value_or("");
  std::ofstream(unit) << unitText;
  const pid_t server = gw::test::kFirstFakePid + 8;
  m_proc.Add(gw::test::FakeProcess(server).Program(other + "/Server/gwserver"));
  std::ofstream(m_proc.Dir(server) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";

  MessageBoxes boxes;
  boxes.answers = {{"does not exist", gw::MBID_YES}, {"anyway?", gw::MBID_YES}, {"Are you sure you want to exit", gw::MBID_YES}};
  bool directoryAgain = false;
  std::vector<Script::Step> steps = ToTheCopying(m_target);
  steps.push_back(Script::OnDialog(IDD_DIRECTORY, [&](QWidget* dialog) {
    directoryAgain = !fs::exists(m_target + "/Server/gwserver");
    Press(dialog, gw::DID_CANCEL);
  }));
  Script script(steps);
  EXPECT_EQ(RunInstaller(m_start), 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(directoryAgain);
  EXPECT_TRUE(boxes.Shown("The server of the Gridwarden installation in " + other + " is running: " + other +
                          "/Server/gwserver (process " + std::to_string(server) + "), the service " + kServerUnitName +
                          ".\nStop it first with \"systemctl stop " + kServerUnitName + "\"."));
  EXPECT_FALSE(boxes.Shown("anyway?"));
  EXPECT_FALSE(fs::exists(m_target + "/Server/gwserver"));
  std::ifstream file(unit);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), unitText);
  EXPECT_TRUE(gw::test::RecordedActions().serviceCommands.empty());
  EXPECT_TRUE(gw::test::RecordedActions().sentSignals.empty());
}

// Only components whose files are on the media are offered; a choice that does not fit in the
// free space is refused at Next, with a message, and nothing is copied.
TEST_F(InstallWindowTest, OnlyComponentsOnTheMediaAreOfferedAndAChoiceThatDoesNotFitIsRefused) {
  MessageBoxes boxes;
  boxes.answers = {{"does not exist", gw::MBID_YES}};
  fs::remove_all(m_media.File("Shutdown"));
  // A client larger than any disk the test runs on; sparse, so it takes no room itself.
  fs::resize_file(m_media.File("Client/gward"), std::uint64_t{1} << 42);
  const gw::test::ScopedFileSizeLimit noHugeCopy(std::uint64_t{64} << 20);
  bool refused = false;
  auto components = Script::OnDialog(IDD_COMPONENTS, [&](QWidget* dialog) {
    QWidget* shutdown = gw::WindowFromId(dialog, 704);
    EXPECT_EQ(gw::QueryCheck(shutdown), 0);
    EXPECT_FALSE(gw::IsWindowEnabled(shutdown));
    EXPECT_FALSE(Installer().selection.Selected(Component::Shutdown));
    EXPECT_TRUE(gw::IsWindowEnabled(gw::WindowFromId(dialog, 702)));
    gw::SendMsg(dialog, gw::WM_COMMAND, gw::MpFrom2Short(DID_FORWARD, 0), gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
    refused = boxes.Shown("The components you have chosen need ") && dialog->isVisible();
    qobject_cast<QAbstractButton*>(gw::WindowFromId(dialog, 702))->click();  // no client
    Press(dialog, DID_FORWARD);
  });
  Script script(Then(ToTheCopying(m_target, components), {ExitWhenCopied()}));
  EXPECT_EQ(RunInstaller(m_start), 0);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(refused);
  EXPECT_FALSE(fs::exists(m_target + "/Client/gward"));
  EXPECT_FALSE(fs::exists(m_target + "/Shutdown"));
  EXPECT_TRUE(fs::exists(m_target + "/Server/gwserver"));
}

}  // namespace
