// The views' host in the client program: the application's tables and system, the main
// window's layout switch, the open-dialog table, and the factory of the program's pages.
#include "client/views/ClientViewHost.h"

#include "PageFixture.h"
#include "client/app/Application.h"
#include "client/app/MainWindowView.h"
#include "client/views/AlarmList.h"
#include "client/views/NotebookPage.h"

namespace {

class RecordingMainWindow : public gw::MainWindowView {
 public:
  std::vector<int> layouts;
  bool ShowPage(int) override { return false; }
  int GetCurrentPage() const override { return -1; }
  void SetDisplayMode(int layout) override { layouts.push_back(layout); }
  int GetSummaryLayout() const override { return 1; }
  void TranslatePages() override {}
  void UpdateMenu() override {}
  void CreatePages() override {}
  void ClearAlarmsPage() override {}
  void ShowReadingsCurrent(bool) override {}
  void Dismiss(int) override {}
};

TEST(ClientViewHost, WithoutAnApplicationItShowsNothingAndSendsNothing) {
  // The test needs no CApplication to exist yet. The host then gives empty tables, no system name
  // and the shared-memory link.
  ASSERT_EQ(CApplication::Instance(), nullptr);
  gw::ClientViewHost host;
  EXPECT_EQ(host.Tables().variables.Count, 0);
  EXPECT_EQ(host.CurrentSystemName(), "");
  EXPECT_FALSE(host.TcpMode());
  // Without an application the request goes nowhere; the call must simply return.
  host.SendRequest("202,0");
  host.SetDisplayMode(2);  // no application: nothing
  // Without an application, Alarms gives the global gw::AlarmList().
  EXPECT_EQ(&host.Alarms(), &gw::AlarmList());
  EXPECT_EQ(host.Dialogs().Get(14), nullptr);  // a table of its own
}

TEST(ClientViewHost, ServesTheApplicationsTablesSystemLayoutSwitchAndDialogTable) {
  gw::test::EnsureQtApplication();
  CApplication app;
  app.SetSystemName("UPSHOST");
  app.m_bTcpMode = true;
  gw::ClientViewHost host;
  EXPECT_EQ(&host.Tables(), &app.Tables());
  EXPECT_EQ(host.CurrentSystemName(), "UPSHOST");
  EXPECT_TRUE(host.TcpMode());

  RecordingMainWindow window;
  // The layout reaches the window only while the application has a main view; after it is cleared,
  // the switch does nothing.
  app.SetMainView(&window);
  host.SetDisplayMode(3);
  EXPECT_EQ(window.layouts, (std::vector<int>{3}));
  app.SetMainView(nullptr);
  host.SetDisplayMode(2);  // no main window: nothing
  EXPECT_EQ(window.layouts, (std::vector<int>{3}));
  EXPECT_EQ(&host.Dialogs(), &app.OpenDialogTable);
}

TEST(ClientViewHost, TheEventManagerOpensThroughTheProgramsOpenerOnly) {
  gw::ClientViewHost host;
  // OpenEventManager returns false until an opener is set; after that it passes each event number
  // through unchanged, -1 included.
  EXPECT_FALSE(host.OpenEventManager(3, nullptr));  // no event manager named: nothing opens
  std::vector<int> opened;
  host.SetEventManagerDialog([&](int event, QWidget*) { opened.push_back(event); });
  EXPECT_TRUE(host.OpenEventManager(3, nullptr));
  EXPECT_TRUE(host.OpenEventManager(-1, nullptr));
  EXPECT_EQ(opened, (std::vector<int>{3, -1}));
  EXPECT_FALSE(host.OpenMinMaxDialog(0, nullptr));  // the other openers stay unset
}

using ProgramPages = gw::test::PageTest;

TEST_F(ProgramPages, TheProgramsFactoryMakesTheMonitoringPagesOnTheApplication) {
  CApplication app;
  gw::test::AddUpsVariables(app.Tables());
  // With the first text slot set to variable 2, the horizontal summary's control 345 shows that
  // variable's text from AddUpsVariables, "Battery".
  app.Tables().textVariables[0] = 2;
  std::unique_ptr<gw::NotebookPageFactory> factory = gw::MakeNotebookPageFactory();
  std::unique_ptr<gw::CNotebookPage> page = factory->MakePage(gw::PageKind::SummaryHorizontal, notebook);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(gw::QueryWindowText(gw::WindowFromId(page->PageWindow(), 345)), "Battery");
  EXPECT_NE(factory->MakePage(gw::PageKind::Alarms, notebook), nullptr);
}

}  // namespace
