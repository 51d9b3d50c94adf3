// The main dialog on its template with test pages: the pages it makes for each server mode,
// the page it shows, the user's turns, the summary layout in client.ini, the menu, and its Close.
#include "ClientWindowTest.h"

#include "client/app/MainMenu.h"
#include "client/app/Translate.h"
#include "client/framework/ClientState.h"
#include "client/config/IniFile.h"
#include "client/views/MainDlg.h"
#include "common/TranslateText.h"
#include "client/views/SplashWindow.h"
#include "platform/gui/Help.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Notebook.h"
#include "platform/gui/Grab.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTextBrowser>

#include <algorithm>
#include <map>
#include <QTimer>
#include <QToolButton>

namespace gw::test {
namespace {

class MainDialog : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    ConnectTo(peer);
    main = std::make_unique<CMainDlg>(&factory);
    ASSERT_NE(main->Handle(), nullptr);
  }
  void TearDown() override {
    main.reset();
    ClientWindowTest::TearDown();
  }
  std::vector<std::string> PageOrder() const {
    std::vector<std::string> order;
    Notebook* notebook = main->NotebookControl();
    for (unsigned long id : notebook->Pages()) order.push_back(QueryWindowText(notebook->PageWindow(id)));
    return order;
  }
  std::vector<std::string> Tabs() const {
    std::vector<std::string> tabs;
    QTabBar* bar = main->NotebookControl()->TabBar();
    for (int i = 0; i < bar->count(); ++i) tabs.push_back(bar->tabText(i).toStdString());
    return tabs;
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(factory.log);
    return log;
  }
  bool Checked(int id) const { return IsMenuItemChecked(QueryMenuBar(main->Handle()), id); }
  bool Enabled(int id) const { return IsMenuItemEnabled(QueryMenuBar(main->Handle()), id); }

  ScriptedPeer peer;
  TestPageFactory factory;
  std::unique_ptr<CMainDlg> main;
};

TEST_F(MainDialog, PagesForAUpsThatReportsValues) {
  PictureOnFailure picture([this] { return main->Handle(); });
  app->Tables().server.mode = 0;
  main->CreatePages();
  EXPECT_EQ(PageOrder(), (std::vector<std::string>{"vertical", "horizontal", "analog", "variables", "events", "alarms"}));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Summary", "Variables", "Events", "Alarms"}));
  EXPECT_EQ(main->GetCurrentPage(), -1) << "made, none shown yet";
  EXPECT_TRUE(main->ShowPage(1));
  TakeLog();
  // The definitions of another server (after Select System): every page is made again, and
  // none is shown until the next ShowPage.
  main->CreatePages();
  std::vector<std::string> log = TakeLog();
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"alarms gone", "analog gone", "events gone", "horizontal gone",
                                           "make alarms", "make analog", "make events", "make horizontal",
                                           "make variables", "make vertical", "variables gone", "vertical gone"}));
  EXPECT_EQ(PageOrder(), (std::vector<std::string>{"vertical", "horizontal", "analog", "variables", "events", "alarms"}));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Summary", "Variables", "Events", "Alarms"}));
  EXPECT_EQ(main->GetCurrentPage(), -1);

  EXPECT_TRUE(main->ShowPage(0));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"vertical Refresh"});
  EXPECT_EQ(main->NotebookControl()->TopPage(), main->Page(PageKind::SummaryVertical)->NotebookPageId());
  EXPECT_TRUE(Checked(IDM_SUMMARY));
  EXPECT_TRUE(main->ShowPage(0)) << "the page shown already";
  EXPECT_TRUE(TakeLog().empty());

  StatusRecord().bNewAlarms = 1;
  EXPECT_TRUE(main->ShowPage(3));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"alarms Refresh"});
  EXPECT_EQ(StatusRecord().bNewAlarms, 0);
  EXPECT_TRUE(Checked(IDM_ALARMS));
  EXPECT_FALSE(Checked(IDM_SUMMARY));

  // Outside -1..3: refused, and the client goes on with the page it shows.
  EXPECT_FALSE(main->ShowPage(4));
  EXPECT_FALSE(main->ShowPage(-2));
  EXPECT_EQ(main->GetCurrentPage(), 3);
  EXPECT_TRUE(TakeLog().empty());

  EXPECT_TRUE(main->ShowPage(-1));
  for (int id : {IDM_SUMMARY, IDM_VARIABLES, IDM_EVENTS_PAGE, IDM_ALARMS}) EXPECT_FALSE(Checked(id)) << id;
}

// The pages made again for another server (after Select System, in every language) keep the
// tabs of a fresh start: the notebook's font and the size it gives them.
TEST_F(MainDialog, PagesMadeAgainKeepTheTabsFontAndSize) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  QTabBar* bar = main->NotebookControl()->TabBar();
  const auto tabs = [&] {
    std::vector<std::string> shown;
    for (int i = 0; i < bar->count(); ++i) {
      const QRect tab = bar->tabRect(i);
      shown.push_back(bar->tabText(i).toStdString() + " " + std::to_string(tab.width()) + "x" +
                      std::to_string(tab.height()) + " in " + bar->font().toString().toStdString() + " (" +
                      std::to_string(QFontInfo(bar->font()).pixelSize()) + " px)");
    }
    return shown;
  };
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    main->CreatePages();
    ASSERT_TRUE(main->ShowPage(0));
    const std::vector<std::string> fresh = tabs();
    EXPECT_EQ(bar->font().toString().toStdString(), main->NotebookControl()->font().toString().toStdString());
    QDir().mkpath(GW_VIEWS_ARTEFACTS);
    EXPECT_TRUE(GrabWindowToPng(main->Handle(), std::string(GW_VIEWS_ARTEFACTS) + "/main-tabs-fresh-" + language + ".png"));
    for (int again = 1; again <= 2; ++again) {
      main->CreatePages();  // another server's definitions
      ASSERT_TRUE(main->ShowPage(again == 1 ? 1 : 0));
      EXPECT_EQ(tabs(), fresh) << "made again " << again;
      EXPECT_EQ(bar->font().toString().toStdString(), main->NotebookControl()->font().toString().toStdString()) << "made again " << again;
    }
    EXPECT_TRUE(GrabWindowToPng(main->Handle(), std::string(GW_VIEWS_ARTEFACTS) + "/main-tabs-made-again-" + language + ".png"));
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(MainDialog, APictureForAContactClosureUpsAndARebuildWhenTheModeChanges) {
  app->Tables().server.mode = 1;
  main->CreatePages();
  EXPECT_EQ(PageOrder(), (std::vector<std::string>{"picture", "variables", "events", "alarms"}));
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Summary", "Variables", "Events", "Alarms"}));
  EXPECT_TRUE(main->ShowPage(0));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"make picture", "make variables", "make events", "make alarms",
                                                 "picture Refresh"}));
  // Another server, measuring: the next page shown rebuilds the Summary section after the pages
  // there are.
  app->Tables().server.mode = 0;
  EXPECT_TRUE(main->ShowPage(2));
  EXPECT_EQ(PageOrder(), (std::vector<std::string>{"variables", "events", "alarms", "vertical", "horizontal", "analog"}));
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"picture gone", "make vertical", "make horizontal", "make analog",
                                                 "events Refresh"}));
  // From one contact-closure mode to another: one picture page, never two.
  app->Tables().server.mode = 1;
  EXPECT_TRUE(main->ShowPage(0));
  app->Tables().server.mode = 2;
  EXPECT_TRUE(main->ShowPage(1));
  EXPECT_EQ(PageOrder(), (std::vector<std::string>{"variables", "events", "alarms", "picture"}));
}

TEST_F(MainDialog, TurningToAnotherLayoutWritesItAndSetDisplayModeWaitsForTheSummary) {
  main->CreatePages();
  ASSERT_TRUE(main->ShowPage(0));
  TakeLog();
  // The user flips from the vertical to the horizontal page with the notebook's buttons.
  main->NotebookControl()->NextButton()->click();
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"horizontal Refresh"});
  EXPECT_EQ(main->GetSummaryLayout(), 2);
  EXPECT_NE(Ini().find("[Display]\nSummary=2"), std::string::npos) << Ini();
  EXPECT_TRUE(Checked(IDM_SUMMARY));

  // With 3 while the Events page is shown: nothing visible changes...
  ASSERT_TRUE(main->ShowPage(2));
  TakeLog();
  main->SetDisplayMode(3);
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_EQ(main->GetCurrentPage(), 2);
  EXPECT_NE(Ini().find("Summary=3"), std::string::npos);
  // ...and turning to Summary later shows the analog page.
  ASSERT_TRUE(main->ShowPage(0));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"analog Refresh"});
  // On the Summary page a new layout shows at once.
  main->SetDisplayMode(1);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"vertical Refresh"});
  EXPECT_EQ(main->NotebookControl()->TopPage(), main->Page(PageKind::SummaryVertical)->NotebookPageId());

  // The user turns to Alarms with its tab: the new-alarms flag drops.
  StatusRecord().bNewAlarms = 1;
  main->NotebookControl()->TabBar()->setCurrentIndex(3);
  EXPECT_EQ(main->GetCurrentPage(), 3);
  EXPECT_EQ(StatusRecord().bNewAlarms, 0);
  EXPECT_TRUE(Checked(IDM_ALARMS));
}

TEST_F(MainDialog, TheRepliesReachThePageShown) {
  main->CreatePages();
  ASSERT_TRUE(main->ShowPage(1));
  TakeLog();
  EXPECT_EQ(main->PageShown(), ShownPage::Variables);
  main->UpdateVariable(4, 0);
  ASSERT_TRUE(main->ShowPage(0));
  TakeLog();
  main->UpdateVariable(2, 1);
  main->UpdateEvent(3);
  main->InsertAlarm(-1);
  main->ClearAlarmsPage();
  main->UpdatePicture();  // no picture page here
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"vertical UpdateVariable 2 1", "events UpdateEvent 3",
                                                 "alarms InsertAlarm -1", "alarms ClearAlarms"}));
}

TEST_F(MainDialog, TheMenuFollowsLinkLoginModeAndLanguage) {
  app->SetMenuDialog(IDM_GRAPHS, [] {});
  app->SetMenuDialog(IDM_LOG_IN, [] {});
  main->UpdateMenu();
  EXPECT_FALSE(Enabled(IDM_SELECT_SYSTEM)) << "no opener: disabled";
  EXPECT_TRUE(Enabled(IDM_SUMMARY));
  EXPECT_TRUE(Enabled(IDM_GRAPHS));
  EXPECT_TRUE(Enabled(IDM_LOG_IN));
  EXPECT_FALSE(Enabled(IDM_LOG_OUT));
  EXPECT_FALSE(Enabled(IDM_DATA_LOG));
  // With a contact-closure UPS, "~Summary" and "~Graphs..." are disabled.
  app->Tables().server.mode = 1;
  app->m_bLoggedIn = true;
  main->UpdateMenu();
  EXPECT_FALSE(Enabled(IDM_SUMMARY));
  EXPECT_FALSE(Enabled(IDM_GRAPHS));
  EXPECT_FALSE(Enabled(IDM_LOG_IN));
  EXPECT_TRUE(Enabled(IDM_LOG_OUT));
  // After a language change the menu texts change at once, submenu titles included.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  SetClientLanguage("FR");
  main->UpdateMenu();
  QMenuBar* menu = QueryMenuBar(main->Handle());
  EXPECT_EQ(QueryMenuItemText(menu, IDM_EXIT), "~Quitter");
  EXPECT_EQ(QueryMenuItemText(menu, IDM_FILE), "~Fichier");
  EXPECT_EQ(QueryMenuItemText(menu, IDM_LOGS), "~Journaux");
  EXPECT_EQ(QueryMenuItemText(menu, IDM_DATA_LOG), "Journal des ~données...");
  // The tabs follow when asked.
  main->CreatePages();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Résumé", "Variables", "Événements", "Alarmes"}));
  SetClientLanguage("EN");
  main->TranslatePages();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"Summary", "Variables", "Events", "Alarms"}));
  main->UpdateMenu();
  EXPECT_EQ(QueryMenuItemText(menu, IDM_EXIT), "E~xit");
  SetTranslationFolder(folder);
}

// In every shipped language each menu's items have mnemonics of their own: Alt with a letter
// opens one menu, never the first of two.
TEST_F(MainDialog, EveryLanguageGivesEachMenuItemItsOwnMnemonic) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  QMenuBar* menu = QueryMenuBar(main->Handle());
  // The letter after "~", lower-cased (a UTF-8 letter whole).
  const auto mnemonic = [](const std::string& text) {
    const std::size_t at = text.find('~');
    if (at == std::string::npos || at + 1 >= text.size()) return std::string();
    return QString::fromStdString(text.substr(at + 1)).left(1).toLower().toStdString();
  };
  const std::vector<std::vector<int>> menus = {
      {IDM_FILE, IDM_DISPLAY, IDM_SYSTEM, IDM_VIEW, IDM_CONTROL, IDM_EVENTS_MENU, IDM_HELP},
      {IDM_SUMMARY, IDM_VARIABLES, IDM_EVENTS_PAGE, IDM_ALARMS, IDM_DISPLAY_OPTIONS},
      {IDM_SELECT_SYSTEM, IDM_CONFIGURE_SYSTEM_LIST, IDM_SETUP_LOGGING, IDM_SHUTDOWN_CLIENTS, IDM_LOG_IN, IDM_LOG_OUT},
      {IDM_GRAPHS, IDM_LOGS, IDM_EVENT_CALENDAR},
      {IDM_DATA_LOG, IDM_EVENT_LOG, IDM_NETWORK_ALERT_LOG},
      {IDM_EXECUTE_COMMAND, IDM_SCHEDULE_COMMAND},
      {IDM_EVENT_MANAGER, IDM_EVENT_SUMMARY},
      {IDM_HELP_MAIN, IDM_ABOUT}};
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    SetClientLanguage(language);
    main->UpdateMenu();
    for (const std::vector<int>& items : menus) {
      std::map<std::string, std::string> seen;
      for (const int id : items) {
        const std::string text = QueryMenuItemText(menu, id);
        const std::string key = mnemonic(text);
        EXPECT_FALSE(key.empty()) << language << " " << text;
        const auto [at, added] = seen.emplace(key, text);
        EXPECT_TRUE(added) << language << ": \"" << text << "\" and \"" << at->second << "\" share Alt+" << key;
      }
    }
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// What the menu bar draws, read from the actions Qt paints: each pull-down's title and, under it,
// each of its items (a submenu's title, then its items, indented), mnemonics shown as "&".
void CollectShownMenu(const QList<QAction*>& actions, const std::string& indent, std::vector<std::string>& shown) {
  for (const QAction* action : actions) {
    if (action->isSeparator()) continue;
    shown.push_back(indent + action->text().toStdString());
    if (action->menu() != nullptr) CollectShownMenu(action->menu()->actions(), indent + "  ", shown);
  }
}

// The same from the menu's template, each text through the language file as the user should read it.
void CollectTranslatedMenu(const std::vector<MenuItemTemplate>& items, const std::string& indent,
                           std::vector<std::string>& expected) {
  for (const MenuItemTemplate& item : items) {
    if (item.kind == MenuItemTemplate::Kind::Separator) continue;
    expected.push_back(indent + QString::fromStdString(TranslateText(item.text, TRANSLATE_CLIENT))
                                    .replace(QLatin1Char('~'), QLatin1Char('&'))
                                    .toStdString());
    CollectTranslatedMenu(item.items, indent + "  ", expected);
  }
}

// Switched to each language and back (as Display Options does), the menu bar draws every title
// and item in that language: read from what Qt paints, not from the language file alone.
TEST_F(MainDialog, TheMenuAsDrawnSpeaksEachLanguageAfterASwitch) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  const MenuTemplate* tpl = ProgramResources().Menu(kMainMenu);
  ASSERT_NE(tpl, nullptr);
  QMenuBar* bar = QueryMenuBar(main->Handle());
  ASSERT_NE(bar, nullptr);
  for (const char* language : {"FR", "GE", "SP", "EN", "GE"}) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    main->UpdateMenu();
    std::vector<std::string> shown, expected;
    CollectShownMenu(bar->actions(), "", shown);
    CollectTranslatedMenu(tpl->items, "", expected);
    EXPECT_EQ(shown, expected);
  }
  // The View menu's Logs in German, as a user opening it reads it.
  const QMenu* view = QuerySubmenu(bar, IDM_VIEW);
  const QMenu* logs = QuerySubmenu(bar, IDM_LOGS);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(logs, nullptr);
  const QList<QAction*> viewItems = view->actions();
  const auto title = std::find_if(viewItems.begin(), viewItems.end(), [&](const QAction* a) { return a->menu() == logs; });
  ASSERT_NE(title, viewItems.end());
  EXPECT_EQ((*title)->text().toStdString(), "&Protokolle");
  // The View menu as a German user opens it, for the eye.
  QMenu* shownView = QuerySubmenu(bar, IDM_VIEW);
  shownView->popup(QPoint(0, 0));
  QApplication::processEvents();
  QDir().mkpath(GW_VIEWS_ARTEFACTS);
  EXPECT_TRUE(shownView->grab().save(QString::fromStdString(std::string(GW_VIEWS_ARTEFACTS) + "/view-menu-GE.png")));
  shownView->hide();
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

// Help speaks the user's language: the panel the help window draws names the buttons and windows
// as the user reads them in that language, and no English is left where the language has a panel.
TEST_F(MainDialog, HelpIsShownInTheUsersLanguage) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  for (const char* language : {"FR", "GE", "SP", "EN"}) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    SendMsg(main->Handle(), WM_HELP, MpFrom2Short(901, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
    QWidget* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    auto* panel = help->findChild<QTextBrowser*>();
    ASSERT_NE(panel, nullptr);
    const QString shown = panel->toPlainText();
    for (const char* word : {"Cancel", "PDF file", "Printer Setup"}) {
      EXPECT_TRUE(shown.contains(QString::fromStdString(TranslateClientText(word)))) << word;
    }
    if (std::string(language) != "EN") {
      EXPECT_FALSE(shown.contains(QStringLiteral("Printer Setup")));
    }
    if (std::string(language) == "GE") {
      QDir().mkpath(GW_VIEWS_ARTEFACTS);
      EXPECT_TRUE(GrabWindowToPng(help, std::string(GW_VIEWS_ARTEFACTS) + "/help-GE.png"));
    }
  }
  DestroyHelpInstance();
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

TEST_F(MainDialog, TheMenuTemplateHoldsEveryItemWithItsText) {
  QMenuBar* menu = QueryMenuBar(main->Handle());
  const std::pair<int, const char*> items[] = {
      {539, "~File"}, {547, "E~xit"}, {540, "~Display"}, {548, "~Summary"}, {550, "~Variables"},
      {551, "~Events"}, {552, "~Alarms"}, {565, "~Options..."}, {541, "~System"}, {564, "~Select System..."},
      {567, "~Configure System List..."}, {561, "Setup ~Logging..."}, {682, "~View Shutdown Clients..."},
      {575, "Log ~In..."}, {577, "Log ~Out"}, {542, "~View"}, {553, "~Graphs..."}, {543, "~Logs"},
      {555, "~Data Log..."}, {556, "~Event Log..."}, {557, "~Network Alert Log..."}, {554, "Event ~Calendar..."},
      {544, "~Control"}, {558, "~Execute Command..."}, {559, "~Schedule Command..."}, {545, "~Events"},
      {560, "Event ~Manager..."}, {572, "Event ~Summary..."}, {546, "~Help"}, {568, "~Gridwarden Help"},
      {569, "~About Gridwarden..."}};
  for (const auto& [id, text] : items) EXPECT_EQ(QueryMenuItemText(menu, id), text) << id;
  EXPECT_NE(QuerySubmenu(QuerySubmenu(menu, 542), 543), nullptr) << "~Logs is a submenu of ~View";
}

TEST_F(MainDialog, EnterAndEscapeAreIgnoredAndCloseSaysGoodbyeFirst) {
  const auto count = [this](const std::string& prefix) {
    const auto received = peer.Received();
    return std::count_if(received.begin(), received.end(),
                         [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
  };
  // Making the window connected anew: the first link said goodbye (which the peer, serving one
  // connection at a time, may not read once the new one is there) and the window's own hello
  // followed. Only a goodbye after that hello is the window's.
  ASSERT_TRUE(PumpUntil([&] { return count("100,") == 2; }));
  const auto goodbyesBefore = count("103");
  SendMsg(main->Handle(), WM_COMMAND, MpFrom2Short(DID_OK, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  SendMsg(main->Handle(), WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
  // The window's Close: "103" goes to the server before the window goes.
  QTimer::singleShot(0, main->Handle(), [this] {
    SendMsg(main->Handle(), WM_SYSCOMMAND, MpFrom2Short(SC_CLOSE, 0), MpFrom2Short(CMDSRC_MENU, 0));
  });
  EXPECT_EQ(main->Process(), DID_CANCEL);
  ASSERT_TRUE(PumpUntil([&] { return count("103") == goodbyesBefore + 1; }));
  EXPECT_EQ(peer.Received().back(), "103");
  EXPECT_EQ(app->Link(), nullptr);
}

TEST_F(MainDialog, TheMenuCommandsShowPagesAskForHelpAndExit) {
  main->CreatePages();
  QWidget* window = main->Handle();
  const auto menu = [window](int command) {
    SendMsg(window, WM_COMMAND, MpFrom2Short(static_cast<std::uint16_t>(command), 0), MpFrom2Short(CMDSRC_MENU, 0));
  };
  const std::pair<int, int> pages[] = {{IDM_VARIABLES, 1}, {IDM_EVENTS_PAGE, 2}, {IDM_ALARMS, 3}, {IDM_SUMMARY, 0}};
  for (const auto& [command, page] : pages) {
    menu(command);
    EXPECT_EQ(main->GetCurrentPage(), page) << command;
    EXPECT_EQ(app->GetCurrentPage(), page) << command;
  }
  // Help of the main window: the program's help comes up with its panel.
  menu(IDM_HELP_MAIN);
  EXPECT_TRUE(HelpInstanceExists());
  // An item whose dialog this client lacks does nothing; one that has it runs it.
  int opened = 0;
  app->SetMenuDialog(IDM_ABOUT, [&] { ++opened; });
  menu(IDM_ABOUT);
  menu(IDM_DATA_LOG);
  EXPECT_EQ(opened, 1);

  // Exit: the open dialogs end in their order, no page is shown, and the main dialog ends,
  // also before its loop has begun.
  std::vector<int> closed;
  struct Open : OpenDialog {
    Open(std::vector<int>& log, int slot) : log(log), slot(slot) {}
    void CloseOpenDialog(int) override { log.push_back(slot); }
    std::vector<int>& log;
    int slot;
  } logSetup(closed, 13), schedule(closed, 12), shutdownClients(closed, 14);
  app->OpenDialogTable.Enter(13, &logSetup);
  app->OpenDialogTable.Enter(12, &schedule);
  app->OpenDialogTable.Enter(14, &shutdownClients);
  menu(IDM_EXIT);
  EXPECT_EQ(closed, (std::vector<int>{12, 13, 14}));
  EXPECT_EQ(main->GetCurrentPage(), -1);
  EXPECT_EQ(main->Process(), DID_CANCEL);
  for (int slot : {12, 13, 14}) app->OpenDialogTable.Leave(slot, app->OpenDialogTable.Get(slot));
}

class MainDialogStart : public ClientWindowTest {
 protected:
  std::string IniText() const override {
    return "[Application]\nServer Name=ALPHA\nDate Format=4\n24 Hr=0\n\n[ALPHA]\nConnect Port=1\n";
  }
};

TEST_F(MainDialogStart, ASystemGivenOnTheCommandLineConnectsOnItsOwnPort) {
  ScriptedPeer peer;
  ASSERT_TRUE(WriteIniString("127.0.0.1", "Connect Port", std::to_string(peer.Port()), IniPath()));
  app->m_bTcpMode = true;
  app->m_bSystemGiven = true;
  app->SetSystemName("127.0.0.1");
  TestPageFactory factory;
  CMainDlg main(&factory);
  ASSERT_TRUE(peer.WaitForMessage("100,10,1,1,127.0.0.1,HOST"));
  EXPECT_EQ(app->m_nPort, peer.Port());
  EXPECT_EQ(app->m_nDateFormat, 4);
  EXPECT_FALSE(app->m_b24Hour);
  EXPECT_EQ(QueryWindowText(main.Handle()), "Gridwarden - 127.0.0.1");
  EXPECT_TRUE(boxes.Boxes().empty());
  // This computer joined the system list when the main window was made.
  EXPECT_NE(Ini().find("Server0=HOST"), std::string::npos) << Ini();
}

TEST_F(ClientWindowTest, TheSplashSizesItselfToItsPictureAndGoesByItself) {
  EXPECT_EQ(ComputeSplashLayout(320, 200, 3).window, (WindowPos{0, 0, 326, 206}));
  EXPECT_EQ(ComputeSplashLayout(320, 200, 3).picture, (WindowPos{3, 3, 320, 200}));
  EXPECT_EQ(ComputeSplashLayout(0, 200, 3).window, (WindowPos{}));
  CSplashWindow splash;
  QWidget* window = splash.Handle();
  ASSERT_NE(window, nullptr);
  const QPixmap picture = ProgramResources().Bitmap(537);
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(splash.Start());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->width(), picture.width() + 6);
  EXPECT_EQ(window->height(), picture.height() + 6);
  EXPECT_TRUE(PumpUntil([window] { return !IsWindow(window); }, 20000)) << "the timer ends it";
}

}  // namespace
}  // namespace gw::test
