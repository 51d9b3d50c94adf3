// The client, in process and offscreen, on a real headless gwserver: the simulated UPS with
// the Q1 driver (its utility failing, a meter above its threshold, a reading chosen from the
// pop-up menu, a shutdown client listed, the event summary), and a contact-closure driver whose modem lines come
// from a file (the picture of the power path).
#include "ClientHarness.h"
#include "QtTestApp.h"
#include "EndToEndSupport.h"
#include "SimulatedUpsProcess.h"
#include "client/app/Application.h"
#include "client/app/MainMenu.h"
#include "client/app/Translate.h"
#include "client/app/program/ClientProgram.h"
#include "client/config/EventManagerDlg.h"
#include "client/framework/ClientState.h"
#include "client/framework/Container.h"
#include "client/framework/Gauge.h"
#include "client/framework/GaugeLayout.h"
#include "client/framework/StatusBar.h"
#include "client/views/AlarmList.h"
#include "client/views/AlarmsPage.h"
#include "client/views/EventSummaryDlg.h"
#include "client/views/EventSummaryModel.h"
#include "client/views/EventsPage.h"
#include "client/views/MainDlg.h"
#include "client/views/PicturePage.h"
#include "client/views/SumDlg.h"
#include "client/views/VariablesPage.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"
#include "platform/gui/Menu.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"
#include "server/engine/tests/SerialTestSupport.h"
#include "server/model/AuthFile.h"
#include "server/service/tests/LoopbackClient.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace gw::test {
namespace {

// The Q1 driver with Input Voltage's thresholds lowered, so that a normal reading of about
// 230 V stands above the high one: red from 210 V.
std::string LowInputVoltageThresholds(std::string text) {
  const std::string from = "Name=Input Voltage";
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return text;
  const std::string old = "Thresholds=184,207,253,264";
  const std::size_t thresholds = text.find(old, at);
  if (thresholds != std::string::npos) text.replace(thresholds, old.size(), "Thresholds=184,190,200,210");
  return text;
}

// The index of the variable named `name`, -1 when the table has none.
int VariableNamed(const ClientTables& tables, const std::string& name) {
  for (int i = 0; i < tables.variables.Count; ++i) {
    if (tables.variables.Variables[static_cast<std::size_t>(i)].Name == name) return i;
  }
  return -1;
}

// Replaces the modem-lines file whole, so that the server never reads it half written.
void WriteLines(const TempDir& dir, const std::string& lines) {
  const std::string next = dir.Write("modem-lines.next", lines);
  std::filesystem::rename(next, dir.File("modem-lines"));
}

std::string Row(CContainer& c, int row) {
  std::string text;
  for (int column = 1; column <= c.GetColumnCount(); ++column) text += "|" + c.GetCellText(row, column);
  return text;
}

class LiveClient : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app) DisconnectProgram(*app);
    if (app) app->Disconnect(false);
    main.reset();
    pages.reset();
    app.reset();
    AlarmList().RemoveAll();
  }

  // Starts the server with `driver` on `port` (a poll step every 250 ms); its client port.
  int StartServer(const std::string& driver, const std::string& port,
                  const std::function<std::string(std::string)>& edit = {}) {
    install.AddShippedDriver(driver, edit);
    install.WriteSettings(driver, port, 250);
    server = std::make_unique<ServerProcess>(install.ServerDirectory());
    return ClientPort(*server);
  }

  // The client program's windows on the server `system` at `port`, up to the first page shown.
  // The settings file is made at the first start and kept by later ones.
  void StartClient(int port, const std::string& system = "127.0.0.1") {
    UseClientResources();
    RegisterGaugeClass();
    static_cast<void>(RegisterStatusBarClasses());
    if (ini.empty()) ini = dir.Write("client.ini", "\n[Display]\nSummary=1\n\n[Application]\nLanguage=EN\n");
    app = std::make_unique<CApplication>();
    app->Tables().settingsFile = ini;
    app->SetComputerNameSource([] { return std::string("VIEWHOST"); });
    app->m_bTcpMode = true;
    app->m_bSystemGiven = true;
    app->SetSystemName(system);
    app->m_bPortGiven = true;
    app->m_nPort = port;
    pages = MakeNotebookPageFactory();
    // As CApplication::Run does: the hooks before the main dialog, which connects.
    RegisterMenuDialogs(*app);
    ConnectLinkHooks(*app);
    main = std::make_unique<CMainDlg>(pages.get());
    ASSERT_NE(main->Handle(), nullptr);
    // What the main dialog's Process does before its modal loop.
    SetWindowPos(main->Handle(), {}, SWP_SHOW);
    main->UpdateMenu();
    ASSERT_TRUE(PumpUntil([&] { return main->GetCurrentPage() == 0; }, 30000)) << server->Output();
  }

  // Ends the client program's windows and its link, as the program's end does.
  void StopClient() {
    DisconnectProgram(*app);
    app->Disconnect(true);
    main.reset();
    pages.reset();
    app.reset();
    AlarmList().RemoveAll();
  }

  template <class Page>
  Page* PageOf(PageKind kind) {
    return dynamic_cast<Page*>(main->Page(kind));
  }

  static std::string SavePicture(QWidget* window, const std::string& name) {
    QDir().mkpath(GW_VIEWS_ARTEFACTS);
    const std::string path = std::string(GW_VIEWS_ARTEFACTS) + "/" + name + ".png";
    EXPECT_TRUE(GrabWindowToPng(window, path)) << path;
    return path;
  }

  TestInstallation install;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<ServerProcess> secondServer;
  TempDir dir;
  std::string ini;
  MessageBoxRecorder boxes;
  std::unique_ptr<CApplication> app;
  std::unique_ptr<NotebookPageFactory> pages;
  std::unique_ptr<CMainDlg> main;
};

TEST_F(LiveClient, AUtilityFailureReachesTheReadingsTheEventsAndTheAlarms) {
  SimulatedUpsProcess ups("q1");
  const int port = StartServer("q1line", ups.Port(), LowInputVoltageThresholds);
  ASSERT_GT(port, 0) << server->Output();
  StartClient(port);
  PictureOnFailure picture([this] { return main ? main->Handle() : nullptr; });

  auto* summary = PageOf<CSumDlg>(PageKind::SummaryVertical);
  ASSERT_NE(summary, nullptr);
  const auto readingText = [&](int id) { return QueryWindowText(WindowFromId(summary->Handle(), id)); };
  ASSERT_TRUE(PumpUntil([&] { return readingText(345) == "Utility"; })) << readingText(345);
  EXPECT_EQ(readingText(301), "Power Source");

  // The Input Voltage meter, above its high threshold, is red where its value stands.
  CGauge* gauge = summary->Gauge(0);
  ASSERT_NE(gauge, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gauge->zones[1].end != 0.0 && gauge->Value() > 210; }))
      << gauge->Value() << " " << gauge->zones[1].end;
  EXPECT_EQ(QueryWindowText(WindowFromId(summary->Handle(), 294)), "Input Voltage");
  QApplication::processEvents();
  const QImage shot = GrabWindow(gauge->Window());
  SavePicture(gauge->Window(), "input-voltage-above-threshold");
  const GaugeLayout layout =
      ComputeGaugeLayout(gauge->Form(), QueryWindowRect(gauge->Window()), GetPS(gauge->Window())->QueryFontMetrics(), false);
  const auto colourAt = [&](double value) {
    const int y = GaugePosition(layout, gauge->minimum, gauge->maximum, value);
    return shot.pixelColor(layout.valueArea.xLeft + 3, shot.height() - 1 - y);
  };
  EXPECT_EQ(colourAt(gauge->Value()), ColourFromIndex(CLR_RED)) << gauge->Value();
  EXPECT_EQ(colourAt(195), ColourFromIndex(CLR_GREEN));
  EXPECT_EQ(colourAt(187), ColourFromIndex(CLR_YELLOW));

  // The utility fails while the Variables page is shown.
  ASSERT_TRUE(main->ShowPage(1));
  StatusRecord().bNewAlarms = 0;
  const int alarmsBefore = AlarmList().GetCount();
  ASSERT_EQ(ups.Command("utility-fail").rfind("OK", 0), 0u);
  auto* variables = PageOf<CVariablesPage>(PageKind::Variables);
  ASSERT_NE(variables, nullptr);
  const int powerSource = VariableNamed(app->Tables(), "Power Source");
  ASSERT_GE(powerSource, 0);
  const int powerSourceRow = app->Tables().variables.Variables[static_cast<std::size_t>(powerSource)].DisplayPosition;
  ASSERT_TRUE(PumpUntil([&] { return variables->Container().GetCellText(powerSourceRow, 3) == "Battery"; }))
      << Row(variables->Container(), powerSourceRow);
  ASSERT_TRUE(PumpUntil([&] { return AlarmList().GetCount() > alarmsBefore && StatusRecord().bNewAlarms == 1; }));
  const CAlarmRecord* onBattery = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (int i = 0; i < AlarmList().GetCount(); ++i) {
      if (AlarmList().GetAt(i)->strText == "On Battery") onBattery = AlarmList().GetAt(i);
    }
    return onBattery != nullptr;
  }));
  EXPECT_EQ(onBattery->nLamp, 1);

  // The reading shows the value's name, not its index.
  ASSERT_TRUE(main->ShowPage(0));
  EXPECT_EQ(readingText(345), "Battery");

  // The Events page: the set text with the set lamp.
  ASSERT_TRUE(main->ShowPage(2));
  auto* events = PageOf<CEventsPage>(PageKind::Events);
  ASSERT_NE(events, nullptr);
  CContainer& eventRows = events->Container();
  EXPECT_EQ(eventRows.GetCellText(1, 2), "On Battery") << Row(eventRows, 1);
  EXPECT_EQ(eventRows.GetCellText(1, 3), "Power");
  const CellValue lamp = eventRows.GetCellValue(1, 1);
  ASSERT_TRUE(std::holds_alternative<QPixmap>(lamp));
  EXPECT_EQ(std::get<QPixmap>(lamp).toImage(), eventRows.GetCategoryBitmap(1, 0).toImage());

  // The Alarms page: the newest alarm on top; opening it lowers the flag.
  ASSERT_TRUE(main->ShowPage(3));
  EXPECT_EQ(StatusRecord().bNewAlarms, 0);
  auto* alarms = PageOf<CAlarmsPage>(PageKind::Alarms);
  ASSERT_NE(alarms, nullptr);
  CContainer& alarmRows = alarms->Container();
  ASSERT_EQ(alarmRows.GetRecordCount(), AlarmList().GetCount());
  const CAlarmRecord* newest = AlarmList().GetAt(AlarmList().GetCount() - 1);
  EXPECT_EQ(alarmRows.GetCellText(1, 4).substr(0, newest->strText.size()), newest->strText);
  bool listed = false;
  for (int row = 1; row <= alarmRows.GetRecordCount(); ++row) listed = listed || alarmRows.GetCellText(row, 4) == "On Battery";
  EXPECT_TRUE(listed);
  SavePicture(alarms->Handle(), "alarms-after-utility-failure");
}

TEST_F(LiveClient, AReadingChosenFromItsMenuIsWrittenForTheSystem) {
  SimulatedUpsProcess ups("q1");
  const int port = StartServer("q1line", ups.Port());
  ASSERT_GT(port, 0) << server->Output();
  StartClient(port);
  auto* summary = PageOf<CSumDlg>(PageKind::SummaryVertical);
  ASSERT_NE(summary, nullptr);
  QWidget* name = WindowFromId(summary->Handle(), 341);  // reading 7's name
  ASSERT_TRUE(PumpUntil([&] { return QueryWindowText(name) == "Date UPS Installed"; })) << QueryWindowText(name);

  const WindowPos at = QueryWindowPos(name);
  SendMsg(summary->Handle(), WM_BUTTON2DOWN,
          MpFrom2Short(static_cast<std::uint16_t>(at.x + at.cx / 2), static_cast<std::uint16_t>(at.y + at.cy / 2)));
  QMenu* menu = summary->PopupMenuHandle();
  ASSERT_NE(menu, nullptr);
  QMenu* variables = QuerySubmenu(menu, 684);
  ASSERT_NE(variables, nullptr);
  EXPECT_TRUE(IsMenuItemChecked(variables, 581 + VariableNamed(app->Tables(), "Date UPS Installed")));
  EXPECT_TRUE(IsMenuItemEnabled(menu, 579));            // its thresholds dialog
  SendMsg(summary->Handle(), WM_COMMAND, MpFrom2Short(581 + 0, 0), MpFrom2Short(CMDSRC_MENU, 0));
  EXPECT_EQ(QueryWindowText(name), "Input Voltage");

  const std::string text = ReadWholeFile(ini);
  const std::size_t section = text.find("[127.0.0.1]\n");
  ASSERT_NE(section, std::string::npos) << text;
  EXPECT_EQ(text.substr(section),
            "[127.0.0.1]\n"
            "Connect Port=" + std::to_string(port) + "\n"
            "Meter1=Input Voltage\nMeter1Min=\nMeter1Max=\n"
            "Meter2=Output Load\nMeter2Min=\nMeter2Max=\n"
            "Meter3=Battery Capacity\nMeter3Min=\nMeter3Max=\n"
            "Meter4=Temperature\nMeter4Min=\nMeter4Max=\n"
            "Text1=Power Source\nText2=Battery Condition\nText3=Output Voltage\nText4=Input Frequency\n"
            "Text5=Battery Voltage\nText6=UPS Identity\nText7=Input Voltage\n");
}

TEST_F(LiveClient, ASecondClientsHelloAsAShutdownClientIsListed) {
  SimulatedUpsProcess ups("q1");
  const int port = StartServer("q1line", ups.Port());
  ASSERT_GT(port, 0) << server->Output();
  StartClient(port);
  LoopbackClient shutdownClient(port);
  ASSERT_TRUE(shutdownClient.Connected());
  ASSERT_TRUE(shutdownClient.Send("100,10,1,3,WS-SECOND||"));
  std::string answer;
  ASSERT_TRUE(shutdownClient.ReadMessage(answer, std::chrono::seconds(30)));
  EXPECT_EQ(answer.rfind("101,", 0), 0u) << answer;

  EXPECT_TRUE(IsMenuItemEnabled(QueryMenuBar(main->Handle()), IDM_SHUTDOWN_CLIENTS));
  std::vector<std::string> listed;
  WhenDialogShown(176, [&](QWidget* dialog) {
    QWidget* list = Control(dialog, 192);
    PumpUntil([&] { return ListItemCount(list) > 0; });
    for (int i = 0; i < ListItemCount(list); ++i) listed.push_back(ListItemText(list, i));
    Click(dialog, 1);
  });
  SendMsg(main->Handle(), WM_COMMAND, MpFrom2Short(IDM_SHUTDOWN_CLIENTS, 0), MpFrom2Short(CMDSRC_MENU, 0));
  EXPECT_EQ(listed, (std::vector<std::string>{"WS-SECOND"}));
  EXPECT_EQ(app->OpenDialogTable.Get(14), nullptr);  // closed, out of its slot
}

// The marks of a row as "1" (check mark) and "0" (blank), columns 2 to 8.
std::string SummaryMarks(CContainer& grid, int row) {
  const QImage check = grid.Bitmap(166).toImage();
  std::string marks;
  for (int column = 2; column <= 8; ++column) {
    const CellValue value = grid.GetCellValue(row, column);
    const auto* shown = std::get_if<QPixmap>(&value);
    marks += shown && shown->toImage() == check ? '1' : '0';
  }
  return marks;
}

std::string MarksOf(std::string_view mask) {
  std::string marks;
  for (const bool mark : EventSummaryMarks(mask)) marks += mark ? '1' : '0';
  return marks;
}

TEST_F(LiveClient, TheEventSummaryFillsFromTheServerFollowsChangedEventsAndOpensTheEventManager) {
  SimulatedUpsProcess ups("q1");
  const std::string credential = MakeAuthLine("operator", "secret", 4096);
  ASSERT_FALSE(credential.empty());
  std::ofstream(install.ServerDirectory() + "/AuthFile.dat") << credential << "\n";
  const int port = StartServer("q1line", ups.Port());
  ASSERT_GT(port, 0) << server->Output();
  StartClient(port);
  ASSERT_TRUE(app->Login("operator", "secret"));
  ASSERT_TRUE(PumpUntil([&] { return app->m_bLoggedIn; }, 30000)) << server->Output();

  // What the server holds for each event, asked by a second client.
  MonitorClient monitor(port);
  ASSERT_TRUE(monitor.Connected());
  monitor.Hello();
  EventTable& events = app->Tables().events;
  ASSERT_GE(events.Count, 3);
  std::vector<std::string> records;  // reply 515 of each event, without its code
  for (int i = 0; i < events.Count; ++i) {
    const std::string reply = monitor.Ask("516," + std::to_string(i), "515," + std::to_string(i) + ",");
    ASSERT_FALSE(reply.empty()) << monitor.Transcript();
    records.push_back(reply.substr(4));
  }
  const auto maskOf = [&](int i) {
    const std::string& record = records[static_cast<std::size_t>(i)];
    const std::size_t from = record.find(',') + 1;
    return record.substr(from, record.find(',', from) - from);
  };
  // The client forgets the masks of reply 401: the rows can fill only from the replies 510 that
  // answer the summary's requests.
  for (int i = 0; i < events.Count; ++i) events.Events[static_cast<std::size_t>(i)].ActionMask.clear();

  const int changed = 1;
  const int other = 0;
  const int managed = 2;  // the event the event manager is opened on
  std::string newMask = maskOf(changed);
  ASSERT_GE(newMask.size(), 7u);
  for (const std::size_t at : {0u, 3u, 6u}) newMask[at] = newMask[at] == '1' ? '0' : '1';
  bool opened = false;
  std::string saved;  // what the event manager stores for the event it is opened on
  WhenDialogShown(kEventSummaryDialog, [&](QWidget* shown) {
    auto* summary = app->OpenDialogTable.As<CEventSummaryDlg>(SLOT_EVENT_SUMMARY);
    ASSERT_NE(summary, nullptr);
    opened = true;
    PictureOnFailure picture([&] { return shown; });
    CContainer& grid = summary->Grid();
    ASSERT_EQ(grid.GetRecordCount(), events.Count);
    ASSERT_TRUE(PumpUntil([&] {
      for (int i = 0; i < events.Count; ++i) {
        if (SummaryMarks(grid, i + 1) != MarksOf(maskOf(i))) return false;
      }
      return true;
    }, 30000)) << SummaryMarks(grid, 1) << " " << maskOf(0);
    EXPECT_EQ(grid.GetCellText(1, 1), "On Battery");
    SavePicture(shown, "event-summary");

    // Another row's mask changes in the client's table alone: a notice for one event redraws
    // that event's row and leaves this one as drawn.
    const std::string otherDrawn = SummaryMarks(grid, other + 1);
    events.Events[static_cast<std::size_t>(other)].ActionMask = otherDrawn == "1111111" ? "0000000" : "1111111";
    std::string record = records[static_cast<std::size_t>(changed)];
    record.replace(record.find(',') + 1, maskOf(changed).size(), newMask);
    app->SendRequest("517," + record);
    EXPECT_TRUE(PumpUntil([&] { return SummaryMarks(grid, changed + 1) == MarksOf(newMask); }, 30000))
        << SummaryMarks(grid, changed + 1) << " " << newMask << "\n" << server->Output();
    EXPECT_EQ(SummaryMarks(grid, other + 1), otherDrawn);

    // "Event Manager..." on the selected row opens the event manager on that event; its change,
    // saved with OK, comes back to the summary's row through notice 517.
    grid.SelectRow(managed + 1);
    saved = maskOf(managed);
    saved[0] = saved[0] == '1' ? '0' : '1';  // the broadcast box flipped
    bool managerShown = false;
    WhenDialogShown(163, [&](QWidget* managerWindow) {
      auto* manager = app->OpenDialogTable.As<CEventManagerDlg>(SLOT_EVENT_MANAGER);
      ASSERT_NE(manager, nullptr);
      managerShown = true;
      ASSERT_TRUE(PumpUntil([&] { return manager->Model().ShownEvent() == managed; }, 30000));
      EXPECT_EQ(manager->Model().CurrentEvent(), managed);
      EXPECT_EQ(Text(managerWindow, 195), "Output Overloaded");
      ASSERT_TRUE(Click(managerWindow, 238));
      ASSERT_TRUE(Click(managerWindow, DID_OK));
    });
    EXPECT_TRUE(Click(shown, kEventSummaryManager));
    EXPECT_TRUE(managerShown);
    EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_MANAGER), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return SummaryMarks(grid, managed + 1) == MarksOf(saved); }, 30000))
        << SummaryMarks(grid, managed + 1) << " " << saved << "\n" << server->Output();
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    EXPECT_TRUE(Click(shown, kEventSummaryClose));
  });
  SendMsg(main->Handle(), WM_COMMAND, MpFrom2Short(IDM_EVENT_SUMMARY, 0), MpFrom2Short(CMDSRC_MENU, 0));
  EXPECT_TRUE(opened);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_EVENT_SUMMARY), nullptr);
  // The server keeps the change.
  EXPECT_EQ(monitor.Ask("516," + std::to_string(changed), "515,").substr(4, 2 + newMask.size()),
            std::to_string(changed) + "," + newMask);
  EXPECT_EQ(monitor.Ask("516," + std::to_string(managed), "515,").substr(4, 2 + saved.size()),
            std::to_string(managed) + "," + saved);
}

// What the pages show of a system, whatever its readings' values: the Summary page's reading
// names, its meters' titles and ranges, the Variables page's names and the Events page's row
// count.
struct PagesShown {
  std::vector<std::string> readings;
  std::vector<std::string> meters;
  std::vector<std::string> variables;
  int events = 0;
  bool operator==(const PagesShown&) const = default;
};

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += "[" + text + "]";
  return joined;
}

void PrintTo(const PagesShown& shown, std::ostream* out) {
  *out << "readings " << Joined(shown.readings) << "\n meters " << Joined(shown.meters) << "\n variables "
       << Joined(shown.variables) << "\n events " << shown.events;
}

// The vertical Summary page's reading names and meter titles.
PagesShown SummaryShown(CMainDlg& main) {
  PagesShown shown;
  auto* summary = dynamic_cast<CSumDlg*>(main.Page(PageKind::SummaryVertical));
  if (!summary) return shown;
  for (const int id : {301, 616, 320, 325, 335, 338, 341}) {
    shown.readings.push_back(QueryWindowText(WindowFromId(summary->Handle(), id)));
  }
  for (const int id : {294, 328, 332}) shown.meters.push_back(QueryWindowText(WindowFromId(summary->Handle(), id)));
  for (int m = 0; m < 3; ++m) {
    const CGauge* gauge = summary->Gauge(m);
    if (gauge) shown.meters.push_back(std::to_string(gauge->minimum) + ".." + std::to_string(gauge->maximum));
  }
  return shown;
}

PagesShown SummaryShown(const PagesShown& shown) { return {shown.readings, shown.meters, {}, 0}; }

// SummaryShown with the Variables and Events pages, each turned to (and Summary shown again).
PagesShown PagesOf(CMainDlg& main) {
  PagesShown shown = SummaryShown(main);
  main.ShowPage(1);
  if (auto* variables = dynamic_cast<CVariablesPage*>(main.Page(PageKind::Variables))) {
    for (int row = 1; row <= variables->Container().GetRecordCount(); ++row) {
      shown.variables.push_back(variables->Container().GetCellText(row, 2));
    }
  }
  main.ShowPage(2);
  if (auto* events = dynamic_cast<CEventsPage*>(main.Page(PageKind::Events))) {
    shown.events = events->Container().GetRecordCount();
  }
  main.ShowPage(0);
  return shown;
}

// The rows the tables name for the readings and the meters: what a settled Summary page shows.
bool SummaryMatchesTables(CMainDlg& main, const ClientTables& tables) {
  const PagesShown shown = SummaryShown(main);
  if (shown.readings.size() != 7) return false;
  const auto nameOf = [&tables](std::int32_t variable) {
    return tables.variables.IsVariable(variable)
               ? TranslateClientText(tables.variables.Variables[static_cast<std::size_t>(variable)].Name)
               : std::string();
  };
  for (std::size_t n = 0; n < 7; ++n) {
    if (shown.readings[n] != nameOf(tables.textVariables[n])) return false;
  }
  for (std::size_t m = 0; m < 3; ++m) {
    if (tables.meters[m].m_nVariable >= 0 && shown.meters[m] != nameOf(tables.meters[m].m_nVariable)) return false;
  }
  return !shown.readings[0].empty();
}

// The server's range of every meter shown has come (reply 203).
bool MeterRangesKnown(const ClientTables& tables) {
  for (std::size_t m = 0; m < 3; ++m) {
    const ServerMeterRange& range = tables.serverRanges[m];
    if (tables.meters[m].m_nVariable >= 0 && !(range.minimumKnown && range.maximumKnown)) return false;
  }
  return true;
}

TEST_F(LiveClient, SelectSystemToAServerOfAnotherDriverShowsItsPagesAsAStartOnItDoes) {
  SimulatedUpsProcess q1Ups("q1");
  SimulatedUpsProcess smartUps("smart");
  const int q1Port = StartServer("q1line", q1Ups.Port());
  ASSERT_GT(q1Port, 0) << server->Output();
  install.AddShippedDriver("smartsig");
  install.WriteSettings("smartsig", smartUps.Port(), 250, "Server2");
  secondServer = std::make_unique<ServerProcess>(install.ServerDirectory("Server2"));
  const int smartPort = ClientPort(*secondServer);
  ASSERT_GT(smartPort, 0) << secondServer->Output();

  // What a start on each system shows: the smart server as "localhost", the Q1 one as
  // "127.0.0.1", each with its own section of client.ini.
  std::map<std::string, PagesShown> atStart;
  for (const auto& [system, port] : {std::pair<std::string, int>{"localhost", smartPort}, {"127.0.0.1", q1Port}}) {
    StartClient(port, system);
    ASSERT_TRUE(PumpUntil([&] { return SummaryMatchesTables(*main, app->Tables()) && MeterRangesKnown(app->Tables()); },
                          30000))
        << system << "\n" << ::testing::PrintToString(SummaryShown(*main));
    atStart[system] = PagesOf(*main);
    if (system == "localhost") StopClient();
  }
  ASSERT_NE(atStart["localhost"].readings, atStart["127.0.0.1"].readings) << "the drivers' defaults differ";
  ASSERT_NE(atStart["localhost"].variables, atStart["127.0.0.1"].variables);
  PictureOnFailure picture([this] { return main ? main->Handle() : nullptr; });

  // Select System through its dialog, there and back.
  for (const std::string system : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(system);
    WhenDialogShown(173, [&](QWidget* dialog) {
      SetText(dialog, 445, system);
      EXPECT_TRUE(Click(dialog, DID_OK));
    });
    SendMsg(main->Handle(), WM_COMMAND, MpFrom2Short(IDM_SELECT_SYSTEM, 0), MpFrom2Short(CMDSRC_MENU, 0));
    ASSERT_EQ(app->SystemName(), system);
    EXPECT_TRUE(PumpUntil([&] { return SummaryShown(*main) == SummaryShown(atStart[system]); }, 20000))
        << ::testing::PrintToString(SummaryShown(*main)) << "\nat start:\n"
        << ::testing::PrintToString(atStart[system]);
    EXPECT_EQ(main->GetCurrentPage(), 0);
    SavePicture(main->Handle(), "summary-after-select-system-" + system);
    EXPECT_EQ(PagesOf(*main), atStart[system]);
  }
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

TEST_F(LiveClient, AContactClosureUpsSwitchesThePicture) {
  PseudoTerminal pty;
  WriteLines(dir, "CTS DCD\n");
  const std::string cable = dir.File("modem-lines");
  ScopedEnv lines(kTestModemLinesVariable, cable);
  const int port = StartServer("ccnono", pty.Path());
  ASSERT_GT(port, 0) << server->Output();
  StartClient(port);
  auto* picture = PageOf<CPicturePage>(PageKind::Picture);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(main->Page(PageKind::SummaryVertical), nullptr);
  EXPECT_EQ(picture->Shown(), PowerPicture::Utility);

  // CTS drops: on battery.
  WriteLines(dir, "DCD\n");
  ASSERT_TRUE(PumpUntil([&] { return picture->Shown() == PowerPicture::Battery; }, 30000));
  SavePicture(picture->Handle(), "contact-closure-on-battery");
  WriteLines(dir, "CTS DCD\n");
  ASSERT_TRUE(PumpUntil([&] { return picture->Shown() == PowerPicture::Utility; }, 30000));
}

}  // namespace
}  // namespace gw::test
