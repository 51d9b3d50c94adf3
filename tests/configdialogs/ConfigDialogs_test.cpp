// The configuration and control dialogs against a real headless gwserver on the simulated UPS
// (upssim), offscreen, logged in as a user of the server's list: thresholds changed and kept,
// the logging settings written into Server.ini, UPS commands run, refused and a shutdown
// countdown started and cancelled. The server's shutdown program and shutdown command are
// recorders (TestInstallation), so nothing here reaches the machine.
#include "client/app/Application.h"
#include "client/app/tests/RecordingTarget.h"
#include "client/config/ExecuteCommandDlg.h"
#include "client/config/LogSetupDlg.h"
#include "client/config/ThresholdDlg.h"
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

}  // namespace
}  // namespace gw::test
