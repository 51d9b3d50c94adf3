// The configuration and control dialogs against a real headless gwserver on the simulated UPS
// (upssim), offscreen, logged in as a user of the server's list: thresholds changed and kept,
// the logging settings written into Server.ini, UPS commands run, refused and a shutdown
// countdown started and cancelled, actions scheduled, listed and deleted. The server's shutdown
// program and shutdown command are recorders (TestInstallation), so nothing here reaches the
// machine; a scheduled shutdown that the server starts is cancelled before its countdown ends.
#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/tests/RecordingTarget.h"
#include "client/config/AddActionModel.h"
#include "client/config/ExecuteCommandDlg.h"
#include "client/config/LogSetupDlg.h"
#include "client/config/ScheduleDlg.h"
#include "client/config/ThresholdDlg.h"
#include "client/framework/MonthCalendar.h"
#include "client/framework/StatusBar.h"
#include "server/model/AuthFile.h"
#include "platform/gui/Container.h"
#include "platform/gui/Controls.h"

#include "ClientHarness.h"
#include "EndToEndSupport.h"
#include "QtTestApp.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace gw::test {
namespace {

// Dialog 103 of the client's resources as the main window: the link's notices and the timers
// reach the application through it, as through the program's main dialog.
class MainWindow : public CDialog {
 public:
  MainWindow() { Create(103, nullptr, nullptr); }
  MResult OnTimer(std::uint16_t timerId, MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
};


class ConfigDialogsOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    UseClientResources();
    static_cast<void>(RegisterStatusBarClasses());
    static_cast<void>(RegisterCalendarClasses());
    ASSERT_FALSE(ups.Port().empty());
    install.AddShippedDriver("q1line");
    install.WriteSettings("q1line", ups.Port(), 100);
    const std::string line = MakeAuthLine("operator", "secret", 4096);
    ASSERT_FALSE(line.empty());
    std::ofstream(install.ServerDirectory() + "/AuthFile.dat") << line << "\n";
    server = std::make_unique<ServerProcess>(install.ServerDirectory());
    port = ClientPort(*server);
    ASSERT_GT(port, 0) << server->Output();
    monitor = std::make_unique<MonitorClient>(port);
    ASSERT_TRUE(monitor->Connected());
    monitor->Hello();

    main = std::make_unique<MainWindow>();
    ASSERT_NE(main->Handle(), nullptr);
    app = std::make_unique<CApplication>();
    app->SetMainDialog(main.get());
    app->SetReplyTarget(&target);
    app->SetComputerNameSource([] { return std::string("END-TO-END"); });
    app->Tables().settingsFile = dir.Write("client.ini", "[Application]\n\n[System List]\nServer0=alpha\n");
    auto& hooks = app->LinkHooks();
    hooks.firstData = [this] { firstData = true; };
    hooks.loggedIn = [this] { app->OpenDialogTable.EnableLoginControls(1); };
    hooks.toDialog = [this](int slot, int code, std::string_view body) {
      OpenDialog* dialog = app->OpenDialogTable.Get(slot);
      return dialog && dialog->OnReply(code, body);
    };
    app->m_bTcpMode = true;
    ASSERT_TRUE(app->Connect("127.0.0.1", port));
    ASSERT_TRUE(PumpUntil([&] { return firstData; }, 30000)) << server->Output();
    ASSERT_TRUE(app->Login("operator", "secret"));
    ASSERT_TRUE(PumpUntil([&] { return app->m_bLoggedIn; }, 30000)) << server->Output();
  }
  void TearDown() override {
    SetScheduleClock({});
    SetTwentyFourHourClock(false);
    if (app) {
      app->Disconnect(false);
      app->SetReplyTarget(nullptr);
      app->SetMainDialog(nullptr);
    }
    app.reset();
    main.reset();
  }

  int Variable(const std::string& name) const {
    const VariableTable& v = app->Tables().variables;
    for (int i = 0; i < v.Count; ++i) {
      if (v.Variables[static_cast<std::size_t>(i)].Name == name) return i;
    }
    std::string names;
    for (int i = 0; i < v.Count; ++i) names += v.Variables[static_cast<std::size_t>(i)].Name + "; ";
    ADD_FAILURE() << "no variable " << name << " among " << names;
    return 0;
  }
  int Command(const std::string& name) const {
    const UserControlTable& c = app->Tables().controls;
    for (int i = 0; i < c.Count; ++i) {
      if (c.Controls[static_cast<std::size_t>(i)].Name == name) return i + 2;  // after the two shutdown entries
    }
    ADD_FAILURE() << "no command " << name;
    return 0;
  }
  // Runs the threshold dialog of meter 0 showing `variable`, with `act` once its record is shown.
  void RunThresholds(int variable, const std::function<void(QWidget*)>& act) {
    app->Tables().meters[0].m_nVariable = variable;
    WhenDialogShown(710, [&](QWidget* d) {
      ASSERT_TRUE(PumpUntil([&] { return IsEnabled(d, 1); }, 30000)) << "no record arrived";
      act(d);
    });
    CThresholdDlg dialog(0, 0, main->Handle());
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  void RunCommand(int entry, const std::function<void(QWidget*)>& act) {
    WhenDialogShown(143, [&](QWidget* d) {
      ListSelectItem(Control(d, 432), entry);
      act(d);
    });
    CExecuteCommandDlg dialog(main->Handle());
    dialog.Process();
  }
  int ControlIndex(const std::string& name) const { return Command(name) - 2; }
  // Runs the Schedule Command dialog with `act` once it is up; it ends the dialog with OK.
  void RunSchedule(const std::function<void(QWidget*, CScheduleDlg&)>& act) {
    CScheduleDlg* running = nullptr;
    WhenDialogShown(139, [&](QWidget* d) {
      ASSERT_NE(running, nullptr);
      act(d, *running);
      EXPECT_TRUE(Click(d, DID_OK));
    });
    CScheduleDlg dialog(nullptr);
    running = &dialog;
    EXPECT_EQ(dialog.Process(), 1);
  }
  // Adds `action` for the schedule's selected day through "Add" and the Add Action dialog.
  static void AddAction(QWidget* schedule, const std::string& action, int frequencyRadio, const std::string& hour,
                        const std::string& minute) {
    WhenDialogShown(141, [&](QWidget* add) {
      QWidget* list = Control(add, 232);
      const int index = ListSearch(list, action, true);
      ASSERT_NE(index, LIT_NONE) << action;
      ListSelectItem(list, index);
      EXPECT_TRUE(Click(add, frequencyRadio));
      SetText(add, 237, hour);
      SetText(add, 251, minute);
      EXPECT_TRUE(Click(add, 264));
      EXPECT_EQ(FindDialog(141), nullptr) << "refused";
    });
    EXPECT_TRUE(Click(schedule, 249));
  }
  static std::vector<std::string> StyledDays(CScheduleDlg& dialog) {
    std::vector<std::string> days;
    for (int d = 1; d <= dialog.Calendar().GetCurrentMonth()->GetDayCount(); ++d) {
      const std::string& key = dialog.Calendar().GetDay(d)->GetStyleKey();
      if (key != "StyleClr") days.push_back(std::to_string(d) + ":" + key);
    }
    return days;
  }
  static std::vector<std::string> Rows(CScheduleDlg& dialog) {
    std::vector<std::string> rows;
    for (int r = 1; r <= dialog.List().GetRecordCount(); ++r) {
      rows.push_back(dialog.List().GetCellText(r, 2) + " | " + dialog.List().GetCellText(r, 3) + " | " +
                     dialog.List().GetCellText(r, 4));
    }
    return rows;
  }
  std::string UpsStatus() { return ups.Command("status"); }
  // The server's driver configuration, where the thresholds are kept.
  std::string Configuration() const { return install.ServerDirectory() + "/q1line/q1line.DRC"; }

  TempDir dir;
  TestInstallation install;
  SimulatedUpsProcess ups{"q1"};
  std::unique_ptr<ServerProcess> server;
  int port = 0;
  std::unique_ptr<MonitorClient> monitor;
  std::unique_ptr<MainWindow> main;
  std::unique_ptr<CApplication> app;
  MessageBoxRecorder boxes;
  RecordingTarget target;
  bool firstData = false;
};

TEST_F(ConfigDialogsOnServer, OutputLoadsThresholdsChangeAndAreKept) {
  const int load = Variable("Output Load");
  monitor->Mark();
  RunThresholds(load, [](QWidget* d) {
    EXPECT_EQ(QueryCheck(Control(d, 716)), 1);
    EXPECT_EQ(Text(d, 722), "80");
    EXPECT_EQ(Text(d, 723), "100");
    SetText(d, 723, "95");
    EXPECT_TRUE(Click(d, 1));
  });
  const std::string id = std::to_string(load);
  EXPECT_EQ(monitor->WaitFor("221," + id + ","), "221," + id + ",3,3,80.000000,2,95,1,,0,,0");
  EXPECT_NE(monitor->WaitFor("203," + id + ","), "");
  EXPECT_TRUE(PumpUntil([&] { return ReadWholeFile(Configuration()).find("Thresholds=80.0,95.0") != std::string::npos; },
                        30000))
      << ReadWholeFile(Configuration());
}

TEST_F(ConfigDialogsOnServer, InputFrequencyOpenedAndConfirmedStaysAsItWas) {
  const int frequency = Variable("Input Frequency");
  const std::string before = ReadWholeFile(Configuration());
  ASSERT_NE(before.find("MeterColors=131"), std::string::npos);
  RunThresholds(frequency, [](QWidget* d) {
    for (int radio = 715; radio <= 718; ++radio) EXPECT_EQ(QueryCheck(Control(d, radio)), 0);
    EXPECT_TRUE(Click(d, 1));
  });
  // The server has handled whatever the dialog sent by the time it answers this.
  const std::string id = std::to_string(frequency);
  EXPECT_EQ(monitor->Ask("220," + id, "221,"), "221," + id + ",3,1,45.000000,3,65.000000,1,,,,");
  EXPECT_EQ(ReadWholeFile(Configuration()), before);
}

TEST_F(ConfigDialogsOnServer, TheLoggingSettingsAreWrittenIntoServerIni) {
  WhenDialogShown(159, [&](QWidget* d) {
    ASSERT_TRUE(PumpUntil([&] { return IsEnabled(d, 1); }, 30000));
    SetCheck(Control(d, 420), 1);
    EXPECT_TRUE(Click(d, 433));
    EXPECT_TRUE(Click(d, 441));
    SpinSetValue(Control(d, 446), 21);
    ListSelectItem(Control(d, 444), 1);  // alpha
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CLogSetupDlg dialog(main->Handle());
    EXPECT_EQ(dialog.Process(), DID_OK);
  }
  const std::string ini = install.ServerDirectory() + "/Server.ini";
  const std::string golden = "[Logging]\r\nDataLogEnabled=1\r\nDataInterval=360\r\nDataArchivePeriod=2\r\n"
                             "EventArchivePeriod=1\r\nNetworkServerName=alpha\r\n";
  EXPECT_TRUE(PumpUntil([&] { return ReadWholeFile(ini).find(golden) != std::string::npos; }, 30000))
      << ReadWholeFile(ini);
}

TEST_F(ConfigDialogsOnServer, CommandsRunAreRefusedAndAShutdownCountsDownUntilCancelled) {
  ASSERT_NE(UpsStatus().find("beeper=1"), std::string::npos);
  RunCommand(Command("Toggle Beeper"), [&](QWidget* d) {
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 436));
  });
  EXPECT_TRUE(PumpUntil([&] { return UpsStatus().find("beeper=0") != std::string::npos; }, 30000));

  // A delay under the command's minimum never leaves the client.
  RunCommand(Command("Shutdown UPS"), [&](QWidget* d) {
    auto* grid = dynamic_cast<Container*>(Control(d, 188));
    ASSERT_EQ(grid->RowCount(), 1);
    grid->SetCell(grid->RowRecord(1), 2, std::string("5"));
    EXPECT_TRUE(Click(d, 436));
    EXPECT_NE(FindDialog(143), nullptr);
    EXPECT_TRUE(Click(d, 2));
  });
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.Texts().back(), "Please enter a whole number from 12 to 600 for \"Seconds before the output turns off\"");
  EXPECT_EQ(UpsStatus().find("shutdown=1"), std::string::npos);

  monitor->Mark();
  RunCommand(1, [&](QWidget* d) {
    ListSelectItem(Control(d, 699), 0);
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 436));
  });
  // The countdown starts at 10:00 and is announced on its ticks.
  std::string countdown;
  ASSERT_TRUE(PumpUntil(
      [&] {
        countdown = monitor->WaitForNext("301,", std::chrono::seconds(1));
        return countdown.size() > 5 && countdown.compare(countdown.size() - 3, 1, ":") == 0;
      },
      30000))
      << monitor->Transcript();
  const int left = std::stoi(countdown.substr(countdown.size() - 5, 2)) * 60 + std::stoi(countdown.substr(countdown.size() - 2));
  EXPECT_LE(left, 600) << countdown;
  EXPECT_GE(left, 590) << countdown;

  RunCommand(0, [&](QWidget* d) {
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 436));
  });
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::string status = monitor->WaitForNext("301,", std::chrono::seconds(1));
        return status.size() > 3 && status.compare(status.size() - 3, 3, ",NA") == 0;
      },
      30000))
      << monitor->Transcript();
  EXPECT_EQ(install.RecorderLog("gwsd.log"), "");
  EXPECT_EQ(install.RecorderLog("poweroff.log"), "");
}

// A local moment as the schedule writes it: "MM/DD/YYYY" and "HH:MM".
std::pair<std::string, std::string> ScheduleTexts(std::chrono::local_seconds moment) {
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss<std::chrono::seconds> clock(moment - day);
  char dateText[32], timeText[16];
  std::snprintf(dateText, sizeof dateText, "%02u/%02u/%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  std::snprintf(timeText, sizeof timeText, "%02d:%02d", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()));
  return {dateText, timeText};
}

TEST_F(ConfigDialogsOnServer, ScheduledActionsAreAddedListedStoredAndDeletedOnTheServersNotices) {
  using namespace std::chrono;
  // Friday, June 14, 2030, 10:00:30: far enough ahead that nothing scheduled here falls due.
  SetScheduleClock([] { return local_days(year(2030) / June / 14) + hours(10) + seconds(30); });
  SetTwentyFourHourClock(true);
  const std::string test = std::to_string(ControlIndex("Battery Test"));
  const std::string weekly = "06/14/2030,09:00,2," + test;
  const std::string shutdown = "06/14/2030,11:00,0,-1";
  monitor->Mark();
  RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
    ASSERT_EQ(dialog.Calendar().GetSelectedDayNumber(), 14);
    AddAction(d, "Battery Test", 284, "09", "00");
    ASSERT_TRUE(PumpUntil([&] { return dialog.Items().GetCount() == 1; }, 30000)) << server->Output();
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"14:Style2", "21:Style2", "28:Style2"}));
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Battery Test | 09:00:00 | Weekly (Friday)"}));

    AddAction(d, "Operating System Shutdown", 271, "11", "00");
    ASSERT_TRUE(PumpUntil([&] { return dialog.Items().GetCount() == 2; }, 30000)) << server->Output();
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"14:Style3", "21:Style2", "28:Style2"}));
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Battery Test | 09:00:00 | Weekly (Friday)",
                                                      "Operating System Shutdown | 11:00:00 | One-Time (06/14/2030)"}));
    // The server keeps the shutdown five minutes early, so that its countdown ends at 11:00.
    // The configuration keeps the LF line ends of the driver file it was made from.
    const std::string stored = "Date=06/14/2030\nTime=10:55\nFrequency=0\nAction=-1\n";
    EXPECT_TRUE(PumpUntil([&] { return ReadWholeFile(Configuration()).find(stored) != std::string::npos; }, 30000))
        << ReadWholeFile(Configuration());
    EXPECT_NE(ReadWholeFile(Configuration()).find("Date=06/14/2030\nTime=09:00\nFrequency=2\nAction=" + test),
              std::string::npos);
    // Another client sees both at the moments listed.
    EXPECT_EQ(monitor->WaitFor("702,06/14/2030,09:00"), "702," + weekly) << monitor->Transcript();
    EXPECT_EQ(monitor->WaitFor("702,06/14/2030,11:00"), "702," + shutdown) << monitor->Transcript();

    dialog.List().SelectRow(2);
    boxes.QueueAnswer(MBID_YES);
    EXPECT_TRUE(Click(d, 197));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Items().GetCount() == 1; }, 30000)) << server->Output();
    EXPECT_EQ(monitor->WaitFor("703,"), "703," + shutdown) << monitor->Transcript();
    EXPECT_EQ(ReadWholeFile(Configuration()).find("Action=-1"), std::string::npos);
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"14:Style2", "21:Style2", "28:Style2"}));

    EXPECT_TRUE(Click(d, 306));
    EXPECT_EQ(StyledDays(dialog), (std::vector<std::string>{"5:Style2", "12:Style2", "19:Style2", "26:Style2"}));
  });
  // Opened again, the schedule comes from the server's list (701).
  RunSchedule([&](QWidget*, CScheduleDlg& dialog) {
    ASSERT_TRUE(PumpUntil([&] { return dialog.Items().GetCount() == 1; }, 30000)) << server->Output();
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Battery Test | 09:00:00 | Weekly (Friday)"}));
  });
  EXPECT_EQ(install.RecorderLog("gwsd.log"), "");
  EXPECT_EQ(install.RecorderLog("poweroff.log"), "");
}

TEST_F(ConfigDialogsOnServer, AShutdownTheServerDropsAtItsStoredMomentLeavesTheList) {
  using namespace std::chrono;
  // The shutdown is stored for the start of the next minute: wait until that is a few seconds off.
  const auto secondOfMinute = [] {
    const local_seconds now = ScheduleNow();
    return (now - floor<minutes>(now)).count();
  };
  ASSERT_TRUE(PumpUntil([&] { return secondOfMinute() >= 45 && secondOfMinute() < 55; }, 70000));
  const local_seconds storedMoment = floor<minutes>(ScheduleNow()) + minutes(1);
  const local_seconds listedMoment = storedMoment + minutes(5);
  // The dialog's present lies ten minutes before the listed moment: the seven-minute rule holds.
  SetScheduleClock([listedMoment] { return listedMoment - minutes(10) + seconds(30); });
  SetTwentyFourHourClock(true);
  const auto [storedDate, storedTime] = ScheduleTexts(storedMoment);
  const auto [listedDate, listedTime] = ScheduleTexts(listedMoment);
  monitor->Mark();
  RunSchedule([&](QWidget* d, CScheduleDlg& dialog) {
    dialog.Calendar().SetDate(listedDate);
    dialog.Calendar().SelectDay(dialog.Calendar().GetDay(std::stoi(listedDate.substr(3, 2))));
    AddAction(d, "Operating System Shutdown", 271, listedTime.substr(0, 2), listedTime.substr(3, 2));
    ASSERT_TRUE(PumpUntil([&] { return dialog.Items().GetCount() == 1; }, 30000)) << server->Output();
    EXPECT_EQ(monitor->WaitFor("702,"), "702," + listedDate + "," + listedTime + ",0,-1");
    // The server runs it at the stored moment and drops it, naming that moment.
    EXPECT_EQ(monitor->WaitFor("703,", std::chrono::seconds(90)), "703," + storedDate + "," + storedTime + ",0,-1")
        << monitor->Transcript();
    EXPECT_TRUE(PumpUntil([&] { return dialog.Items().GetCount() == 0; }, 10000));
    EXPECT_TRUE(dialog.List().GetRecordCount() == 0);
  });
  // Its countdown is cancelled long before it could end.
  monitor->Mark();
  EXPECT_GT(app->SendRequest("600,-2"), 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        const std::string status = monitor->WaitForNext("301,", std::chrono::seconds(1));
        return status.size() > 3 && status.compare(status.size() - 3, 3, ",NA") == 0;
      },
      30000))
      << monitor->Transcript();
  EXPECT_EQ(install.RecorderLog("gwsd.log"), "");
  EXPECT_EQ(install.RecorderLog("poweroff.log"), "");
}

// A one-time action whose moment has passed when the server gets it (a client whose clock is
// behind the server's) is refused: the other clients see no 702 for it, nor a 703 that would
// follow, and the driver configuration never holds it.
TEST_F(ConfigDialogsOnServer, AOneTimeActionPassedOnArrivalIsNeitherAnnouncedNorStored) {
  const std::string test = std::to_string(ControlIndex("Battery Test"));
  const std::string passed = "01/03/2000,08:00,0," + test;
  const std::string later = "06/14/2030,09:00,0," + test;
  monitor->Mark();
  EXPECT_GT(app->SendRequest("702," + passed), 0);
  EXPECT_GT(app->SendRequest("702," + later), 0);
  // The notices of one connection keep their order: the later action's comes first and alone.
  EXPECT_EQ(monitor->WaitFor("702,"), "702," + later) << monitor->Transcript();
  EXPECT_TRUE(monitor->Received("703,").empty()) << monitor->Transcript();
  EXPECT_EQ(ReadWholeFile(Configuration()).find("Date=01/03/2000"), std::string::npos);
  EXPECT_EQ(monitor->Ask("700", "701,"), "701," + later) << monitor->Transcript();

  EXPECT_GT(app->SendRequest("703," + later), 0);
  EXPECT_EQ(monitor->WaitFor("703,"), "703," + later) << monitor->Transcript();
  EXPECT_EQ(monitor->Received("702,"), std::vector<std::string>{"702," + later});
}

}  // namespace
}  // namespace gw::test
