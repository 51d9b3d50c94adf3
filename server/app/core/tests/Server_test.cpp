#include "server/app/core/Server.h"
#include "server/engine/ManualClock.h"
#include "server/app/core/ServerApp.h"

#include "server/engine/tests/SerialTestSupport.h"
#include "server/service/ClientService.h"
#include "server/service/tests/LoopbackClient.h"
#include "TestSupport.h"

#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "common/TranslateText.h"

#include "server/engine/tests/RecordingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using gw::test::RecordingLog;

class RecordingMessages : public CMessageDisplay {
 public:
  std::int32_t DisplayMessage(const std::string& text, std::int32_t style) override {
    std::lock_guard lock(m_mutex);
    shown.emplace_back(text, style);
    return MESSAGE_ANSWER_OK;
  }
  std::vector<std::pair<std::string, std::int32_t>> Shown() {
    std::lock_guard lock(m_mutex);
    return shown;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<std::string, std::int32_t>> shown;
};

// The next message from `client` without its "||"; "" when none comes in time.
std::string ReadMessage(gw::test::LoopbackClient& client) { return client.ReadMessage(std::chrono::seconds(10)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The installed layout in a temporary folder: "Server" is the working directory, the shipped
// driver files lie in "Drivers" beside it.
class ServerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = fs::current_path();
    fs::create_directories(m_dir.File("Server"));
    fs::create_directories(m_dir.File("Drivers"));
    fs::current_path(m_dir.File("Server"));
    ResetDriverTables();
  }
  void TearDown() override {
    fs::current_path(m_previous);
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }

  // Clients are served on any free TCP port unless `application` says otherwise.
  void WriteSettings(const std::string& extra = {}, const std::string& application = "ListeningPort=0\r\n") {
    m_dir.Write("Server/Server.ini", "[Driver]\r\nDriverFile=fwline\r\n[Application]\r\n" + application +
                                         "[Communications]\r\nPort=" + m_pty.Path() +
                                         "\r\nBaudRate=9600\r\nPollInterval=700\r\n" + extra);
  }
  void ShipDriver(const std::string& replaceType = {}) {
    std::string driver = ReadFile(GW_TEST_DRIVER_PATH);
    ASSERT_FALSE(driver.empty());
    if (!replaceType.empty()) {
      const auto at = driver.find("Type=Smart");
      ASSERT_NE(at, std::string::npos);
      driver.replace(at, 10, "Type=" + replaceType);
    }
    m_dir.Write("Drivers/fwline.drv", driver);
  }

  // A server whose client service stays out of the way of other tests: its own shared-memory
  // blocks and no self-test.
  std::unique_ptr<CServer> MakeServer(std::shared_ptr<CTimerClock> clock = SteadyTimerClock()) {
    static int serial = 0;
    auto server = std::make_unique<CServer>(std::move(clock));
    ClientServiceSettings settings;
    const std::string prefix = "gwtest-server-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    settings.requestBlockName = prefix + "-Server";
    settings.replyBlockName = prefix + "-Client";
    settings.selfTestDelay = std::chrono::hours(1);
    server->SetClientServiceSettings(settings);
    server->SetLog(&m_log);
    server->SetMessageDisplay(&m_messages);
    return server;
  }

  // Everything in the driver's event-log files.
  std::string EventLog() {
    std::string text;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_dir.File("Server/fwline/Event"), error)) {
      text += ReadFile(entry.path().string());
    }
    return text;
  }

  // What the server wrote to the UPS line within `limit`, up to `count` bytes.
  std::string FromServer(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string bytes;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (bytes.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd ready{m_pty.Master(), POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char chunk[64];
      const ssize_t got = ::read(m_pty.Master(), chunk, std::min(sizeof chunk, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  gw::test::TempDir m_dir;
  gw::test::PseudoTerminal m_pty;
  RecordingLog m_log;
  RecordingMessages m_messages;

 private:
  fs::path m_previous;
};

TEST_F(ServerStart, WithoutUsableSettingsTheServerCannotRunAndSaysWhy) {
  struct Case {
    const char* name;
    const char* settings;  // null: no Server.ini at all
    const char* logged;
  };
  const Case cases[] = {
      {"no file", nullptr, "there is no readable Server.ini"},
      {"header in other case", "[driver]\r\nDriverFile=fwline\r\n", "has no [Driver] section"},
      {"empty driver name", "[Driver]\r\nDriverFile=\r\n", "is not a plain file name"},
      {"no driver name", "[Driver]\r\n", "is not a plain file name"},
      {"driver name with a path", "[Driver]\r\nDriverFile=../outside\r\n", "is not a plain file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_dir.File("Server/Server.ini"));
    if (c.settings != nullptr) m_dir.Write("Server/Server.ini", c.settings);
    RecordingLog log;
    auto server = MakeServer();
    server->SetLog(&log);
    EXPECT_EQ(server->Start(), 0);
    EXPECT_NE(log.All().find(c.logged), std::string::npos) << log.All();
    EXPECT_EQ(server->SerialPort, nullptr);
    EXPECT_EQ(server->ClientService(), nullptr);
    EXPECT_FALSE(fs::exists(m_dir.File("outside")));
    EXPECT_FALSE(fs::exists(m_dir.File("Server/Data")));
  }
  // Nothing was made anywhere for a start that could not run.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.File("Server")), fs::directory_iterator()), 1);
}

TEST_F(ServerStart, ReadsSettingsBuildsTheDriverFoldersOpensThePortAndLoadsTheTables) {
  ShipDriver();
  WriteSettings("[Logging]\r\nNetworkServerName=HQ\r\nDataInterval=5\r\n"
                "[Modem]\r\nInitString=ATZ=1\r\n",
                "ListeningPort=5555\r\nSystemID=70000\r\n");
  auto server = MakeServer();
  ASSERT_EQ(server->Start(), 1) << m_log.All();

  // The driver configuration was created from the shipped driver file, with its folders.
  EXPECT_EQ(server->ConfigurationPath, "fwline/fwline.DRC");
  // The driver configuration was made from the shipped driver file; the one-time action whose
  // moment had passed was then taken out of it, the driver file's LF line ends kept.
  const std::string configuration = ReadFile(m_dir.File("Server/fwline/fwline.DRC"));
  EXPECT_NE(configuration.find("Manufacturer=Ferrowind\n"), std::string::npos);
  EXPECT_NE(configuration.find("Date=01/05/2026\nTime=08:00\nFrequency=2\nAction=0\n"), std::string::npos);
  EXPECT_EQ(configuration.find('\r'), std::string::npos);
  EXPECT_EQ(configuration.find("Date=12/24/2025"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(m_dir.File("Server/fwline/Data")));
  EXPECT_TRUE(fs::is_directory(m_dir.File("Server/fwline/Event")));
  EXPECT_EQ(server->Model.DriverFile, "fwline");
  EXPECT_EQ(server->Model.Manufacturer, "Ferrowind");
  EXPECT_EQ(server->Model.Version, "1.3");
  EXPECT_EQ(server->Mode, 0);

  // Settings.
  EXPECT_EQ(server->ListeningPort, 5555);
  EXPECT_EQ(server->SystemID, 4464);
  EXPECT_EQ(server->PollInterval, 700);
  EXPECT_EQ(server->BaudRate, 9600);
  EXPECT_EQ(server->LogSettings.NetworkServerName, "HQ");
  EXPECT_EQ(server->LogSettings.DataInterval, 15);  // raised: data logging is on
  EXPECT_EQ(server->ModemSettings.InitString, "ATZ=1");

  // The status and shutdown state of a fresh start: the UPS has not answered yet, so the status
  // texts that its answers carry are not known.
  EXPECT_EQ(server->Status.CommunicationsLost, 0);
  EXPECT_EQ(server->Status.PowerSource, "NA");
  EXPECT_EQ(server->Status.Battery, "NA");
  EXPECT_EQ(server->Status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(server->UpsShutdownDelay, -1);
  EXPECT_EQ(server->ShutdownRequesters, 0);

  // The port: the configured device at the configured speed, 8N1 whatever the driver says.
  ASSERT_NE(server->SerialPort, nullptr);
  EXPECT_TRUE(server->SerialPort->IsOpen());
  const termios line = m_pty.Settings();
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);

  // Tables, in their load order, with the control formulas resolved after the variables.
  EXPECT_GT(DriverTables.InitCommandCount, 0);
  EXPECT_GT(DriverTables.ControlCommandCount, 0);
  EXPECT_GT(DriverTables.DataCommandCount, 0);
  EXPECT_EQ(DriverTables.UserControlCount, 4);
  EXPECT_EQ(DriverTables.Variables[0].Name, "Input Voltage");
  EXPECT_EQ(DriverTables.EventCount, 5);
  EXPECT_EQ(DriverTables.UpsCommEvent, 3);
  EXPECT_EQ(DriverTables.ScheduledActionCount, 1);
  EXPECT_EQ(DriverTables.Variables[0].Value, "NA");  // fed by the UPS, which has not answered yet

  // The start is in the event log.
  EXPECT_NE(EventLog().find(",0,1.0,5,Gridwarden started"), std::string::npos) << EventLog();
}

TEST_F(ServerStart, DataIntervalIsRaisedOnlyWhenDataLoggingIsExactlyOn) {
  ShipDriver();
  struct Case {
    const char* logging;
    int interval;      // DataInterval afterwards
    int timerMs;       // the data-log timer's interval, -1 for none
  };
  for (const Case c : {Case{"DataLogEnabled=1\r\nDataInterval=5\r\n", 15, 15000},
                       Case{"DataLogEnabled=2\r\nDataInterval=5\r\n", 5, -1},
                       Case{"DataLogEnabled=0\r\nDataInterval=60\r\n", 60, -1},
                       Case{"DataLogEnabled=1\r\nDataInterval=16\r\n", 16, 16000},
                       Case{"DataLogEnabled=1\r\nDataInterval=-40\r\n", 15, 15000},
                       // Milliseconds beyond 32 bits: the longest interval a timer has.
                       Case{"DataLogEnabled=1\r\nDataInterval=3000000\r\n", 3000000, 2147483647}}) {
    SCOPED_TRACE(c.logging);
    WriteSettings(std::string("[Logging]\r\n") + c.logging);
    auto server = MakeServer();
    ASSERT_EQ(server->Start(), 1);
    std::lock_guard lock(server->ServerLock());
    EXPECT_EQ(server->LogSettings.DataInterval, c.interval);
    EXPECT_EQ(server->DataLogTimer ? server->DataLogTimer->Interval() : -1, c.timerMs);
  }
}

TEST_F(ServerStart, ContactClosureModeDropsRtsAtOnce) {
  for (const char* type : {"NONO", "NCNC"}) {
    SCOPED_TRACE(type);
    ShipDriver(type);
    fs::remove_all(m_dir.File("Server/fwline"));
    WriteSettings();
    auto lines = std::make_shared<gw::test::FakeModemLines>();
    auto server = MakeServer();
    server->SetModemLines(lines);
    ASSERT_EQ(server->Start(), 1);
    EXPECT_NE(server->Mode, 0);
    ASSERT_FALSE(lines->Log().empty());
    EXPECT_EQ(lines->Log().front(), "lower RTS");
    EXPECT_EQ(lines->State() & TIOCM_RTS, 0);
  }
  // A smart UPS leaves RTS alone.
  ShipDriver();
  fs::remove_all(m_dir.File("Server/fwline"));
  auto lines = std::make_shared<gw::test::FakeModemLines>();
  auto server = MakeServer();
  server->SetModemLines(lines);
  ASSERT_EQ(server->Start(), 1);
  EXPECT_TRUE(lines->Log().empty());
}

TEST_F(ServerStart, TemporariesOfInterruptedRewritesAreRemovedAtStart) {
  ShipDriver();
  WriteSettings();
  // The pid of a process that has ended: a rewrite killed mid-way left its temporary.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(ended, &status, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string self = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  m_dir.Write("Server/.Server.ini.tmp-" + dead + "-0-0", "[Driver]\r\n");
  m_dir.Write("Server/.Server.ini.tmp-" + self + "-4-0", "[Driver]\r\n");  // a killed run under our pid
  m_dir.Write("Server/fwline/.fwline.DRC.tmp-" + dead + "-1-0", "half");
  m_dir.Write("Server/.Server.ini.tmp-" + running + "-0-0", "a live writer's");
  m_dir.Write("Server/.Other.ini.tmp-" + dead + "-0-0", "not ours");

  auto server = MakeServer();
  ASSERT_EQ(server->Start(), 1) << m_log.All();
  EXPECT_FALSE(fs::exists(m_dir.File("Server/.Server.ini.tmp-" + dead + "-0-0")));
  EXPECT_FALSE(fs::exists(m_dir.File("Server/.Server.ini.tmp-" + self + "-4-0")));
  EXPECT_FALSE(fs::exists(m_dir.File("Server/fwline/.fwline.DRC.tmp-" + dead + "-1-0")));
  EXPECT_TRUE(fs::exists(m_dir.File("Server/.Server.ini.tmp-" + running + "-0-0")));
  EXPECT_TRUE(fs::exists(m_dir.File("Server/.Other.ini.tmp-" + dead + "-0-0")));
  EXPECT_NE(m_log.All().find("Removed 3 temporary file(s)"), std::string::npos) << m_log.All();
  server->Stop();
}

// A Server.ini beyond any real size stops the start, saying why; a driver file beyond it is not
// copied into the configuration, and with no configuration to read instead the server has no
// tables: it does not start, saying why.
TEST_F(ServerStart, SettingsAndDriverFilesBeyondAnyRealSizeAreRefusedUnread) {
  WriteSettings(std::string(kMaxSettingsFileBytes, ';'));
  auto refused = MakeServer();
  EXPECT_EQ(refused->Start(), 0);
  EXPECT_NE(m_log.All().find("Server.ini holds"), std::string::npos) << m_log.All();
  EXPECT_NE(m_log.All().find("more than the 8 MiB any settings or driver file needs: it is not read."),
            std::string::npos);
  EXPECT_EQ(refused->ClientService(), nullptr);
  refused.reset();

  WriteSettings();
  ShipDriver();
  m_dir.Write("Drivers/fwline.drv", ReadFile(m_dir.File("Drivers/fwline.drv")) + std::string(kMaxSettingsFileBytes, ';'));
  RecordingLog log;
  auto server = MakeServer();
  server->SetLog(&log);
  ASSERT_EQ(server->Start(), 0);
  EXPECT_FALSE(fs::exists(m_dir.File("Server/fwline/fwline.DRC")));
  EXPECT_EQ(DriverTables.VariableCount, 0);
  EXPECT_NE(log.All().find("fwline.drv holds"), std::string::npos) << log.All();
  EXPECT_NE(log.All().find("Gridwarden Server cannot start: there are no driver tables for the UPS: the driver file " +
                           fs::canonical(m_dir.File("Drivers")).string() + "/fwline.drv that DriverFile=fwline in "
                           "Server.ini names cannot be read"),
            std::string::npos)
      << log.All();
  EXPECT_EQ(server->SerialPort, nullptr);
}

// A driver configuration beyond any real size is refused with the size message, as the other
// files are, and kept aside with the site's settings; the server runs on a fresh copy of the
// driver file.
TEST_F(ServerStart, ADriverConfigurationBeyondAnyRealSizeIsKeptAsideAndReplaced) {
  WriteSettings();
  ShipDriver();
  const std::string oversized = ReadFile(m_dir.File("Drivers/fwline.drv")) + std::string(kMaxSettingsFileBytes, ';');
  m_dir.Write("Server/fwline/fwline.DRC", oversized);
  RecordingLog log;
  auto server = MakeServer();
  server->SetLog(&log);
  ASSERT_EQ(server->Start(), 1);
  EXPECT_NE(log.All().find("fwline.DRC holds " + std::to_string(oversized.size()) +
                           " bytes, more than the 8 MiB any settings or driver file needs: it is not read. It is "
                           "kept as "),
            std::string::npos)
      << log.All();
  EXPECT_EQ(ReadFile(m_dir.File("Server/fwline/fwline.DRC.too-large")), oversized);
  // The fresh copy (less the one-time action the start found passed), and its tables.
  EXPECT_LE(ReadFile(m_dir.File("Server/fwline/fwline.DRC")).size(), ReadFile(m_dir.File("Drivers/fwline.drv")).size());
  EXPECT_GT(DriverTables.VariableCount, 0);
  server->Stop();
}

// Without its port the server runs on, a port that fails every exchange, and says so: the
// device may come. Without driver tables (neither the driver file Server.ini names nor a driver
// configuration of that name) it cannot tell what the UPS reports: it does not start, names the
// file, and neither holds the port nor leaves folders behind. A configuration without its driver
// file is the site's driver, and the server runs on it.
TEST_F(ServerStart, RunsWithoutItsPortButNeverWithoutDriverTables) {
  const struct {
    const char* what;
    bool driverFile;
    bool configuration;
    bool portThere;
    bool runs;
  } cases[] = {
      {"no port", true, false, false, true},
      {"no driver file, no configuration", false, false, true, false},
      {"no driver file, no configuration, no port", false, false, false, false},
      {"the configuration alone", false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir.File("Server/fwline"));
    fs::remove(m_dir.File("Drivers/fwline.drv"));
    if (c.driverFile || c.configuration) ShipDriver();
    if (c.configuration) {
      fs::create_directories(m_dir.File("Server/fwline"));
      fs::rename(m_dir.File("Drivers/fwline.drv"), m_dir.File("Server/fwline/fwline.DRC"));
    }
    const std::string port = c.portThere ? m_pty.Path() : m_dir.File("no-such-tty");
    m_dir.Write("Server/Server.ini", "[Driver]\r\nDriverFile=fwline\r\n[Application]\r\nListeningPort=0\r\n"
                                     "[Communications]\r\nPort=" + port + "\r\n");
    RecordingLog log;
    auto server = MakeServer();
    server->SetLog(&log);
    ASSERT_EQ(server->Start(), c.runs ? 1 : 0) << log.All();
    if (c.runs) {
      EXPECT_GT(DriverTables.VariableCount, 0);
      ASSERT_NE(server->SerialPort, nullptr);
      EXPECT_EQ(server->SerialPort->IsOpen(), c.portThere);
      if (!c.portThere) {
        char buffer[8];
        EXPECT_EQ(server->SerialPort->Read(buffer, 7, 0), CSerialPort::SERIAL_ERROR);
        EXPECT_NE(log.All().find("Cannot open the serial port"), std::string::npos) << log.All();
      }
    } else {
      const std::string drivers = fs::canonical(m_dir.File("Drivers")).string();
      const std::string folder = fs::canonical(m_dir.File("Server")).string();
      EXPECT_EQ(server->StartFailure(),
                "Gridwarden Server cannot start: there are no driver tables for the UPS: the driver file " + drivers +
                    "/fwline.drv that DriverFile=fwline in Server.ini names is not there, and there is no driver "
                    "configuration " + folder + "/fwline/fwline.DRC to read instead.");
      EXPECT_NE(log.All().find(server->StartFailure()), std::string::npos) << log.All();
      EXPECT_EQ(server->SerialPort, nullptr);
      EXPECT_EQ(server->ClientService(), nullptr);
      EXPECT_FALSE(fs::exists(m_dir.File("Server/fwline")));
    }
    server->Stop();
    ResetDriverTables();
  }
}

TEST_F(ServerStart, TheLanguageOfServerIniTakesEffect) {
  ShipDriver();
  WriteSettings({}, "ListeningPort=0\r\nLanguage=GE\r\n");
  auto server = MakeServer();
  ASSERT_EQ(server->Start(), 1);
  EXPECT_EQ(CurrentLanguage(), "GE");
}

// Start arms the schedule, poll and data-log timers; the poll timer drives the poll cycle on
// the port. Stop writes the stop to the event log and ends every timer: none sleeps any more.
TEST_F(ServerStart, StartArmsTheTimersAndStopEndsThem) {
  ShipDriver();
  WriteSettings("[Logging]\r\nDataInterval=20\r\n");
  auto clock = std::make_shared<CManualClock>();
  auto serverObject = MakeServer(clock);
  CServer& server = *serverObject;
  ASSERT_EQ(server.Start(), 1);
  {
    std::lock_guard lock(server.ServerLock());
    ASSERT_NE(server.PollTimer, nullptr);
    EXPECT_EQ(server.PollTimer->Interval(), 700);
    ASSERT_NE(server.DataLogTimer, nullptr);
    EXPECT_EQ(server.DataLogTimer->Interval(), 20000);
    EXPECT_NE(server.ScheduleTimer, nullptr);  // the weekly battery test
    EXPECT_EQ(server.ShutdownCountdownTimer, nullptr);
  }
  ASSERT_TRUE(clock->WaitForSleepers(3));

  // One poll interval later the first init command goes to the UPS.
  clock->Advance(std::chrono::milliseconds(700));
  EXPECT_EQ(FromServer(3), "ID\r");

  server.Stop();
  EXPECT_EQ(server.PollTimer, nullptr);
  EXPECT_EQ(server.DataLogTimer, nullptr);
  EXPECT_EQ(server.ScheduleTimer, nullptr);
  EXPECT_EQ(server.SerialPort, nullptr);
  EXPECT_EQ(clock->Sleepers(), 0u);
  clock->Advance(std::chrono::milliseconds(600000));
  EXPECT_EQ(FromServer(1, std::chrono::milliseconds(200)), "");
  const std::string events = EventLog();
  const auto started = events.find(",0,1.0,5,Gridwarden started");
  ASSERT_NE(started, std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Gridwarden stopped", started), std::string::npos) << events;
  // The port was given up: the line can be opened again (it is opened exclusively).
  auto again = CSerialPort::Open(m_pty.Path(), 2400, 'N', 8, 1, 0);
  EXPECT_TRUE(again->IsOpen());
  server.Stop();  // a second stop does nothing
  EXPECT_EQ(EventLog(), events);
}

// A server timer runs its callback under the server lock.
TEST_F(ServerStart, ServerTimersRunUnderTheServerLock) {
  auto clock = std::make_shared<CManualClock>();
  CServer server(clock);
  std::atomic<int> calls{0};
  std::atomic<bool> heldLock{true};
  auto timer = server.MakeTimer(1000, [&](CThreadTimer&) {
    heldLock = heldLock && server.ServerLock().HeldByCurrentThread();
    ++calls;
    return 0;
  });
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(std::chrono::milliseconds(3000));
  ASSERT_TRUE(clock->WaitForSleepers(1));
  EXPECT_GE(calls.load(), 1);
  EXPECT_TRUE(heldLock.load());
  timer.reset();
}

// A server destroyed without Stop (the window's exit) still ends its timers before it goes.
TEST_F(ServerStart, DestructionEndsRunningTimers) {
  auto clock = std::make_shared<CManualClock>();
  std::atomic<int> calls{0};
  {
    CServer server(clock);
    std::lock_guard lock(server.ServerLock());
    server.PollTimer = server.MakeTimer(1000, [&](CThreadTimer&) {
      ++calls;
      return 0;
    });
  }
  EXPECT_EQ(clock->Sleepers(), 0u);
  clock->Advance(std::chrono::milliseconds(10000));
  EXPECT_EQ(calls.load(), 0);
}

TEST_F(ServerStart, ApplicationRunChecksSocketsAndStartsTheServer) {
  ShipDriver();
  WriteSettings();
  CServerApp app;
  ASSERT_EQ(app.Run(), 1);
  EXPECT_EQ(app.TcpAvailable, SocketsAvailable() ? 1 : 0);
  EXPECT_EQ(app.Server().TcpMode, app.TcpAvailable);
  EXPECT_NE(app.Server().SerialPort, nullptr);
  app.Stop();
  EXPECT_EQ(app.Server().SerialPort, nullptr);

  CServerApp failing;
  fs::remove(m_dir.File("Server/Server.ini"));
  EXPECT_EQ(failing.Run(), 0);
}

// Over TCP the requests reach the families the server installed, with the tables loaded; Stop
// tells every client that the server exits and frees each connection once.
TEST_F(ServerStart, ServesClientsOverTcpAndTellsThemWhenItStops) {
  ShipDriver();
  WriteSettings();
  auto server = MakeServer();
  server->TcpMode = 1;
  ASSERT_EQ(server->Start(), 1) << m_log.All();
  ASSERT_NE(server->ClientService(), nullptr);
  int port = 0;
  {
    std::lock_guard lock(server->ServerLock());
    EXPECT_TRUE(server->ClientService()->TcpMode());
    port = server->ClientService()->ListeningPort();
  }
  EXPECT_EQ(server->TcpMode, 1);
  ASSERT_GT(port, 0);

  std::vector<std::unique_ptr<gw::test::LoopbackClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<gw::test::LoopbackClient>(port));
    ASSERT_TRUE(clients.back()->Connected());
    ASSERT_TRUE(clients.back()->Send("100,10,1,1,TEST" + std::to_string(i) + "||"));
    EXPECT_EQ(ReadMessage(*clients.back()), "101,10,1,0");
  }
  ASSERT_TRUE(clients[0]->Send("310||"));
  EXPECT_EQ(ReadMessage(*clients[0]), "311,0,03/14/2024,1.3,fwline,0,Ferrowind,FW Line 600/1000");
  ASSERT_TRUE(clients[1]->Send("205||"));
  EXPECT_EQ(ReadMessage(*clients[1]).rfind("204,", 0), 0u);
  ASSERT_TRUE(clients[2]->Send("300||"));
  EXPECT_EQ(ReadMessage(*clients[2]), "301,0,NA,NA,NA");

  server->Stop();
  for (auto& client : clients) {
    EXPECT_EQ(ReadMessage(*client), "103,Server exit");
    EXPECT_EQ(client->ReadUntilClosed(std::chrono::seconds(10)), "");  // then the server closed it
    EXPECT_TRUE(client->ClosedByPeer(std::chrono::seconds(1)));
  }
  // Nobody is listening any more.
  gw::test::LoopbackClient late(port);
  EXPECT_FALSE(late.Connected());
}

// Without TCP, or when the listening port cannot be had, the local client is served through
// shared memory, and the operator is told so.
TEST_F(ServerStart, FallsBackToSharedMemoryWhenTcpCannotBeUsed) {
  ShipDriver();
  // A port that is taken: another socket listens on it.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int takenPort = ntohs(address.sin_port);

  struct Case {
    const char* name;
    int tcpMode;
    bool logsPort;
  };
  for (const Case c : {Case{"no TCP/IP", 0, false}, Case{"port taken", 1, true}}) {
    SCOPED_TRACE(c.name);
    WriteSettings({}, "ListeningPort=" + std::to_string(takenPort) + "\r\n");
    RecordingLog log;
    RecordingMessages messages;
    auto server = MakeServer();
    server->SetLog(&log);
    server->SetMessageDisplay(&messages);
    server->TcpMode = c.tcpMode;
    ASSERT_EQ(server->Start(), 1);
    EXPECT_EQ(server->TcpMode, 0);
    {
      std::lock_guard lock(server->ServerLock());
      EXPECT_TRUE(server->ClientService()->LocalMode());
    }
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].first, "TCPIP port test failed.  TCPIP may not be properly initialized.");
    EXPECT_EQ(messages.Shown()[0].second, MESSAGE_STYLE_INFORMATION);
    EXPECT_EQ(log.All().find("TCP port " + std::to_string(takenPort) + " cannot be listened on") !=
                  std::string::npos,
              c.logsPort)
        << log.All();
    // The tables were loaded all the same.
    EXPECT_EQ(DriverTables.EventCount, 5);
    server->Stop();
  }
  ::close(taken);
}

}  // namespace
