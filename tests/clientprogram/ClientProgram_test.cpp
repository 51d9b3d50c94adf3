// The client program as a user meets it, against a headless gwserver on the simulated UPS: the
// start with its command line, registration and the pages, the title, Log In and Log Out, the
// server going away, a refused Select System at start, Close; and, as a child process, what
// happens before any window (another copy, a power shutdown).
#include "ClientHarness.h"
#include "EndToEndSupport.h"
#include "QtTestApp.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"
#include "client/app/Application.h"
#include "client/app/KeepAliveTimer.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/MainMenu.h"
#include "client/app/OpenDialogTable.h"
#include "client/app/StartChecks.h"
#include "client/app/Translate.h"
#include "client/config/AddActionModel.h"
#include "client/config/ClientSettings.h"
#include "client/config/EventManagerDlg.h"
#include "client/config/IniFile.h"
#include "client/framework/ClientState.h"
#include "client/framework/Gauge.h"
#include "client/framework/MonthCalendar.h"
#include "client/framework/MonitorStatusBar.h"
#include "client/framework/StatusBar.h"
#include "client/views/ClientViewHost.h"
#include "client/views/MainDlg.h"
#include "client/views/SelectSystemLogic.h"
#include "common/TranslateText.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ListControls.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "server/model/AuthFile.h"
#include "server/service/tests/LoopbackClient.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gw::test {
namespace {

// Pages that only say that they were made and refreshed.
class CountingPage : public CNotebookPage {
 public:
  CountingPage(PageKind kind, QWidget* notebook, std::vector<std::string>& log) : m_kind(kind), m_log(log) {
    m_window = CreateWindow(notebook, nullptr, "static", 1000 + static_cast<int>(kind), "page", {0, 0, 50, 50});
  }
  ~CountingPage() override { DestroyWindow(m_window); }
  PageKind Kind() const override { return m_kind; }
  QWidget* PageWindow() const override { return m_window; }
  void Refresh() override { m_log.push_back("refresh " + std::to_string(static_cast<int>(m_kind))); }

 private:
  PageKind m_kind;
  std::vector<std::string>& m_log;
  QWidget* m_window = nullptr;
};

class CountingFactory : public NotebookPageFactory {
 public:
  std::unique_ptr<CNotebookPage> MakePage(PageKind kind, QWidget* notebook) override {
    log.push_back("make " + std::to_string(static_cast<int>(kind)));
    return std::make_unique<CountingPage>(kind, notebook, log);
  }
  int Made() const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("make", 0) == 0; }));
  }
  std::vector<std::string> log;
};

// Acts on dialog `dialogId` once it is up, from whichever event loop runs then (a modal one
// too), while the watch lives: unlike WhenDialogShown, nothing of it outlives the test, also
// when the dialog never comes.
class DialogWatch {
 public:
  DialogWatch(int dialogId, std::function<void(QWidget* dialog)> action) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, dialogId, action = std::move(action)] {
      QWidget* dialog = FindDialog(dialogId);
      if (!dialog) return;
      m_timer.stop();
      action(dialog);
    });
  }
  void Start() { m_timer.start(10); }

 private:
  QTimer m_timer;
};

// Runs `onShow` as each top-level window is shown, from the show itself: a window that comes
// and goes between two turns of a timer is still seen.
class ShownWindows : public QObject {
 public:
  explicit ShownWindows(std::function<void()> onShow) : m_onShow(std::move(onShow)) {
    QApplication::instance()->installEventFilter(this);
  }
  ~ShownWindows() override { QApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      m_onShow();
    }
    return false;
  }

 private:
  std::function<void()> m_onShow;
};

class ClientProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClientResources();
    RegisterGaugeClass();  // the program's main registers it for the Summary pages' meters
    static_cast<void>(RegisterStatusBarClasses());
    m_ini = m_dir.Write("client.ini", "[Application]\nServer Name=ALPHA\n\n[ALPHA]\nConnect Port=1\n");
  }

  // Starts the simulated UPS and a headless gwserver on it (q1line), with a user admin/secret.
  // With `takenPort` (a port another socket holds) the server cannot listen and serves its
  // clients through shared memory.
  void StartServer(int takenPort = 0) {
    ups = std::make_unique<SimulatedUpsProcess>("q1");
    ASSERT_FALSE(ups->Port().empty());
    install.AddShippedDriver("q1line");
    install.WriteSettings("q1line", ups->Port(), 200);
    if (takenPort) {
      m_dir.Write("Server.ini", "[Driver]\r\nDriverFile=q1line\r\n\r\n[Application]\r\nListeningPort=" +
                                    std::to_string(takenPort) + "\r\n\r\n[Communications]\r\nPort=" + ups->Port() +
                                    "\r\nPollInterval=200\r\n\r\n");
      std::filesystem::copy_file(m_dir.File("Server.ini"), install.ServerDirectory() + "/Server.ini",
                                 std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(WriteAuthFile(install.ServerDirectory() + "/AuthFile.dat", {MakeAuthLine("admin", "secret", 4096)}));
    server = std::make_unique<ServerProcess>(install.ServerDirectory());
    if (takenPort) {
      ASSERT_FALSE(server->WaitForLine("clients through shared memory").empty()) << server->Output();
      return;
    }
    port = ClientPort(*server);
    ASSERT_GT(port, 0) << server->Output();
  }

  // Runs the client in process with `args` after the program's path; `script` runs from its
  // event loop once the main window is up and must end the client.
  int RunClient(const std::vector<std::string>& args, std::function<void(QWidget* main)> script,
                bool realPages = false) {
    app = std::make_unique<CApplication>();
    app->Tables().settingsFile = m_ini;
    app->SetComputerNameSource([] { return std::string("HOST"); });
    if (keepAlivePeriod.count() > 0) app->SetKeepAlivePeriod(keepAlivePeriod);
    if (!realPages) app->SetNotebookPageFactory(&pages);
    std::vector<std::string> store{"gward"};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (script) WhenDialogShown(103, std::move(script), 60000);
    const int code = app->Run(static_cast<int>(store.size()), argv.data());
    app.reset();
    return code;
  }

  // The main menu's command, as the menu sends it.
  void Menu(QWidget* main, int command) { PostMsg(main, WM_COMMAND, MpFrom2Short(static_cast<std::uint16_t>(command), 0), MpFrom2Short(CMDSRC_MENU, 0)); }
  bool MenuEnabled(QWidget* main, int id) { return IsMenuItemEnabled(QueryMenuBar(main), id); }
  // The hover text of the status bar's login icon.
  std::string LoginIconText() {
    CMonitorStatusBar* bar = MainStatusBar();
    if (!bar) return "(no bar)";
    for (int n : {2, 3}) {
      const std::string text = bar->GetPanel(n)->GetHoverText();
      if (!text.empty()) return text;
    }
    return "";
  }

  std::string Ini() const { return m_dir.Read("client.ini"); }

  // The next message box waits, as a box on screen does, until `release` is set: `held` meanwhile.
  void HoldNextBox(bool& held, const bool& release) {
    boxes.OnNextBox([&held, &release](const MessageBoxRequest&) {
      held = true;
      PumpUntil([&] { return release; }, 120000);
      held = false;
    });
  }

  // The status bar's icons of the link, the login and the UPS shown now, each as its number and
  // hover text (the new-alarms icon, 11, stands apart).
  static std::vector<std::string> ShownIcons() {
    std::vector<std::string> shown;
    CMonitorStatusBar* bar = MainStatusBar();
    for (int n = 1; bar && n <= SB_NUM_ICONS; ++n) {
      if (n == 11) continue;
      const std::string text = bar->GetPanel(n)->GetHoverText();
      if (!text.empty()) shown.push_back(std::to_string(n) + " " + text);
    }
    return shown;
  }

  // Whether the main window's pages show their readings as current: the notebook and the page
  // shown are enabled (a disabled one draws greyed, its meters' values in grey). False while no
  // page is made.
  bool PagesShowReadingsCurrent() const {
    auto* main = app ? dynamic_cast<CMainDlg*>(app->MainView()) : nullptr;
    CNotebookPage* summary = main ? main->Page(PageKind::SummaryVertical) : nullptr;
    return summary && main->ReadingsShownCurrent() && IsWindowEnabled(summary->PageWindow());
  }
  bool PagesShowReadingsGreyed() const {
    auto* main = app ? dynamic_cast<CMainDlg*>(app->MainView()) : nullptr;
    CNotebookPage* summary = main ? main->Page(PageKind::SummaryVertical) : nullptr;
    return summary && !main->ReadingsShownCurrent() && !IsWindowEnabled(summary->PageWindow());
  }

  TempDir m_dir;
  std::string m_ini;
  TestInstallation install;
  std::unique_ptr<SimulatedUpsProcess> ups;
  std::unique_ptr<ServerProcess> server;
  int port = 0;
  MessageBoxRecorder boxes;
  CountingFactory pages;
  std::unique_ptr<CApplication> app;
  std::chrono::milliseconds keepAlivePeriod{0};  // 0: the program's own
};

TEST_F(ClientProgram, TheCommandLineWinsTheRegistrationMakesThePagesOnceAndTheTitleNamesTheSystem) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  bool ran = false;
  const int code = RunClient({"/system=127.0.0.1", "-PORT=" + std::to_string(port)}, [&](QWidget* main) {
    ran = true;
    PictureOnFailure picture([main] { return main; });
    ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000)) << server->Output();
    EXPECT_EQ(pages.Made(), 6);
    EXPECT_EQ(app->GetCurrentPage(), 0);
    EXPECT_EQ(QueryWindowText(main), "Gridwarden - 127.0.0.1");
    EXPECT_EQ(app->SystemName(), "127.0.0.1");
    EXPECT_EQ(app->m_nPort, port);
    EXPECT_GT(app->Tables().variables.Count, 0);
    EXPECT_GT(app->Tables().events.Count, 0);
    EXPECT_TRUE(PumpUntil([this] { return StatusRecord().bLinkDown == 0 && !LoginIconText().empty(); }));
    EXPECT_EQ(LoginIconText(), "Logged out");
    // More replies and notices never make the pages again.
    EXPECT_EQ(ups->Command("utility-fail").rfind("OK", 0), 0u);
    const std::int32_t events = app->Tables().events.Count;
    EXPECT_TRUE(PumpUntil([&] {
      for (std::int32_t e = 0; e < events; ++e) {
        if (app->Tables().events.Events[static_cast<std::size_t>(e)].State == 1) return true;
      }
      return false;
    }, 30000));
    EXPECT_EQ(pages.Made(), 6);
    PictureOnFailure::Save(main, "MainWindowAfterRegistration");
    Menu(main, IDM_EXIT);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(code, 0);
  // The connection was written: the system in use and its port.
  ApplicationSettings settings;
  ReadApplicationSettings(m_ini, "HOST", settings);
  EXPECT_EQ(settings.systemName, "127.0.0.1");
  EXPECT_EQ(settings.port, port);
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts()[0];
}

TEST_F(ClientProgram, ARefusedSelectSystemAtStartEndsRunWithZero) {
  bool selectShown = false;
  WhenDialogShown(173, [&](QWidget* select) {
    selectShown = true;
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(select, 2));
  }, 60000);
  // Port 1 of the loopback answers nothing: the first connection fails.
  EXPECT_EQ(RunClient({"-SYSTEM=127.0.0.1", "/PORT=1"}, nullptr), 0);
  EXPECT_TRUE(selectShown);
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Failed to connect with specified server and port (127.0.0.1, 1)");
  EXPECT_EQ(texts[1], "You are not connected with any systems.  Do you wish to exit Gridwarden?");
}

// An open dialog as the dispatcher sees it: what it is told of the login and the replies it gets.
struct RecordingDialog : OpenDialog {
  void CloseOpenDialog(int result) override { log.push_back("closed " + std::to_string(result)); }
  void EnableControls(int enable) override { log.push_back("enable " + std::to_string(enable)); }
  bool OnReply(int code, std::string_view body) override {
    log.push_back(std::to_string(code) + "," + std::string(body));
    return true;
  }
  std::vector<std::string> log;
};

TEST_F(ClientProgram, LogInLogOutAndARefusedPassword) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  RecordingDialog logSetup, shutdownClients;
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000));
    app->OpenDialogTable.Enter(SLOT_SHUTDOWN_CLIENTS, &shutdownClients);
    // A reply for an open dialog reaches it through its slot.
    ASSERT_GT(app->SendRequest("120"), 0);
    EXPECT_TRUE(PumpUntil([&] { return !shutdownClients.log.empty(); }, 30000));
    EXPECT_EQ(shutdownClients.log, std::vector<std::string>{"121,"});
    // The server answers one connection in order: with the 121 in, the 151 of the logging
    // settings asked for at registration has been handled, and no reply the test did not ask
    // for can reach the Log Setup slot any more.
    app->OpenDialogTable.Enter(SLOT_LOG_SETUP, &logSetup);
    EXPECT_TRUE(MenuEnabled(main, IDM_LOG_IN));
    EXPECT_FALSE(MenuEnabled(main, IDM_LOG_OUT));

    // The right password.
    WhenDialogShown(168, [](QWidget* login) {
      SetText(login, 226, "admin");
      SetText(login, 246, "secret");
      EXPECT_TRUE(Click(login, 1));
    });
    Menu(main, IDM_LOG_IN);
    ASSERT_TRUE(PumpUntil([&] { return app->m_bLoggedIn; }, 30000)) << server->Output();
    EXPECT_EQ(LoginIconText(), "Logged in");
    EXPECT_FALSE(MenuEnabled(main, IDM_LOG_IN));
    EXPECT_TRUE(MenuEnabled(main, IDM_LOG_OUT));
    EXPECT_EQ(logSetup.log, std::vector<std::string>{"enable 1"});

    // Log Out.
    Menu(main, IDM_LOG_OUT);
    ASSERT_TRUE(PumpUntil([&] { return !app->m_bLoggedIn; }));
    EXPECT_EQ(LoginIconText(), "Logged out");
    EXPECT_TRUE(MenuEnabled(main, IDM_LOG_IN));
    EXPECT_FALSE(MenuEnabled(main, IDM_LOG_OUT));
    EXPECT_EQ(logSetup.log, (std::vector<std::string>{"enable 1", "enable 0"}));

    // A wrong one: the prompt with its message and empty fields.
    bool prompted = false;
    WhenDialogShown(168, [](QWidget* login) {
      SetText(login, 226, "admin");
      SetText(login, 246, "wrong");
      EXPECT_TRUE(Click(login, 1));
    });
    WhenDialogShown(170, [&](QWidget* prompt) {
      prompted = true;
      EXPECT_EQ(Text(prompt, 483), "Your attempt to log in was unsuccessful, please try again");
      EXPECT_EQ(Text(prompt, 226), "");
      EXPECT_EQ(Text(prompt, 246), "");
      EXPECT_TRUE(Click(prompt, 2));
    }, 30000);
    Menu(main, IDM_LOG_IN);
    EXPECT_TRUE(PumpUntil([&] { return prompted && FindDialog(170) == nullptr; }, 30000)) << server->Output();
    EXPECT_FALSE(app->m_bLoggedIn);
    EXPECT_TRUE(MenuEnabled(main, IDM_LOG_IN));
    EXPECT_EQ(logSetup.log, (std::vector<std::string>{"enable 1", "enable 0", "enable 0"}));
    Menu(main, IDM_EXIT);
  });
  EXPECT_EQ(code, 0);
  // Exit ended the open dialogs.
  EXPECT_EQ(logSetup.log.back(), "closed 2");
  EXPECT_EQ(shutdownClients.log.back(), "closed 2");
}

// Display Options holds the client's own settings: it opens before any login.
TEST_F(ClientProgram, DisplayOptionsOpensBeforeLogin) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000));
    ASSERT_FALSE(app->m_bLoggedIn);
    EXPECT_TRUE(MenuEnabled(main, IDM_DISPLAY_OPTIONS));
    bool shown = false;
    WhenDialogShown(161, [&](QWidget* options) {
      shown = true;
      EXPECT_TRUE(Click(options, 2));
    }, 30000);
    Menu(main, IDM_DISPLAY_OPTIONS);
    EXPECT_TRUE(PumpUntil([&] { return shown && FindDialog(161) == nullptr; }, 30000));
    EXPECT_TRUE(boxes.Texts().empty());
    Menu(main, IDM_EXIT);
  }, true);
  EXPECT_EQ(code, 0);
}

// Display > Options... from the keyboard before any login, as a user opens it: Alt with the
// Display menu's letter, then the letter of "Options...", time after time, in each shipped
// language (chosen in the dialog itself). A letter that two menus share goes to each in turn,
// so every other try opened the other menu, where the Options letter does nothing at all.
TEST_F(ClientProgram, TheKeyboardOpensDisplayOptionsBeforeLoginInEveryLanguage) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  // The key of the letter after "~" (the shipped mnemonics are letters A to Z).
  const auto key = [](const std::string& text) {
    const std::size_t at = text.find('~');
    if (at == std::string::npos || at + 1 >= text.size()) return Qt::Key_unknown;
    return static_cast<Qt::Key>(QString::fromStdString(text.substr(at + 1, 1)).toUpper().at(0).unicode());
  };
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    // The window system makes the main window the active one again after a menu or a dialog;
    // the offscreen platform leaves the last one active.
    const auto activate = [main] {
      while (QWidget* open = QApplication::activePopupWidget()) open->close();
      main->activateWindow();
      return QTest::qWaitForWindowActive(main);
    };
    [&] {
      ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000));
      ASSERT_FALSE(app->m_bLoggedIn);
      QMenuBar* bar = QueryMenuBar(main);
      QWidget* displayMenu = QuerySubmenu(bar, IDM_DISPLAY);
      ASSERT_NE(displayMenu, nullptr);
      ASSERT_TRUE(activate());
      // The languages in the dialog's list order; the last try in each chooses the next one.
      const std::vector<std::string> languages{"EN", "FR", "GE", "SP"};
      for (std::size_t language = 0; language < languages.size(); ++language) {
        ASSERT_EQ(ClientLanguage(), languages[language]);
        const std::string menuText = QueryMenuItemText(bar, IDM_DISPLAY);
        const Qt::Key menuKey = key(menuText);
        const Qt::Key optionsKey = key(QueryMenuItemText(bar, IDM_DISPLAY_OPTIONS));
        ASSERT_NE(menuKey, Qt::Key_unknown) << menuText;
        ASSERT_NE(optionsKey, Qt::Key_unknown) << languages[language];
        for (int attempt = 1; attempt <= 3; ++attempt) {
          const std::string where = languages[language] + " attempt " + std::to_string(attempt);
          const int next = attempt == 3 && language + 1 < languages.size() ? static_cast<int>(language + 1) : -1;
          bool shown = false;
          QPointer<QWidget> window;
          WhenDialogShown(161, [&shown, &window, next](QWidget* options) {
            shown = true;
            window = options;
            if (next < 0) {
              EXPECT_TRUE(Click(options, DID_CANCEL));
              return;
            }
            EXPECT_TRUE(ListSelectItem(Control(options, 313), next));
            EXPECT_TRUE(Click(options, DID_OK));
          }, 5000);
          QTest::keyClick(main, menuKey, Qt::AltModifier);
          QWidget* popup = QApplication::activePopupWidget();
          auto* menu = qobject_cast<QMenu*>(popup);
          EXPECT_EQ(popup, displayMenu) << where << ": Alt+" << static_cast<char>(menuKey) << " opened "
                                        << (menu ? menu->title().toStdString() : std::string("nothing")) << ", not "
                                        << menuText;
          if (popup) QTest::keyClick(popup, optionsKey);
          // Until the dialog's window is gone (its activation must not come after the main window's),
          // past the watch's own limit: a dialog that never came has been reported and forgotten.
          EXPECT_TRUE(PumpUntil([&] { return shown && window.isNull(); }, 6000))
              << where << ": Display Options did not open";
          ASSERT_TRUE(activate()) << where;
        }
      }
      EXPECT_TRUE(boxes.Texts().empty());
    }();
    Menu(main, IDM_EXIT);
  }, true);
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
  EXPECT_EQ(code, 0);
}

// Control > Schedule Command... logged out, as a user meets it: the login prompt comes first;
// choosing the item again brings that prompt forward, and once Escape has ended it, the schedule
// itself; there is never a second prompt or a second schedule, and Escape ends the schedule.
TEST_F(ClientProgram, ScheduleCommandIsOneWindowThatAChoiceBringsForwardAndEscapeEnds) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  static_cast<void>(RegisterCalendarClasses());  // as the program's main does
  constexpr int kSchedule = 139;
  constexpr int kPrompt = 170;
  // The menu's command, handled before this returns (the dialog a regression would open runs
  // its loop inside, where the guard ends it).
  const auto choose = [](QWidget* main) {
    SendMsg(main, WM_COMMAND, MpFrom2Short(IDM_SCHEDULE_COMMAND, 0), MpFrom2Short(CMDSRC_MENU, 0));
  };
  bool prompted = false, scheduled = false;
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    [&] {
      ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000));
      ASSERT_FALSE(app->m_bLoggedIn);
      WhenDialogShown(kPrompt, [&](QWidget* prompt) {
        prompted = true;
        ExpectChoosingAgainBringsForward(prompt, kPrompt, main, [&] { choose(main); });
        CloseGestures().front().close(prompt);
      }, 30000);
      WhenDialogShown(kSchedule, [&](QWidget* schedule) {
        scheduled = true;
        ExpectChoosingAgainBringsForward(schedule, kSchedule, main, [&] { choose(main); });
        EXPECT_EQ(ShownDialogCount(kPrompt), 0);
        CloseGestures().front().close(schedule);
        EXPECT_TRUE(PumpUntil([&] { return FindDialog(kSchedule) == nullptr; }, 5000)) << "Escape left it open";
        if (FindDialog(kSchedule)) {
          EXPECT_TRUE(Click(schedule, DID_OK));
        }
      }, 30000);
      Menu(main, IDM_SCHEDULE_COMMAND);
      EXPECT_TRUE(PumpUntil([&] { return prompted && scheduled && FindDialog(kSchedule) == nullptr; }, 60000));
    }();
    Menu(main, IDM_EXIT);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(scheduled);
}

TEST_F(ClientProgram, TheServerStoppingBringsSelectSystemWhereNoKeepsItOpen) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000));
    int asked = 0;
    WhenDialogShown(173, [&](QWidget* select) {
      PictureOnFailure picture([select] { return select; });
      // Cancel with no link asks; No keeps the dialog open, Yes ends the client.
      boxes.QueueAnswer(MBID_NO);
      EXPECT_TRUE(Click(select, 2));
      asked = static_cast<int>(boxes.Boxes().size());
      EXPECT_NE(FindDialog(173), nullptr);
      boxes.QueueAnswer(MBID_YES);
      EXPECT_TRUE(Click(select, 2));
    }, 60000);
    EXPECT_EQ(server->Stop(SIGTERM), 0);
    // The rest happens in the message box's and the dialog's own loops.
    PumpUntil([&] { return asked > 0; }, 60000);
    static_cast<void>(main);
  });
  EXPECT_EQ(code, 0);
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "The server has exited.  You will need to select another system to continue");
  EXPECT_EQ(texts[1], "You are not connected with any systems.  Do you wish to exit Gridwarden?");
  EXPECT_EQ(texts[2], texts[1]);
}

// A server killed while the client watches it says no goodbye, but the system closes its
// connection: the client loses it at once and tells it as a goodbye is told. From then on the
// status bar shows the link lost and nothing else, the title no system, and the pages their last
// readings greyed; Select System offers another system. (The keep-alive alone would have taken
// 100 to 110 seconds, with the readings shown as current meanwhile.)
TEST_F(ClientProgram, AKilledServerIsLostAtOnceAndItsReadingsAreShownGreyed) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  bool selectShown = false;
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    [&] {
      ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000)) << server->Output();
      // Readings flow: the link is up and the pages current.
      ASSERT_TRUE(PumpUntil([&] { return StatusRecord().bLinkDown == 0 && StatusRecord().bOnBattery == 0; }, 30000));
      EXPECT_TRUE(PagesShowReadingsCurrent());
      EXPECT_EQ(QueryWindowText(main), "Gridwarden - 127.0.0.1");
      PictureOnFailure::Save(main, "client-server-killed-before");

      DialogWatch selectSystem(173, [&](QWidget* select) {
        selectShown = true;
        // What the user sees behind Select System.
        EXPECT_EQ(QueryWindowText(main), "Gridwarden - (Not Connected)");
        EXPECT_EQ(ShownIcons(), std::vector<std::string>{"1 Server communication lost"});
        EXPECT_TRUE(PagesShowReadingsGreyed());
        EXPECT_EQ(app->Link(), nullptr);
        PictureOnFailure::Save(main, "client-server-killed");
        boxes.QueueAnswer(MBID_YES);
        EXPECT_TRUE(Click(select, DID_CANCEL));
      });
      selectSystem.Start();
      ASSERT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
      // A hang guard only, generous for a slow machine: the loss comes with the end of the
      // connection's data, where the keep-alive alone would wait 100 seconds and more.
      if (!PumpUntil([&] { return selectShown; }, 20000)) {
        ADD_FAILURE() << "the killed server was not told lost; status bar: " << ::testing::PrintToString(ShownIcons())
                      << ", pages current: " << PagesShowReadingsCurrent();
        PictureOnFailure::Save(main, "client-server-killed");
      }
    }();
    if (!selectShown) Menu(main, IDM_EXIT);
  }, true);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(selectShown);
  const std::vector<MessageBoxRequest> shown = boxes.Boxes();
  ASSERT_GE(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The server has exited.  You will need to select another system to continue");
  EXPECT_EQ(shown[0].caption, "Gridwarden - 127.0.0.1");
}

// Select System to a server whose places are all taken (here: the one place for a monitoring
// client without login, held by another client), and Escape at the Log In prompt that offers a
// place kept for users: the change of system is abandoned. The system left is no longer
// connected and the system chosen never was, so the client shows plainly that no system is
// connected (title, status bar, greyed pages) and asks for a system as when a server is lost:
// never the chosen system's name over the rows and frozen readings of the one before.
TEST_F(ClientProgram, EscapeAtTheNoRoomPromptLeavesNoSystemShownConnected) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // The full server: its own UPS, installation folder and settings.
  SimulatedUpsProcess fullUps("q1");
  ASSERT_FALSE(fullUps.Port().empty());
  std::filesystem::create_directories(install.ServerDirectory("Full"));
  std::ofstream(install.ServerDirectory("Full") + "/Server.ini")
      << "[Driver]\r\nDriverFile=q1line\r\n\r\n[Application]\r\nListeningPort=0\r\nMaxConnections=2\r\n\r\n"
      << "[Communications]\r\nPort=" << fullUps.Port() << "\r\nPollInterval=200\r\n\r\n";
  ServerProcess full(install.ServerDirectory("Full"));
  const int fullPort = ClientPort(full);
  ASSERT_GT(fullPort, 0) << full.Output();
  LoopbackClient holder(fullPort);
  ASSERT_TRUE(holder.Connected());
  holder.Send("100,10,1,1,localhost,HOLDER||");
  ASSERT_EQ(holder.ReadMessageStartingWith("10", std::chrono::seconds(30)), "101,10,1,0") << full.Output();
  ASSERT_EQ(WriteIniString("localhost", "Connect Port", std::to_string(fullPort), m_ini), 1);

  bool prompted = false, askedAgain = false, back = false;
  QWidget* mainWindow = nullptr;
  // Once the prompt has been left, a system is asked for; choosing the one before brings its
  // pages back.
  DialogWatch askAgain(173, [&](QWidget* select) {
    askedAgain = true;
    EXPECT_EQ(QueryWindowText(mainWindow), "Gridwarden - (Not Connected)");
    EXPECT_EQ(ShownIcons(), std::vector<std::string>{"1 Server communication lost"});
    EXPECT_TRUE(PagesShowReadingsGreyed());
    EXPECT_EQ(app->Link(), nullptr);
    PictureOnFailure::Save(mainWindow, "client-no-room-escape");
    SetText(select, 445, "127.0.0.1");
    EXPECT_TRUE(Click(select, DID_OK));
  });
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    mainWindow = main;
    [&] {
      ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000)) << server->Output();
      ASSERT_TRUE(PumpUntil([&] { return StatusRecord().bLinkDown == 0 && StatusRecord().bOnBattery == 0; }, 30000));
      ASSERT_TRUE(PagesShowReadingsCurrent());
      WhenDialogShown(173, [&](QWidget* select) {
        SetText(select, 445, "localhost");
        EXPECT_TRUE(Click(select, DID_OK));
      });
      WhenDialogShown(170, [&](QWidget* prompt) {
        prompted = true;
        EXPECT_EQ(Text(prompt, 483),
                  "The server has no room for another monitoring client.  Log in to connect as a user");
        EXPECT_EQ(QueryWindowText(prompt), "Log In - localhost") << "the prompt names the system it logs in to";
        // While it asks, no system is shown connected.
        EXPECT_EQ(QueryWindowText(main), "Gridwarden - (Not Connected)");
        EXPECT_EQ(ShownIcons(), std::vector<std::string>{"1 Server communication lost"});
        EXPECT_TRUE(PagesShowReadingsGreyed());
        askAgain.Start();
        CloseGestures().front().close(prompt);  // Escape
      }, 30000);
      Menu(main, IDM_SELECT_SYSTEM);
      ASSERT_TRUE(PumpUntil([&] { return prompted && FindDialog(170) == nullptr; }, 30000)) << full.Output();
      // A hang guard only: the choice comes at once.
      if (!PumpUntil([&] { return askedAgain; }, 20000)) {
        ADD_FAILURE() << "no system was asked for; title: " << QueryWindowText(main)
                      << ", status bar: " << ::testing::PrintToString(ShownIcons())
                      << ", pages current: " << PagesShowReadingsCurrent();
        PictureOnFailure::Save(main, "client-no-room-escape");
        return;
      }
      back = PumpUntil([&] { return !app->m_bFirstData && PagesShowReadingsCurrent(); }, 30000);
      EXPECT_TRUE(back) << server->Output();
      EXPECT_EQ(QueryWindowText(main), "Gridwarden - 127.0.0.1");
    }();
    Menu(main, IDM_EXIT);
  }, true);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(askedAgain);
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  // The holder kept its place all along.
  holder.Send("190||");
  EXPECT_EQ(holder.ReadMessageStartingWith("191", std::chrono::seconds(30)), "191");
}

TEST_F(ClientProgram, DemoUsesTheLocalLinkOfAServerWithoutTcp) {
  ScriptedPeer taken;  // holds the port the server would listen on
  ASSERT_NO_FATAL_FAILURE(StartServer(taken.Port()));
  const int code = RunClient({"/DEMO"}, [&](QWidget* main) {
    PictureOnFailure picture([main] { return main; });
    EXPECT_FALSE(app->m_bTcpMode);
    ASSERT_TRUE(PumpUntil([&] { return !app->m_bFirstData; }, 30000)) << server->Output();
    EXPECT_EQ(pages.Made(), 6);
    EXPECT_EQ(app->Tables().server.driverFile, "q1line");
    EXPECT_EQ(QueryWindowText(main), "Gridwarden - (Local System)");
    EXPECT_FALSE(MenuEnabled(main, IDM_SELECT_SYSTEM));
    EXPECT_TRUE(MenuEnabled(main, IDM_LOG_IN));
    Menu(main, IDM_EXIT);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(taken.Received().empty()) << "nothing went over TCP";
}

// A single-copy lock that cannot be taken at all (here: the runtime folder of a session that
// has none) is no second copy: a box says what failed and where, and Run ends with 1 before any
// window or connection.
TEST_F(ClientProgram, ALockThatCannotBeTakenIsToldAndEndsRunWithOne) {
  ScriptedPeer peer;
  ScopedEnv runtime("XDG_RUNTIME_DIR", m_dir.File("missing"));
  EXPECT_EQ(RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(peer.Port())}, nullptr), 1);
  const std::vector<MessageBoxRequest> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, std::string(kClientLockFailureText) + ": the runtime folder: cannot make the folder " +
                               m_dir.File("missing/gridwarden") + " (mkdir: No such file or directory).");
  EXPECT_EQ(shown[0].caption, "Gridwarden");
  EXPECT_NE(shown[0].style & MB_ERROR, 0u);
  EXPECT_TRUE(peer.Received().empty()) << "nothing was sent";
}

// What happens before any window, in a child process of the real program.
TEST_F(ClientProgram, AsAChildAPowerShutdownMarkEndsWithOneAndASecondCopyWithZero) {
  ASSERT_TRUE(WriteDirtyShutdownState(true));
  {
    ServerProcess client(m_dir.Path(), {"/SYSTEM=127.0.0.1", "/PORT=1"}, GWARD_PATH,
                         {"GRIDWARDEN_CLIENT_INI=" + m_ini});
    EXPECT_EQ(client.WaitForExit(std::chrono::seconds(60)), 1) << client.Output();
  }
  ASSERT_TRUE(WriteDirtyShutdownState(false));
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.Acquire(kClientLockName));
  ServerProcess second(m_dir.Path(), {"/SYSTEM=127.0.0.1", "/PORT=1"}, GWARD_PATH, {"GRIDWARDEN_CLIENT_INI=" + m_ini});
  EXPECT_EQ(second.WaitForExit(std::chrono::seconds(60)), 0) << second.Output();
}

}  // namespace
}  // namespace gw::test

namespace gw::test {
namespace {

// ---------------------------------------------------------------------------------------------
// A server lost under a working client, and the windows that follow, in the orders a user may
// answer them: "The server has exited" left waiting while the keep-alive runs on, Select System
// chosen from the menu before or after the loss, a connection made through it while the box
// still waits, Escape with Yes or No. Whatever the order, the loss is given up once, there is
// never a second Select System, and an answer for the lost connection never drops the working
// one that followed it nor ends the client.

enum class Loss {
  Killed,   // SIGKILL: the system closes the connection, no goodbye
  Stopped,  // SIGTERM: the server says goodbye and closes
  Silent,   // SIGSTOP: nothing more comes; the keep-alive gives it up
};

enum class Order {
  // The box waits past the keep-alive's limit, then Return; System > Select System again;
  // connect through the one Select System.
  BoxThenMenuThenConnect,
  // The box waits past the keep-alive's limit, then Return; Escape, Yes: the client ends.
  BoxThenEscapeYes,
  // Select System from the menu while connected; the loss; a connection through that dialog
  // while the box still waits; then Return on the box.
  MenuFirstConnectWhileBoxWaits,
  // Select System from the menu while connected; the loss; Return on the box brings that dialog
  // forward; Escape, No keeps it; connect through it.
  MenuFirstBroughtForwardThenConnect,
};

struct LossCase {
  Loss loss;
  Order order;
};

std::string LossCaseName(const ::testing::TestParamInfo<LossCase>& info) {
  static const char* const losses[] = {"Killed", "Stopped", "Silent"};
  static const char* const orders[] = {"BoxThenMenuThenConnect", "BoxThenEscapeYes", "MenuFirstConnectWhileBoxWaits",
                                       "MenuFirstBroughtForwardThenConnect"};
  return std::string(losses[static_cast<int>(info.param.loss)]) + "_" + orders[static_cast<int>(info.param.order)];
}

// Runs its steps one after another from whichever event loop runs (the main window's, a box's,
// a dialog's): each step waits until its condition holds, then does what a user does. A step
// that never becomes ready fails the test and ends the run (a hang guard, not a measure).
class StepRunner {
 public:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };

  explicit StepRunner(std::vector<Step> steps) : m_steps(std::move(steps)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() { m_timer.start(10); }
  // All steps done, or one never came, or the test failed already (what is left is tidied up).
  bool Finished() const { return m_failed || m_next >= m_steps.size() || ::testing::Test::HasFailure(); }

 private:
  static constexpr std::chrono::seconds kHangGuard{60};

  void Tick() {
    if (m_busy || Finished()) return;
    Step& step = m_steps[m_next];
    const auto now = std::chrono::steady_clock::now();
    if (m_waited == 0) m_since = now;
    if (step.ready && !step.ready()) {
      ++m_waited;
      if (now - m_since > kHangGuard) {
        ADD_FAILURE() << "step " << m_next << " never came: " << step.name;
        m_failed = true;
      }
      return;
    }
    m_waited = 0;
    m_busy = true;
    if (step.act) step.act();
    m_busy = false;
    ++m_next;
  }

  std::vector<Step> m_steps;
  std::size_t m_next = 0;
  int m_waited = 0;
  std::chrono::steady_clock::time_point m_since;
  bool m_busy = false;
  bool m_failed = false;
  QTimer m_timer;
};

class ServerLossOrders : public ClientProgram, public ::testing::WithParamInterface<LossCase> {};

TEST_P(ServerLossOrders, OneLossOneSelectSystemAndTheWorkingConnectionStays) {
  const LossCase c = GetParam();
  const bool withBox = c.loss != Loss::Silent;
  const bool menuFirst = c.order == Order::MenuFirstConnectWhileBoxWaits || c.order == Order::MenuFirstBroughtForwardThenConnect;
  const bool clientEnds = c.order == Order::BoxThenEscapeYes;
  // The keep-alive gives a silent server up after eleven periods; short here, the program's own
  // otherwise.
  keepAlivePeriod = std::chrono::milliseconds(300);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  // The system connected after the loss: it registers the client and answers its keep-alives.
  ScriptedPeer next;
  next.AnswerWith("100,", "101,10,1,0||");
  next.AnswerWith("190", "191||");
  ASSERT_EQ(WriteIniString("localhost", "Connect Port", std::to_string(next.Port()), m_ini), 1);
  const auto keepAlivesOnNext = [&] {
    const std::vector<std::string> got = next.Received();
    return std::count(got.begin(), got.end(), std::string("190"));
  };

  // "The server has exited" waits, as a box on screen does, until the script answers it.
  bool held = false, release = false;
  if (withBox) HoldNextBox(held, release);

  // Every Select System that comes up, and whether one did while the box waited.
  std::vector<QPointer<QWidget>> selects;
  int mostShown = 0;
  bool selectWhileHeld = false;
  const auto look = [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!IsWindow(w) || !w->isVisible() || QueryWindowId(w) != 173) continue;
      if (std::find(selects.begin(), selects.end(), w) == selects.end()) selects.emplace_back(w);
      if (held && !menuFirst) selectWhileHeld = true;
    }
    mostShown = std::max(mostShown, ShownDialogCount(173));
  };
  // As each comes up (one answered at once may be gone before a timer's next turn), and now and
  // then for the box's hold.
  auto shown = std::make_unique<ShownWindows>(look);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, look);
  watch.start(5);

  QPointer<QWidget> mainWindow;
  QPointer<QWidget> select;  // the one Select System
  int settle = 0;
  const auto settled = [&settle] { return ++settle % 25 == 0; };
  const auto escape = [](QWidget* window) { CloseGestures().front().close(window); };
  const auto connectThroughSelect = [&] {
    ASSERT_NE(select.data(), nullptr);
    SetText(select, 445, "localhost");
    EXPECT_TRUE(Click(select, DID_OK));
  };
  const auto connectedToNext = [&] {
    const std::vector<std::string> got = next.Received();
    return std::find(got.begin(), got.end(), "310") != got.end() && FindDialog(173) == nullptr && app->LinkConnected();
  };
  const auto workingAndAlone = [&] {
    // The connection made after the loss stands; nothing asks for a system any more.
    EXPECT_TRUE(next.HasConnection()) << "the working connection was dropped";
    EXPECT_TRUE(app->LinkConnected());
    EXPECT_EQ(ShownDialogCount(173), 0);
    EXPECT_TRUE(mainWindow && mainWindow->isVisible()) << "the main window went";
    if (mainWindow) {
      EXPECT_EQ(QueryWindowText(mainWindow), "Gridwarden - localhost");
    }
  };

  using Step = StepRunner::Step;
  std::vector<Step> steps;
  steps.push_back({"readings flow", [&] { return !app->m_bFirstData && StatusRecord().bLinkDown == 0; }, {}});
  if (menuFirst) {
    steps.push_back({"System > Select System", {}, [&] { Menu(mainWindow, IDM_SELECT_SYSTEM); }});
    steps.push_back({"Select System comes", [&] { return (select = FindDialog(173)) != nullptr; }, {}});
  }
  steps.push_back({"the server is lost", {}, [&] {
                     switch (c.loss) {
                       case Loss::Killed: EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL); break;
                       case Loss::Stopped: EXPECT_EQ(server->Stop(SIGTERM), 0); break;
                       case Loss::Silent:
                         EXPECT_EQ(CurrentSystemActions().SendSignal(server->Pid(), SIGSTOP), 0);
                         break;
                     }
                   }});
  if (withBox) {
    steps.push_back({"the box tells the loss", [&] { return held; }, {}});
  } else if (!menuFirst) {
    steps.push_back({"the keep-alive gives the silent server up", [&] { return FindDialog(173) != nullptr; }, {}});
  } else {
    // Select System keeps the keep-alive off: the silence is not seen while it is open.
    steps.push_back({"a while with Select System open", settled, {}});
  }
  if (withBox && !menuFirst) {
    // The keep-alive runs on behind the box and passes its limit: the loss is told already.
    steps.push_back({"the keep-alive passes its limit behind the box",
                     [&] { return app->KeepAliveTimer() && app->KeepAliveTimer()->TickCount() > CKeepAliveTimer::kTickLimit; },
                     {}});
    steps.push_back({"a while longer", settled, [&] {
                       EXPECT_EQ(ShownDialogCount(173), 0) << "Select System came while the box waited";
                       release = true;
                     }});
  }

  switch (c.order) {
    case Order::BoxThenMenuThenConnect:
      // The user goes back to the main window and chooses the menu item again.
      steps.push_back({"Select System after the box", [&] { return !held && (select = FindDialog(173)) != nullptr; },
                       [&] { mainWindow->activateWindow(); }});
      steps.push_back({"the main window is active", [&] { return QApplication::activeWindow() == mainWindow; },
                       [&] { Menu(mainWindow, IDM_SELECT_SYSTEM); }});
      steps.push_back({"the menu's request is handled", settled, [&] {
                         EXPECT_EQ(ShownDialogCount(173), 1) << "a second Select System";
                         EXPECT_EQ(FindDialog(173), select.data());
                       }});
      steps.push_back({"the open Select System comes forward", [&] { return QApplication::activeWindow() == select; },
                       connectThroughSelect});
      break;
    case Order::BoxThenEscapeYes:
      steps.push_back({"Select System after the box", [&] { return !held && (select = FindDialog(173)) != nullptr; },
                       [&] {
                         boxes.QueueAnswer(MBID_YES);
                         escape(select);
                       }});
      steps.push_back({"the client ends", [&] { return !mainWindow || !mainWindow->isVisible(); }, {}});
      steps.push_back({"nothing more is asked", settled, [&] { EXPECT_EQ(ShownDialogCount(173), 0); }});
      break;
    case Order::MenuFirstConnectWhileBoxWaits:
      steps.push_back({"connect while the box waits", {}, connectThroughSelect});
      break;
    case Order::MenuFirstBroughtForwardThenConnect:
      // Select System from the menu holds the main window: the box is what the user answers.
      steps.push_back({"Return on the box", {}, [&] { release = true; }});
      steps.push_back({"the loss's request is handled", [&] { return !held && settled(); }, [&] {
                         EXPECT_EQ(ShownDialogCount(173), 1) << "a second Select System";
                         EXPECT_EQ(FindDialog(173), select.data());
                       }});
      steps.push_back({"the open Select System comes forward", [&] { return QApplication::activeWindow() == select; },
                       [&] {
                         boxes.QueueAnswer(MBID_NO);
                         escape(select);
                       }});
      steps.push_back({"No keeps it open", settled, [&] {
                         EXPECT_EQ(FindDialog(173), select.data());
                         EXPECT_EQ(boxes.Texts().back(), kExitQuestionText);
                       }});
      steps.push_back({"connect through it", {}, connectThroughSelect});
      break;
  }
  if (!clientEnds) {
    if (c.order == Order::MenuFirstConnectWhileBoxWaits && withBox) {
      // Connected; what the new server says is handled once the goodbye's box is answered.
      steps.push_back({"connected while the box waits",
                       [&] { return next.HasConnection() && FindDialog(173) == nullptr && app->LinkConnected(); }, {}});
      steps.push_back({"Return on the box", {}, [&] { release = true; }});
      steps.push_back({"the box is answered", [&] { return !held && settled(); }, workingAndAlone});
    }
    steps.push_back({"connected to the next system", connectedToNext, {}});
    // Keep-alives go and are answered on the new connection: long enough for anything the old
    // one left behind to have acted.
    steps.push_back({"the new connection is watched", [&] { return !held && keepAlivesOnNext() >= 3; }, workingAndAlone});
    steps.push_back({"a while longer", settled, workingAndAlone});
    steps.push_back({"File > Exit", {}, [&] { Menu(mainWindow, IDM_EXIT); }});
  }

  StepRunner runner(std::move(steps));
  bool finished = false;
  const int code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
    mainWindow = main;
    PictureOnFailure picture([main] { return main; });
    // Once the steps are over, whatever is left (after a failure) is tidied from whichever loop
    // runs then: the box answered, every Select System left with Yes, then the client ended.
    QTimer tidy;
    std::vector<QPointer<QWidget>> cancelled;
    QObject::connect(&tidy, &QTimer::timeout, [&] {
      if (!runner.Finished()) return;
      release = true;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!IsWindow(w) || !w->isVisible() || QueryWindowId(w) != 173) continue;
        if (std::find(cancelled.begin(), cancelled.end(), w) != cancelled.end()) continue;
        cancelled.emplace_back(w);
        boxes.QueueAnswer(MBID_YES);
        PostMsg(w, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
      }
      if (!held && ShownDialogCount(173) == 0 && mainWindow && mainWindow->isVisible()) Menu(mainWindow, IDM_EXIT);
    });
    tidy.start(20);
    runner.Start();
    finished = PumpUntil([&] { return runner.Finished(); }, 180000);
    PumpUntil([&] { return !held && ShownDialogCount(173) == 0 && (!mainWindow || !mainWindow->isVisible()); }, 60000);
  });
  watch.stop();
  shown.reset();
  EXPECT_TRUE(finished);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(selectWhileHeld) << "Select System came while the box waited";
  EXPECT_EQ(selects.size(), 1u) << "Select System came up more than once";
  EXPECT_EQ(mostShown, 1);
  std::vector<std::string> expected;
  if (withBox) expected.push_back("The server has exited.  You will need to select another system to continue");
  if (c.order == Order::MenuFirstBroughtForwardThenConnect || clientEnds) expected.push_back(kExitQuestionText);
  EXPECT_EQ(boxes.Texts(), expected);
  if (c.loss == Loss::Silent) {
    EXPECT_EQ(CurrentSystemActions().SendSignal(server->Pid(), SIGCONT), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLossEveryOrder, ServerLossOrders,
    ::testing::Values(LossCase{Loss::Killed, Order::BoxThenMenuThenConnect}, LossCase{Loss::Killed, Order::BoxThenEscapeYes},
                      LossCase{Loss::Killed, Order::MenuFirstConnectWhileBoxWaits},
                      LossCase{Loss::Killed, Order::MenuFirstBroughtForwardThenConnect},
                      LossCase{Loss::Stopped, Order::BoxThenMenuThenConnect}, LossCase{Loss::Stopped, Order::BoxThenEscapeYes},
                      LossCase{Loss::Stopped, Order::MenuFirstConnectWhileBoxWaits},
                      LossCase{Loss::Stopped, Order::MenuFirstBroughtForwardThenConnect},
                      LossCase{Loss::Silent, Order::BoxThenMenuThenConnect}, LossCase{Loss::Silent, Order::BoxThenEscapeYes},
                      LossCase{Loss::Silent, Order::MenuFirstConnectWhileBoxWaits}),
    LossCaseName);

}  // namespace
}  // namespace gw::test

namespace gw::test {
namespace {

// ---------------------------------------------------------------------------------------------
// A lost link is the client's state, not the user's. A dialog open with what the user typed in
// it (Thresholds with a new Maximum, Event Manager with a box ticked, Schedule Command with Add
// Action filled in) stays open with it while the server is killed, stopped or silenced, while the
// loss is told and while Select System waits; when the same server is back and the user picks
// it, the client asks for the login again, and the dialog sends what was typed to that server.
// Picking another system closes the dialog, after a question when something typed would be lost.

enum class Typed {
  ThresholdMaximum,  // Thresholds of Output Load: its Maximum (the upper bound) 100 -> 95
  EventBroadcast,    // Event Manager: the first event's Broadcast box changed
  AddAction,         // Schedule Command with Add Action: a weekly Battery Test at 09:00
};

struct KeptCase {
  Loss loss;
  Typed typed;
};

std::string KeptCaseName(const ::testing::TestParamInfo<KeptCase>& info) {
  static const char* const losses[] = {"Killed", "Stopped", "Silent"};
  static const char* const typed[] = {"ThresholdMaximum", "EventBroadcast", "AddAction"};
  return std::string(losses[static_cast<int>(info.param.loss)]) + "_" + typed[static_cast<int>(info.param.typed)];
}

// The offscreen screen as a user sees it: the main window, then every other window shown over it.
void SaveScreen(QWidget* main, const std::string& name) {
  QImage screen(1024, 768, QImage::Format_RGB32);
  screen.fill(QColor(0, 96, 128));
  QPainter painter(&screen);
  std::vector<QWidget*> windows{main};
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != main && IsWindow(w) && w->isVisible()) windows.push_back(w);
  }
  for (QWidget* w : windows) {
    if (w && w->isVisible()) painter.drawPixmap(w->geometry().topLeft(), w->grab());
  }
  painter.end();
  QDir().mkpath(QStringLiteral("test-pictures"));
  EXPECT_TRUE(screen.save(QString::fromStdString("test-pictures/" + name + ".png")));
}

class DialogsAcrossLoss : public ClientProgram {
 protected:
  void SetUp() override {
    ClientProgram::SetUp();
    static_cast<void>(RegisterCalendarClasses());  // as the program's main does
  }
  void TearDown() override {
    SetScheduleClock({});
    ClientProgram::TearDown();
  }

  // The server as it was, on the same port: what a restarted server or a resumed one is.
  void RestartServer() {
    m_dir.Write("Server.ini", "[Driver]\r\nDriverFile=q1line\r\n\r\n[Application]\r\nListeningPort=" +
                                  std::to_string(port) + "\r\n\r\n[Communications]\r\nPort=" + ups->Port() +
                                  "\r\nPollInterval=200\r\n\r\n");
    std::filesystem::copy_file(m_dir.File("Server.ini"), install.ServerDirectory() + "/Server.ini",
                               std::filesystem::copy_options::overwrite_existing);
    // The connections the lost server left on the port do not keep the new one from it.
    server = std::make_unique<ServerProcess>(install.ServerDirectory());
    EXPECT_EQ(ClientPort(*server), port) << server->Output();
  }

  // The server's driver configuration, where thresholds, event actions and the schedule are kept.
  std::string Configuration() const { return ReadWholeFile(install.ServerDirectory() + "/q1line/q1line.DRC"); }

  int Variable(const std::string& name) const {
    const VariableTable& v = app->Tables().variables;
    for (int i = 0; i < v.Count; ++i) {
      if (v.Variables[static_cast<std::size_t>(i)].Name == name) return i;
    }
    ADD_FAILURE() << "no variable " << name;
    return 0;
  }

  // Runs the client through `runner`'s steps; whatever is left once they are over (or one
  // failed) is tidied from whichever loop runs then: `release` lets a held box go, Select System
  // is left with Yes, then the client ends. `atEnd` runs while the windows still show. Whether
  // the steps finished, and the client's exit code.
  struct Ran {
    bool finished = false;
    int code = -1;
  };
  Ran RunSteps(StepRunner& runner, QPointer<QWidget>& mainWindow, const std::function<bool()>& held,
               const std::function<void()>& release, const std::function<void(QWidget* main)>& atEnd) {
    Ran ran;
    ran.code = RunClient({"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(port)}, [&](QWidget* main) {
      mainWindow = main;
      PictureOnFailure picture([main] { return main; });
      QTimer tidy;
      QObject::connect(&tidy, &QTimer::timeout, [&] {
        if (!runner.Finished()) return;
        release();
        if (QWidget* open = FindDialog(173)) {
          boxes.QueueAnswer(MBID_YES);
          PostMsg(open, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
        } else if (!held() && mainWindow && mainWindow->isVisible()) {
          Menu(mainWindow, IDM_EXIT);
        }
      });
      tidy.start(50);
      runner.Start();
      ran.finished = PumpUntil([&] { return runner.Finished(); }, 280000);
      atEnd(main);
      PumpUntil([&] { return !held() && (!mainWindow || !mainWindow->isVisible()); }, 60000);
    });
    return ran;
  }

  // Log In from the menu with the server's user.
  void LogInFromMenu(QWidget* main) {
    WhenDialogShown(168, [](QWidget* login) {
      SetText(login, 226, "admin");
      SetText(login, 246, "secret");
      EXPECT_TRUE(Click(login, 1));
    });
    Menu(main, IDM_LOG_IN);
  }
};

// The dialog of each case: its template, how it is opened, when it can be typed into, the typing,
// what shows the typing is still there, the control that sends it, and the server's side of it.
struct TypedDialog {
  int id = 0;
  std::function<void(QWidget* main)> open;
  std::function<bool(QWidget* d)> ready;
  std::function<void(QWidget* d)> type;
  std::function<std::string(QWidget* d)> shown;  // what the dialog shows of the typing
  std::string expectedShown;
  int send = 0;  // the button that sends it; enabled once logged in again
  std::function<bool()> onServer;
  std::function<std::string()> serverSide;  // for the failure message
};

class DialogsAcrossLossCases : public DialogsAcrossLoss, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(DialogsAcrossLossCases, TheDialogAndItsTypingStayAndGoToTheSameServerWhenItIsBack) {
  const KeptCase c = GetParam();
  const bool withBox = c.loss != Loss::Silent;
  keepAlivePeriod = std::chrono::milliseconds(300);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  using namespace std::chrono;
  // A Friday far ahead: nothing scheduled here falls due while the test runs.
  SetScheduleClock([] { return local_days(year(2030) / June / 14) + hours(10) + seconds(30); });

  QPointer<QWidget> mainWindow;
  std::string eventMaskBefore;  // the first event's actions as the server keeps them
  TypedDialog d;
  switch (c.typed) {
    case Typed::ThresholdMaximum:
      d.id = 710;
      d.open = [this](QWidget* main) {
        app->Tables().meters[0].m_nVariable = Variable("Output Load");
        QTimer::singleShot(0, [main] { ClientViews().OpenThresholdDialog(0, 0, main); });
      };
      d.ready = [](QWidget* w) { return IsEnabled(w, DID_OK) && Text(w, 723) == "100"; };
      d.type = [](QWidget* w) { SetText(w, 723, "95"); };
      d.shown = [](QWidget* w) { return Text(w, 722) + "/" + Text(w, 723); };
      d.expectedShown = "80/95";
      d.send = DID_OK;
      d.onServer = [this] { return Configuration().find("Thresholds=80.0,95.0") != std::string::npos; };
      d.serverSide = [this] { return Configuration(); };
      break;
    case Typed::EventBroadcast:
      d.id = 163;
      d.open = [this, &eventMaskBefore](QWidget* main) {
        MonitorClient monitor(port);
        monitor.Hello();
        eventMaskBefore = Fields(monitor.Ask("516,0", "515,0,")).at(2);
        Menu(main, IDM_EVENT_MANAGER);
      };
      d.ready = [this](QWidget* w) {
        auto* manager = app->OpenDialogTable.As<CEventManagerDlg>(SLOT_EVENT_MANAGER);
        return manager && !manager->Model().Waiting() && IsEnabled(w, 238);
      };
      d.type = [](QWidget* w) { EXPECT_TRUE(Click(w, 238)); };
      d.shown = [&eventMaskBefore](QWidget* w) {
        return std::to_string(QueryCheck(Control(w, 238))) + " of " + eventMaskBefore.substr(0, 1);
      };
      d.send = 448;  // Apply
      d.onServer = [this, &eventMaskBefore] {
        MonitorClient monitor(port);
        monitor.Hello();
        const std::string mask = Fields(monitor.Ask("516,0", "515,0,")).at(2);
        return !mask.empty() && !eventMaskBefore.empty() && mask[0] != eventMaskBefore[0] &&
               mask.substr(1) == eventMaskBefore.substr(1);
      };
      d.serverSide = [this, &eventMaskBefore] {
        MonitorClient monitor(port);
        monitor.Hello();
        return "before " + eventMaskBefore + ", now " + monitor.Ask("516,0", "515,0,");
      };
      break;
    case Typed::AddAction:
      d.id = 141;
      d.open = [this](QWidget* main) { Menu(main, IDM_SCHEDULE_COMMAND); };
      d.ready = [](QWidget* w) { return w != nullptr; };
      d.type = [](QWidget* w) {
        QWidget* list = Control(w, 232);
        const int index = ListSearch(list, "Battery Test", true);
        ASSERT_NE(index, LIT_NONE);
        ListSelectItem(list, index);
        EXPECT_TRUE(Click(w, 284));  // weekly
        SetText(w, 237, "09");
        SetText(w, 251, "00");
      };
      d.shown = [](QWidget* w) {
        return ListItemText(Control(w, 232), ListSelection(Control(w, 232))) + " " + Text(w, 237) + ":" + Text(w, 251) +
               " weekly " + std::to_string(QueryCheck(Control(w, 284)));
      };
      d.expectedShown = "Battery Test 09:00 weekly 1";
      d.send = 264;  // Add
      d.onServer = [this] {
        return Configuration().find("Date=06/14/2030\nTime=09:00\nFrequency=2\n") != std::string::npos;
      };
      d.serverSide = [this] { return Configuration(); };
      break;
  }

  bool held = false, release = false;
  if (withBox) HoldNextBox(held, release);
  QPointer<QWidget> dialog, select;
  std::string typedShown;  // what the dialog showed of the typing before the loss
  int settle = 0;
  const auto settled = [&settle] { return ++settle % 25 == 0; };
  const auto stillThere = [&](const char* when) {
    EXPECT_TRUE(dialog && dialog->isVisible()) << "the dialog went " << when;
    if (dialog) {
      EXPECT_EQ(d.shown(dialog), typedShown) << "the typing went " << when;
    }
  };

  using Step = StepRunner::Step;
  std::vector<Step> steps;
  steps.push_back({"readings flow", [&] { return !app->m_bFirstData && StatusRecord().bLinkDown == 0; },
                   [&] { LogInFromMenu(mainWindow); }});
  steps.push_back({"logged in", [&] { return app->m_bLoggedIn; }, [&] { d.open(mainWindow); }});
  if (c.typed == Typed::AddAction) {
    steps.push_back({"Schedule Command comes", [&] { return FindDialog(139) != nullptr && IsEnabled(FindDialog(139), 249); },
                     [&] { PostMsg(FindDialog(139), WM_COMMAND, MpFrom2Short(249, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0)); }});
  }
  steps.push_back({"the dialog comes", [&] { return (dialog = FindDialog(d.id)) != nullptr && d.ready(dialog); },
                   [&] {
                     d.type(dialog);
                     typedShown = d.shown(dialog);
                     if (!d.expectedShown.empty()) {
                       EXPECT_EQ(typedShown, d.expectedShown);
                     }
                   }});
  steps.push_back({"the server is lost", {}, [&] {
                     switch (c.loss) {
                       case Loss::Killed: EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL); break;
                       case Loss::Stopped: EXPECT_EQ(server->Stop(SIGTERM), 0); break;
                       case Loss::Silent: EXPECT_EQ(CurrentSystemActions().SendSignal(server->Pid(), SIGSTOP), 0); break;
                     }
                   }});
  if (withBox) {
    steps.push_back({"the box tells the loss", [&] { return held; }, [&] {
                       stillThere("while the box showed");
                       release = true;
                     }});
  }
  steps.push_back({"Select System asks for a system", [&] { return !held && (select = FindDialog(173)) != nullptr; }, {}});
  steps.push_back({"a while with Select System open", settled, [&] {
                     stillThere("when Select System came");
                     if (c.typed == Typed::ThresholdMaximum) SaveScreen(mainWindow, "thresholds-during-loss");
                   }});
  steps.push_back({"the same server is back", {}, [&] {
                     if (c.loss == Loss::Silent) {
                       EXPECT_EQ(CurrentSystemActions().SendSignal(server->Pid(), SIGCONT), 0);
                     } else {
                       RestartServer();
                     }
                   }});
  // The server forgot the login with the connection: the dialog's own prompt asks for it again.
  DialogWatch prompt(170, [&](QWidget* w) {
    EXPECT_EQ(Text(w, 483), c.typed == Typed::ThresholdMaximum ? kThresholdsLoginPrompt
                            : c.typed == Typed::EventBroadcast ? kEventManagerLoginPrompt
                                                               : kScheduleLoginPrompt);
    SetText(w, 226, "admin");
    SetText(w, 246, "secret");
    EXPECT_TRUE(Click(w, 1));
  });
  steps.push_back({"the user picks it", {}, [&] {
                     SetText(select, 445, "127.0.0.1");
                     prompt.Start();
                     EXPECT_TRUE(Click(select, DID_OK));
                   }});
  steps.push_back({"connected again", [&] { return FindDialog(173) == nullptr && app->LinkConnected() && !app->m_bFirstData; },
                   [&] {
                     stillThere("after the connection was made again");
                     if (c.typed == Typed::ThresholdMaximum) SaveScreen(mainWindow, "thresholds-after-loss");
                   }});
  steps.push_back({"logged in again", [&] { return app->m_bLoggedIn; },
                   [&] { stillThere("after the login on the new connection"); }});
  steps.push_back({"what was typed can be sent", [&] { return dialog && IsEnabled(dialog, d.send); },
                   [&] { EXPECT_TRUE(Click(dialog, d.send)); }});
  steps.push_back({"the server has it", [&] { return settled() && d.onServer(); }, [&] {
                     // Only what the user meant went out: the schedule holds one action.
                     if (c.typed == Typed::AddAction) {
                       const std::string conf = Configuration();
                       EXPECT_EQ(conf.find("Date=06/14/2030"), conf.rfind("Date=06/14/2030")) << conf;
                     }
                   }});
  steps.push_back({"File > Exit", {}, [&] { Menu(mainWindow, IDM_EXIT); }});

  StepRunner runner(std::move(steps));
  const Ran ran = RunSteps(
      runner, mainWindow, [&] { return held; }, [&] { release = true; },
      [&](QWidget* main) {
        if (!::testing::Test::HasFailure()) return;
        SaveScreen(main, "kept-dialog-failure-" + KeptCaseName(::testing::TestParamInfo<KeptCase>(c, 0)));
        ADD_FAILURE() << "server side: " << d.serverSide();
      });
  EXPECT_TRUE(ran.finished);
  EXPECT_EQ(ran.code, 0);
  std::vector<std::string> told;
  if (withBox) told.push_back("The server has exited.  You will need to select another system to continue");
  EXPECT_EQ(boxes.Texts(), told);
  if (c.loss == Loss::Silent && server->Running()) {
    static_cast<void>(CurrentSystemActions().SendSignal(server->Pid(), SIGCONT));
  }
}

// Another system picked while Thresholds waits for its lost server: with a new Maximum typed the
// user is asked first, and No keeps both Select System and the typing; Yes (or nothing typed)
// connects to the other system and closes the dialog.
class AnotherSystemPicked : public DialogsAcrossLoss, public ::testing::WithParamInterface<bool> {};

TEST_P(AnotherSystemPicked, ClosesTheDialogAfterAskingWhenTypingWouldBeLost) {
  const bool typed = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ScriptedPeer other;
  other.AnswerWith("100,", "101,10,1,0||");
  other.AnswerWith("190", "191||");
  ASSERT_EQ(WriteIniString("localhost", "Connect Port", std::to_string(other.Port()), m_ini), 1);

  QPointer<QWidget> mainWindow, dialog, select;
  int settle = 0;
  const auto settled = [&settle] { return ++settle % 25 == 0; };
  const auto pickOther = [&](int answer) {
    boxes.QueueAnswer(answer);
    SetText(select, 445, "localhost");
    EXPECT_TRUE(Click(select, DID_OK));
  };
  std::vector<std::string> told{"The server has exited.  You will need to select another system to continue"};

  using Step = StepRunner::Step;
  std::vector<Step> steps;
  steps.push_back({"readings flow", [&] { return !app->m_bFirstData && StatusRecord().bLinkDown == 0; },
                   [&] { LogInFromMenu(mainWindow); }});
  steps.push_back({"logged in", [&] { return app->m_bLoggedIn; }, [&] {
                     app->Tables().meters[0].m_nVariable = Variable("Output Load");
                     QTimer::singleShot(0, [&] { ClientViews().OpenThresholdDialog(0, 0, mainWindow); });
                   }});
  steps.push_back({"Thresholds comes", [&] { return (dialog = FindDialog(710)) != nullptr && IsEnabled(dialog, DID_OK); },
                   [&] {
                     if (typed) SetText(dialog, 723, "95");
                     EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
                   }});
  steps.push_back({"Select System asks for a system", [&] { return (select = FindDialog(173)) != nullptr; }, [&] {
                     EXPECT_TRUE(dialog && dialog->isVisible()) << "Thresholds went with the server";
                   }});
  if (typed) {
    steps.push_back({"another system picked", {}, [&] { pickOther(MBID_NO); }});
    steps.push_back({"No keeps everything", settled, [&] {
                       told.push_back(kLoseTypingQuestionText);
                       EXPECT_EQ(boxes.Texts(), told);
                       EXPECT_EQ(FindDialog(173), select.data());
                       EXPECT_TRUE(dialog && dialog->isVisible()) << "No closed Thresholds";
                       if (dialog) {
                         EXPECT_EQ(Text(dialog, 723), "95");
                       }
                       EXPECT_FALSE(other.HasConnection()) << "No connected all the same";
                     }});
    steps.push_back({"picked again", {}, [&] { pickOther(MBID_YES); }});
  } else {
    steps.push_back({"another system picked", {}, [&] { pickOther(MBID_NO); }});
  }
  steps.push_back({"connected to the other system",
                   [&] { return other.HasConnection() && FindDialog(173) == nullptr && app->LinkConnected(); }, {}});
  steps.push_back({"Thresholds is closed", [&] { return !dialog || !dialog->isVisible(); }, [&] {
                     if (typed) told.push_back(kLoseTypingQuestionText);
                     EXPECT_EQ(boxes.Texts(), told);
                     Menu(mainWindow, IDM_EXIT);
                   }});

  StepRunner runner(std::move(steps));
  const Ran ran = RunSteps(
      runner, mainWindow, [] { return false; }, [] {}, [](QWidget*) {});
  EXPECT_TRUE(ran.finished);
  EXPECT_EQ(ran.code, 0);
}

INSTANTIATE_TEST_SUITE_P(TypedOrNot, AnotherSystemPicked, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "MaximumTyped" : "NothingTyped");
                         });

INSTANTIATE_TEST_SUITE_P(
    EveryLossEveryDialog, DialogsAcrossLossCases,
    ::testing::Values(KeptCase{Loss::Killed, Typed::ThresholdMaximum}, KeptCase{Loss::Stopped, Typed::ThresholdMaximum},
                      KeptCase{Loss::Silent, Typed::ThresholdMaximum}, KeptCase{Loss::Killed, Typed::EventBroadcast},
                      KeptCase{Loss::Stopped, Typed::EventBroadcast}, KeptCase{Loss::Silent, Typed::EventBroadcast},
                      KeptCase{Loss::Killed, Typed::AddAction}, KeptCase{Loss::Stopped, Typed::AddAction},
                      KeptCase{Loss::Silent, Typed::AddAction}),
    KeptCaseName);

}  // namespace
}  // namespace gw::test
