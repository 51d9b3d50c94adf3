/*
 * Tests how CServer starts, runs its timers and stops. It reads Server.ini from the working
 * directory, copies the shipped driver into a configuration folder with Data and Event subfolders,
 * opens the serial port and loads the global driver tables. The ServerStart fixture builds that
 * layout in a temporary folder and restores the working directory, the tables and the language
 * afterwards, because all three are process-wide and would leak into later tests. A
 * pseudo-terminal stands in for the UPS port, and RecordingLog captures what the server says. The
 * timer tests use a manual clock, so callbacks run only when the test advances time.
 */
#include "server/engine/Server.h"
#include "server/engine/ManualClock.h"
#include "server/engine/ServerApp.h"

#include "SerialTestSupport.h"
#include "TestSupport.h"

#include "server/model/DriverTables.h"
#include "server/model/TranslateText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps every text handed to the log. A mutex guards the list so that All can read it while
// another thread appends. It returns 1 for each line taken.
class RecordingLog : public CLogWindow {
 public:
  std::int32_t AppendLogText(const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_lines.push_back(text);
    return 1;
  }
  // Joins the lines, each ending in "\n". With nothing logged the result is empty, which the full
  // start test checks for.
  std::string All() {
    std::lock_guard lock(m_mutex);
    std::string all;
    for (const auto& line : m_lines) all += line + "\n";
    return all;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Reads the whole file in binary mode so that the "\r\n" line ends survive the byte-for-byte
// comparison of the copied configuration with the shipped driver.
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
  // The current directory is saved before it changes, so TearDown can return to it. The tables are
  // reset because an earlier test may have left a driver loaded in them.
  void SetUp() override {
    m_previous = fs::current_path();
    fs::create_directories(m_dir.File("Server"));
    fs::create_directories(m_dir.File("Drivers"));
    fs::current_path(m_dir.File("Server"));
    ResetDriverTables();
  }
  // The language goes back to EN because TheLanguageOfServerIniTakesEffect switches it to GE.
  void TearDown() override {
    fs::current_path(m_previous);
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }

  // Any extra sections are appended after [Communications]. The port is the pseudo-terminal's
  // slave path, so the server opens a real line the test controls.
  void WriteSettings(const std::string& extra = {}) {
    m_dir.Write("Server/Server.ini", "[Driver]\r\nDriverFile=fwline\r\n"
                                     "[Communications]\r\nPort=" + m_pty.Path() +
                                         "\r\nBaudRate=9600\r\nPollInterval=700\r\n" + extra);
  }
  // Replaces the first "Type=Smart" (10 characters) with, for example, "Type=NONO", turning the
  // shipped smart driver into a contact-closure one. A failed ASSERT only leaves this helper, so
  // the calling test goes on afterwards.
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

  gw::test::TempDir m_dir;
  gw::test::PseudoTerminal m_pty;
  RecordingLog m_log;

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
  // Each case removes the previous case's Server.ini first. Otherwise the "no file" case could
  // read a leftover file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_dir.File("Server/Server.ini"));
    if (c.settings != nullptr) m_dir.Write("Server/Server.ini", c.settings);
    RecordingLog log;
    CServer server;
    server.SetLog(&log);
    EXPECT_EQ(server.Start(), 0);
    EXPECT_NE(log.All().find(c.logged), std::string::npos) << log.All();
    EXPECT_EQ(server.SerialPort, nullptr);
    // A DriverFile of "../outside" must create nothing outside Server, and no rejected start may
    // create a Data folder.
    EXPECT_FALSE(fs::exists(m_dir.File("outside")));
    EXPECT_FALSE(fs::exists(m_dir.File("Server/Data")));
  }
  // Nothing was made anywhere for a start that could not run.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.File("Server")), fs::directory_iterator()), 1);
}

TEST_F(ServerStart, ReadsSettingsBuildsTheDriverFoldersOpensThePortAndLoadsTheTables) {
  ShipDriver();
  WriteSettings("[Application]\r\nListeningPort=5555\r\nSystemID=70000\r\n"
                "[Logging]\r\nNetworkServerName=HQ\r\nDataInterval=5\r\n"
                "[Modem]\r\nInitString=ATZ=1\r\n");
  CServer server;
  server.SetLog(&m_log);
  ASSERT_EQ(server.Start(), 1) << m_log.All();

  // The driver configuration was created from the shipped driver file, with its folders.
  EXPECT_EQ(server.ConfigurationPath, "fwline/fwline.DRC");
  EXPECT_EQ(ReadFile(m_dir.File("Server/fwline/fwline.DRC")), ReadFile(m_dir.File("Drivers/fwline.drv")));
  EXPECT_TRUE(fs::is_directory(m_dir.File("Server/fwline/Data")));
  EXPECT_TRUE(fs::is_directory(m_dir.File("Server/fwline/Event")));
  EXPECT_EQ(server.Model.DriverFile, "fwline");
  EXPECT_EQ(server.Model.Manufacturer, "Ferrowind");
  EXPECT_EQ(server.Model.Version, "1.3");
  EXPECT_EQ(server.Mode, 0);

  // Settings.
  EXPECT_EQ(server.ListeningPort, 5555);
  // SystemID is kept in 16 bits: 70000 − 65536 = 4464.
  EXPECT_EQ(server.SystemID, 4464);
  EXPECT_EQ(server.PollInterval, 700);
  EXPECT_EQ(server.BaudRate, 9600);
  EXPECT_EQ(server.LogSettings.NetworkServerName, "HQ");
  EXPECT_EQ(server.LogSettings.DataInterval, 15);  // raised: data logging is on
  EXPECT_EQ(server.ModemSettings.InitString, "ATZ=1");

  // The status and shutdown state of a fresh start.
  EXPECT_EQ(server.Status.CommunicationsLost, 0);
  EXPECT_EQ(server.Status.PowerSource, "0");
  EXPECT_EQ(server.Status.Battery, "0");
  EXPECT_EQ(server.Status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(server.UpsShutdownDelay, -1);
  EXPECT_EQ(server.ShutdownRequesters, 0);

  // The port: the configured device at the configured speed, 8N1 whatever the driver says.
  ASSERT_NE(server.SerialPort, nullptr);
  EXPECT_TRUE(server.SerialPort->IsOpen());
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
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
  EXPECT_EQ(m_log.All(), "");  // nothing went wrong, so nothing was said
}

TEST_F(ServerStart, DataIntervalIsRaisedOnlyWhenDataLoggingIsExactlyOn) {
  ShipDriver();
  struct Case {
    const char* logging;
    int interval;
  };
  // A floor of 15 applies only when DataLogEnabled is exactly 1: 5 becomes 15 and so does −40,
  // while 16 is kept. With the value 2 the 5 stays.
  for (const Case c : {Case{"DataLogEnabled=1\r\nDataInterval=5\r\n", 15},
                       Case{"DataLogEnabled=2\r\nDataInterval=5\r\n", 5},
                       Case{"DataLogEnabled=1\r\nDataInterval=16\r\n", 16},
                       Case{"DataLogEnabled=1\r\nDataInterval=-40\r\n", 15}}) {
    SCOPED_TRACE(c.logging);
    WriteSettings(std::string("[Logging]\r\n") + c.logging);
    CServer server;
    ASSERT_EQ(server.Start(), 1);
    EXPECT_EQ(server.LogSettings.DataInterval, c.interval);
  }
}

TEST_F(ServerStart, ContactClosureModeDropsRtsAtOnce) {
  for (const char* type : {"NONO", "NCNC"}) {
    SCOPED_TRACE(type);
    ShipDriver(type);
    // The configuration left by the previous case is removed so that this start copies the newly
    // shipped driver with its new Type.
    fs::remove_all(m_dir.File("Server/fwline"));
    WriteSettings();
    auto lines = std::make_shared<gw::test::FakeModemLines>();
    CServer server;
    server.SetModemLines(lines);
    ASSERT_EQ(server.Start(), 1);
    EXPECT_NE(server.Mode, 0);
    // The fake starts with RTS and DTR raised, as an opened terminal has them. So the first change
    // recorded must be the server lowering RTS.
    ASSERT_FALSE(lines->Log().empty());
    EXPECT_EQ(lines->Log().front(), "lower RTS");
    EXPECT_EQ(lines->State() & TIOCM_RTS, 0);
  }
  // A smart UPS leaves RTS alone.
  ShipDriver();
  fs::remove_all(m_dir.File("Server/fwline"));
  auto lines = std::make_shared<gw::test::FakeModemLines>();
  CServer server;
  server.SetModemLines(lines);
  ASSERT_EQ(server.Start(), 1);
  // The start runs on the default Server.ini from the last contact-closure case, with the
  // configuration rebuilt from the smart driver.
  EXPECT_TRUE(lines->Log().empty());
}

TEST_F(ServerStart, RunsOnWithoutDriverFilesOrPort) {
  // Neither the driver file nor its configuration exists and the port is missing: the server
  // still runs, with empty tables and a port that fails every exchange, and says so.
  m_dir.Write("Server/Server.ini", "[Driver]\r\nDriverFile=absent\r\n[Communications]\r\nPort=" +
                                       m_dir.File("no-such-tty") + "\r\n");
  CServer server;
  server.SetLog(&m_log);
  ASSERT_EQ(server.Start(), 1);
  // With no driver file there is nothing to copy into a configuration, yet the Data folder is
  // still made, so the server can run with empty tables.
  EXPECT_FALSE(fs::exists(m_dir.File("Server/absent/absent.DRC")));
  EXPECT_TRUE(fs::is_directory(m_dir.File("Server/absent/Data")));
  EXPECT_EQ(DriverTables.VariableCount, 0);
  EXPECT_EQ(DriverTables.EventCount, 0);
  ASSERT_NE(server.SerialPort, nullptr);
  EXPECT_FALSE(server.SerialPort->IsOpen());
  char buffer[8];
  // The unopened port still answers reads, with SERIAL_ERROR, so the poll cycle can keep running
  // against it.
  EXPECT_EQ(server.SerialPort->Read(buffer, 7, 0), CSerialPort::SERIAL_ERROR);
  EXPECT_NE(m_log.All().find("Cannot open the serial port"), std::string::npos) << m_log.All();
}

TEST_F(ServerStart, TheLanguageOfServerIniTakesEffect) {
  ShipDriver();
  WriteSettings("[Application]\r\nLanguage=GE\r\n");
  CServer server;
  ASSERT_EQ(server.Start(), 1);
  EXPECT_EQ(CurrentLanguage(), "GE");
}

// Every server timer runs its callback under the server lock, and Stop ends them all: no
// callback runs afterwards, and the port is closed.
TEST_F(ServerStart, StopEndsEveryTimerAndClosesThePort) {
  ShipDriver();
  WriteSettings();
  auto clock = std::make_shared<CManualClock>();
  CServer server(clock);
  ASSERT_EQ(server.Start(), 1);

  std::atomic<int> calls{0};
  std::atomic<bool> heldLock{true};
  // heldLock is ANDed on every call, so a single callback that ran without the server lock leaves
  // it false.
  auto count = [&](CThreadTimer&) {
    heldLock = heldLock && server.ServerLock().HeldByCurrentThread();
    ++calls;
    return 0;
  };
  {
    // The timers are created and stored while holding the server lock, as the server's own code
    // would.
    std::lock_guard lock(server.ServerLock());
    server.PollTimer = server.MakeTimer(1000, count);
    server.DataLogTimer = server.MakeTimer(15000, count);
    server.ScheduleTimer = server.MakeTimer(60000, count);
    server.ShutdownCountdownTimer = server.MakeTimer(5000, count);
  }
  // Every timer must be sleeping on the manual clock before time moves. Otherwise an Advance could
  // happen before a timer starts waiting and never reach it.
  ASSERT_TRUE(clock->WaitForSleepers(4));
  clock->Advance(std::chrono::milliseconds(60000));
  // The wait for all four to sleep again means each callback has finished, so the count is
  // settled. The test expects one call per timer from a single advance.
  ASSERT_TRUE(clock->WaitForSleepers(4));
  EXPECT_EQ(calls.load(), 4);
  EXPECT_TRUE(heldLock.load());

  // After Stop, every timer pointer and the port are null, no thread waits on the clock, and a
  // further ten minutes produce no call.
  server.Stop();
  EXPECT_EQ(server.PollTimer, nullptr);
  EXPECT_EQ(server.DataLogTimer, nullptr);
  EXPECT_EQ(server.ScheduleTimer, nullptr);
  EXPECT_EQ(server.ShutdownCountdownTimer, nullptr);
  EXPECT_EQ(server.SerialPort, nullptr);
  EXPECT_EQ(clock->Sleepers(), 0u);
  clock->Advance(std::chrono::milliseconds(600000));
  EXPECT_EQ(calls.load(), 4);
  // The port was given up: the line can be opened again (it is opened exclusively).
  auto again = CSerialPort::Open(m_pty.Path(), 2400, 'N', 8, 1, 0);
  EXPECT_TRUE(again->IsOpen());
}

// A server destroyed without Stop (the window's exit) still ends its timers before it goes.
TEST_F(ServerStart, DestructionEndsRunningTimers) {
  auto clock = std::make_shared<CManualClock>();
  std::atomic<int> calls{0};
  {
    CServer server(clock);
    // The guard is declared after the server, so it is released before the server's destructor
    // runs. The destructor therefore ends the timer without the test holding the lock.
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
  // TcpAvailable follows the platform's socket check and is passed to the server as its TcpMode.
  EXPECT_EQ(app.TcpAvailable, SocketsAvailable() ? 1 : 0);
  EXPECT_EQ(app.Server().TcpMode, app.TcpAvailable);
  EXPECT_NE(app.Server().SerialPort, nullptr);
  app.Stop();
  EXPECT_EQ(app.Server().SerialPort, nullptr);

  // This start finds no Server.ini and fails, so Run reports 0.
  CServerApp failing;
  fs::remove(m_dir.File("Server/Server.ini"));
  EXPECT_EQ(failing.Run(), 0);
}

}  // namespace
