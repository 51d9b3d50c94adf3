/*
 * Tests the status request family through the handler fixture. Each test builds a StatusRequests
 * over fixture-owned status, summary, logging settings, model, system id and file paths, chains
 * it, and asks either through connected clients or a separate local dispatcher. Results are
 * checked as reply strings, as the display's posted lines, and as the exact bytes of Server.ini
 * after a logging change. The driver tables are global, so they are reset on both sides of every
 * test.
 */
#include "server/service/handlers/StatusRequests.h"

#include "HandlerFixture.h"
#include "server/model/DriverTables.h"
#include "server/model/UserControlsSection.h"
#include "server/service/handlers/LoggingSettings.h"

#include <filesystem>

namespace {

using namespace std::chrono_literals;

using gw::test::FakeAsker;
using gw::test::LoopbackClient;
using gw::test::RecordingStatusDisplay;

// CRLF line ends with [Logging] between other sections, so a rewrite can be checked as in place
// with its neighbours untouched; "150" reads it back as "151,1,0,120,2,", which is enabled, data
// archive period, interval, event archive period, name.
constexpr char kServerIni[] =
    "[Driver]\r\n"
    "DriverFile=Q1UPS\r\n"
    "\r\n"
    "[Logging]\r\n"
    "DataLogEnabled=1\r\n"
    "DataInterval=120\r\n"
    "DataArchivePeriod=0\r\n"
    "EventArchivePeriod=2\r\n"
    "NetworkServerName=\r\n"
    "\r\n"
    "[Modem]\r\n"
    "Port=COM2\r\n"
    "\r\n"
    "[Recipients]\r\n"
    "Name0=Bob\r\n"
    "\r\n";

class StatusRequestsTest : public gw::test::HandlerFixture {
 protected:
  // Resetting before the fixture's own SetUp keeps driver tables from an earlier test out of this
  // one.
  void SetUp() override {
    ResetDriverTables();
    HandlerFixture::SetUp();
    settingsFile = dir.Write("Server.ini", kServerIni);
    configuration = dir.File("Q1UPS.DRC");
    status.PowerSource = "0";
    status.Battery = "100";
    model.Date = "04/01/1998";
    model.Version = "1.02";
    model.DriverFile = "Q1UPS";
    // Parts holds references to the fixture's members, so a test that changes status, model,
    // systemId or logging later sees the change in the next reply.
    family = std::make_unique<StatusRequests>(
        StatusRequests::Parts{host, *service, summary, logging, model, systemId, settingsFile, configuration});
    // The chain is handed to the local dispatcher and built before Listen, so remote and local
    // requests both reach the family.
    chain.Add(*family);
    local.SetRequestHandler(&chain);
    Listen();
  }
  void TearDown() override {
    HandlerFixture::TearDown();
    ResetDriverTables();
  }
  // The fake local asker drops replies unless attached, so it is attached and logged in first;
  // only the wire text added by this call is returned.
  std::string Local(const std::string& request) {
    localClient.attached = true;
    localClient.Session().loggedIn = 1;
    const std::size_t before = localClient.wire.size();
    local.ProcessRequests(localClient, request.data(), request.size());
    return localClient.wire.substr(before);
  }

  CUpsStatus status;
  RecordingStatusDisplay display;
  StatusSummary summary{status, &display};
  CNetworkLogSettings logging;
  CUpsModel model;
  std::int16_t systemId = 0;
  std::string settingsFile;
  std::string configuration;
  std::unique_ptr<StatusRequests> family;
  CRequestDispatcher local{host, {}};
  FakeAsker localClient{true};
};

TEST_F(StatusRequestsTest, StatusShowsTheCountdownAndPostsTheWindowsStatusLine) {
  auto client = Connect(-1);
  // Before any countdown is set the last field is NA; each case below shows hours only from 3600
  // seconds up, zero and negatives other than -1 as 00:00, and 90061 seconds as 25:01:01 less a
  // day, 01:01:01.
  EXPECT_EQ(Ask(*client, "300"), "301,0,0,100,NA");
  const struct {
    std::int32_t secondsLeft;
    const char* countdown;
  } countdowns[] = {{300, "05:00"}, {3725, "01:02:05"}, {3599, "59:59"}, {3600, "01:00:00"}, {5, "00:05"},
                    {0, "00:00"}, {-4, "00:00"}, {90061, "01:01:01"}};
  for (const auto& c : countdowns) {
    status.ShutdownSecondsLeft = c.secondsLeft;
    EXPECT_EQ(Ask(*client, "300"), std::string("301,0,0,100,") + c.countdown) << c.secondsLeft;
  }
  status.ShutdownSecondsLeft = -1;
  status.CommunicationsLost = 1;
  status.PowerSource = "1";
  status.Battery = "42";
  // Setting ShutdownSecondsLeft back to -1 returns the field to NA.
  EXPECT_EQ(Ask(*client, "300"), "301,1,1,42,NA");
  status.CommunicationsLost = 2;
  EXPECT_EQ(Ask(*client, "300"), "301,2,1,42,NA");

  // The first ask and the eight countdown asks each post the OK line with flag 0; flag 1 posts the
  // failure line, and flag 2 posts nothing.
  const std::string ok = "Server Version 10.1 - UPS Communications OK|0";
  std::vector<std::string> expected(1 + std::size(countdowns), ok);
  expected.push_back("Server Version 10.1 - UPS Communications Failed|1");  // nothing for flag 2
  EXPECT_EQ(display.posted, expected);
}

TEST_F(StatusRequestsTest, LoggingSettingsAreReadBack) {
  auto client = Connect();
  EXPECT_EQ(Ask(*client, "150"), "151,1,0,120,2,");
  logging.NetworkServerName = "SERVER1";
  logging.DataArchivePeriod = 1;
  EXPECT_EQ(Ask(*client, "150"), "151,1,1,120,2,SERVER1");
}

TEST_F(StatusRequestsTest, SetLoggingRewritesItsSectionInPlaceAndTellsTheMonitors) {
  auto monitor = Connect(1);
  auto remote = Connect(3, "REMOTE");
  LogIn(*monitor);
  // Cleared first so the check below proves this request set it, the interval having gone from 120
  // to 60.
  logging.IntervalChanged = 0;

  // The request fields are ordered as in the 150 reply, so this sets DataLogEnabled=1,
  // DataArchivePeriod=2, DataInterval=60 and EventArchivePeriod=0; the monitor gets the echo as a
  // notice.
  EXPECT_EQ(AskAll(*monitor, "152,1,2,60,0,SERVER1"), std::vector<std::string>{"152,1,2,60,0,SERVER1"});
  EXPECT_EQ(Ask(*remote, "190"), "");  // the shutdown client got no notice
  EXPECT_EQ(dir.Read("Server.ini"),
            "[Driver]\r\n"
            "DriverFile=Q1UPS\r\n"
            "\r\n"
            "[Logging]\r\n"
            "DataLogEnabled=1\r\n"
            "DataInterval=60\r\n"
            "DataArchivePeriod=2\r\n"
            "EventArchivePeriod=0\r\n"
            "NetworkServerName=SERVER1\r\n"
            "\r\n"
            "[Modem]\r\n"
            "Port=COM2\r\n"
            "\r\n"
            "[Recipients]\r\n"
            "Name0=Bob\r\n"
            "\r\n");
  EXPECT_EQ(logging.IntervalChanged, 1);
  EXPECT_EQ(Ask(*monitor, "150"), "151,1,2,60,0,SERVER1");
  EXPECT_TRUE(host.LogContains("User \"operator\" (127.0.0.1:"));
  EXPECT_TRUE(host.LogContains("logging settings: now 1,2,60,0,SERVER1"));

  // An empty name is taken; an interval below 15 seconds becomes 15; a dotted name is a host name.
  EXPECT_EQ(AskAll(*monitor, "152,0,0,30,1,"), std::vector<std::string>{"152,0,0,30,1,"});
  // The 5 second interval is raised to 15 in both the notice and the stored settings.
  EXPECT_EQ(AskAll(*monitor, "152,1,0,5,0,alerts.example.net"), std::vector<std::string>{"152,1,0,15,0,alerts.example.net"});
}

// A Server.ini with LF line ends, as the installer and the setup program write it, keeps them
// through a logging change.
TEST_F(StatusRequestsTest, SetLoggingKeepsTheFilesLineEnds) {
  std::string lf = kServerIni;
  // Each erase removes the CR and leaves at on the LF, so the next search starts past it.
  for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
  dir.Write("Server.ini", lf);
  auto monitor = Connect(1);
  LogIn(*monitor);
  EXPECT_EQ(AskAll(*monitor, "152,1,2,60,0,SERVER1"), std::vector<std::string>{"152,1,2,60,0,SERVER1"});
  EXPECT_EQ(dir.Read("Server.ini"),
            "[Driver]\nDriverFile=Q1UPS\n\n[Logging]\nDataLogEnabled=1\nDataInterval=60\nDataArchivePeriod=2\n"
            "EventArchivePeriod=0\nNetworkServerName=SERVER1\n\n[Modem]\nPort=COM2\n\n[Recipients]\nName0=Bob\n\n");
}

TEST_F(StatusRequestsTest, BadLoggingSettingsChangeNothing) {
  auto monitor = Connect(1);
  EXPECT_EQ(Ask(*monitor, "152,1,2,60,0,SERVER1"), "904");
  LogIn(*monitor);
  // Each request breaks one rule, such as a control character, range or field count, or an
  // interval of 2147484 seconds whose milliseconds exceed 2147483647.
  for (const char* request : {"152,1,0,60,0,a\rb", "152,2,0,60,0,X", "152,1,3,60,0,X", "152,1,0,60", "152,1,0,60,3,X",
                              "152,-1,0,60,0,X", "152", "152,", "152,1,0,2147484,0,X", "152,1,0,60,0,bad name",
                              "152,1,0,60,0,../up", "152,1,0,60,0,X\n[Modem]", "152,1,0,60,0,-x-", "152,1,0,60,0,x,y"}) {
    EXPECT_EQ(Ask(*monitor, request), "905,Invalid Logging Information") << request;
  }
  EXPECT_EQ(dir.Read("Server.ini"), kServerIni);
  EXPECT_EQ(BuildLoggingSettings(logging), "1,0,120,2,");
  // The audit line shows the refused CR as a question mark.
  EXPECT_TRUE(host.LogContains("logging settings \"1,0,60,0,a?b\": refused"));
  // The largest interval whose milliseconds fit the timer is taken.
  EXPECT_EQ(AskAll(*monitor, "152,1,0,2147483,0,X"), std::vector<std::string>{"152,1,0,2147483,0,X"});
}

TEST_F(StatusRequestsTest, LoggingSectionIsAppendedWhenMissingAndSettingsHoldWithoutAFile) {
  dir.Write("Server.ini", "[Driver]\r\nDriverFile=Q1UPS\r\n");
  auto monitor = Connect(1);
  LogIn(*monitor);
  EXPECT_EQ(AskAll(*monitor, "152,1,1,60,1,SERVER2"), std::vector<std::string>{"152,1,1,60,1,SERVER2"});
  // The section goes after the last line with no blank line added before it.
  EXPECT_EQ(dir.Read("Server.ini"),
            "[Driver]\r\nDriverFile=Q1UPS\r\n[Logging]\r\nDataLogEnabled=1\r\nDataInterval=60\r\n"
            "DataArchivePeriod=1\r\nEventArchivePeriod=1\r\nNetworkServerName=SERVER2\r\n\r\n");

  // With the file gone the change still takes effect, and no file is created.
  std::filesystem::remove(settingsFile);
  EXPECT_EQ(AskAll(*monitor, "152,0,2,90,0,SERVER3"), std::vector<std::string>{"152,0,2,90,0,SERVER3"});
  EXPECT_FALSE(std::filesystem::exists(settingsFile));
  EXPECT_EQ(Ask(*monitor, "150"), "151,0,2,90,0,SERVER3");
}

// Settings that could not be written to Server.ini hold for this run, and the audit line says so
// instead of reporting them as the settings now in force.
TEST_F(StatusRequestsTest, AFailedRewriteIsAuditedAsTakenForThisRunOnly) {
  auto monitor = Connect(1);
  LogIn(*monitor);
  std::filesystem::remove(settingsFile);  // a missing Server.ini is not made anew
  EXPECT_EQ(AskAll(*monitor, "152,0,2,90,0,SERVER3"), std::vector<std::string>{"152,0,2,90,0,SERVER3"});
  EXPECT_EQ(Ask(*monitor, "150"), "151,0,2,90,0,SERVER3");
  EXPECT_TRUE(host.LogContains("logging settings: 0,2,90,0,SERVER3 taken for this run; Server.ini could not be rewritten"));
  EXPECT_FALSE(host.LogContains("logging settings: now"));

  dir.Write("Server.ini", kServerIni);
  EXPECT_EQ(AskAll(*monitor, "152,1,2,60,0,SERVER1"), std::vector<std::string>{"152,1,2,60,0,SERVER1"});
  EXPECT_TRUE(host.LogContains("logging settings: now 1,2,60,0,SERVER1"));
}

TEST_F(StatusRequestsTest, LocalClientGetsTheLoggingNoticeAsAReply) {
  // The local client gets the logging notice as a reply to its own request, and a bad request gets
  // the 905 error.
  EXPECT_EQ(Local("152,1,2,60,0,SERVER1||"), "152,1,2,60,0,SERVER1||");
  EXPECT_EQ(Local("152,9,2,60,0,SERVER1||"), "905,Invalid Logging Information||");
}

TEST_F(StatusRequestsTest, DisplaySettingsComeFromTheDriverConfigurationAtEachRequest) {
  DriverTables.VariableCount = 3;
  DriverTables.Variables[0].Name = "Input Voltage";
  DriverTables.Variables[1].Name = "Load";
  DriverTables.Variables[2].Name = "Battery Capacity";
  auto client = Connect();
  // Without the configuration file all four meter and seven text fields are -1.
  EXPECT_EQ(Ask(*client, "320"), "321,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1");  // no file yet
  dir.Write("Q1UPS.DRC", "[Display]\r\nMETER1=Input Voltage\r\nMETER2=Battery Capacity\r\nTEXT1=Load\r\n"
                         "TEXT7=Load\r\nTEXT2=load\r\n");
  // Names map to their variable index, so Input Voltage is 0 and Battery Capacity is 2; TEXT2
  // stays -1 because "load" differs in case, while TEXT7=Load gives 1.
  EXPECT_EQ(Ask(*client, "320"), "321,0,2,-1,-1,1,-1,-1,-1,-1,-1,1");
}

TEST_F(StatusRequestsTest, UserControlListGivesEachControlsParameters) {
  ASSERT_EQ(ReadUserControls(std::vector<std::string>{
                "[UserControls]", "Name=Shut Down UPS", "Schedule=0", "CommandType1=C", "Command1=K[X][CR]",
                "Data1=120", "DataType1=I", "DataDesc1=Delay in seconds", "Minimum1=60", "Maximum1=600",
                "Interval1=60", "CommandType2=P", "Command2=PAUSE", "Data2=2", "DataType2=F",
                "DataDesc2=Pause", "Minimum2=0.1", "Maximum2=0.5", "Name=Alarm", "CommandType1=C",
                "Command1=A[X][CR]", "Data1=1", "DataType1=E", "DataDesc1=Audible alarm", "EnumValues1=Off,On"}),
            1);
  auto client = Connect();
  // Minimum2 shows as 0.100000001490116, the value 0.1 takes once held as a float.
  EXPECT_EQ(Ask(*client, "350"),
            "351,Shut Down UPS,2,0,120,0,Delay in seconds,60,60,600,,2,1,Pause,0,0.100000001490116,0.5,,"
            "Alarm,1,1,1,2,Audible alarm,0,0,0,Off,On");
  ResetDriverTables();
  // With the tables reset there are no controls, and only the code and a comma remain.
  EXPECT_EQ(Ask(*client, "350"), "351,");
}

TEST_F(StatusRequestsTest, ShutdownClientListNamesClassThreeInListOrder) {
  auto first = Connect(3, "A");
  auto monitor = Connect(1, "MONITOR");
  auto second = Connect(3, "B");
  // Only class three clients are named, in the order they connected.
  EXPECT_EQ(Ask(*monitor, "120"), "121,A,B");
  second.reset();
  // Waiting for the count makes sure B's connection is gone before the list is asked again.
  ASSERT_TRUE(service->WaitForClientCount(2, 5s));
  EXPECT_EQ(Ask(*monitor, "120"), "121,A");
  // The local dispatcher has none of the service's connections, so its list is empty but keeps its
  // comma.
  EXPECT_EQ(Local("120||"), "121,||");
}

TEST_F(StatusRequestsTest, IdentityNamesTheModeTheDriverTheSystemIdAndTheUps) {
  auto client = Connect();
  // Mode comes from the host, date, version and driver from the model, then the system id, with
  // manufacturer and model empty.
  EXPECT_EQ(Ask(*client, "310"), "311,0,04/01/1998,1.02,Q1UPS,0,,");
  host.mode = 3;
  systemId = 42;
  model.Manufacturer = "Acme, Inc.";
  model.Model = "Line||1500";
  // Each stays one field, and neither can end the message.
  EXPECT_EQ(Ask(*client, "310"), "311,3,04/01/1998,1.02,Q1UPS,42,Acme; Inc.,Line//1500");
}

}  // namespace
