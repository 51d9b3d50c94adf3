// The gwserver program without a display, run as a child process in a temporary installation.
#include "EndToEndSupport.h"
#include "ProgramForOtherUsers.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"

#include "TestSupport.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Profile.h"
#include "server/engine/tests/SerialTestSupport.h"
#include "server/service/Socket.h"
#include "server/service/tests/LoopbackClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files process `pid` maps, one per line of its maps.
std::string MappedFiles(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/maps"); }

// Whether process `pid` has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// Keeps the descriptors of this process that name `path` from the programs it starts, so that
// a child holds the path only when it opened it.
void CloseOnExec(const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    if (fs::read_symlink(entry.path(), error) != path) continue;
    const int fd = std::atoi(entry.path().filename().c_str());
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
}

using SimulatedUps = gw::test::SimulatedUpsProcess;

// The windowed server gives no sign on its output that it runs: its port opening is the sign.
// A client connected to `port` once it listens; null when `server` ends or a minute passes first.
std::unique_ptr<gw::test::LoopbackClient> ConnectOnceListening(gw::test::ServerProcess& server, int port) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (server.Running() && std::chrono::steady_clock::now() < until) {
    auto attempt = std::make_unique<gw::test::LoopbackClient>(port);
    if (attempt->Connected()) return attempt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// Reads messages until one begins with `prefix`; "" when none does within the limit.
std::string MessageStartingWith(gw::test::LoopbackClient& client, const std::string& prefix) {
  return client.ReadMessageStartingWith(prefix, std::chrono::seconds(30));
}

// <tmp>/install/Server is the working directory with Server.ini, <tmp>/install/Drivers holds
// the driver file, the profile names the installation, and the LAN software is replaced by
// stand-ins that change nothing on this machine.
class HeadlessServer : public ::testing::Test {
 protected:
  void SetUp() override {
    CloseOnExec(m_pty.Path());
    m_server = m_dir.File("install/Server");
    fs::create_directories(m_server);
    fs::create_directories(m_dir.File("install/NETCHIME"));
    m_dir.Write("install/Drivers/fwline.drv", ReadFile(GW_TEST_DRIVER_PATH));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.File("install")));
    const std::string net = m_dir.Write("net.sh", "#!/bin/sh\nprintf '%s ' \"$@\" >> '" +
                                                      m_dir.File("net.log") + "'\necho >> '" +
                                                      m_dir.File("net.log") + "'\n");
    fs::permissions(net, fs::perms::owner_all);
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", net));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", "/bin/true"));
  }
  void TearDown() override {
    for (const char* key : {"InstallDirectory", "DirtyShutdown"}) gw::ProfileDeleteKey("Gridwarden", key);
    for (const char* key : {"NetProgram", "MessageCommand"}) gw::ProfileDeleteKey("Gridwarden LAN", key);
  }

  // Server.ini for the fixture's driver and port; clients on TCP port `port` (0: any free one).
  void WriteSettings(int port = 0) {
    m_dir.Write("install/Server/Server.ini", "[Driver]\r\nDriverFile=fwline\r\n[Application]\r\nListeningPort=" +
                                                 std::to_string(port) + "\r\n[Communications]\r\nPort=" +
                                                 m_pty.Path() + "\r\n");
  }

  gw::test::TempDir m_dir;
  gw::test::PseudoTerminal m_pty;
  std::string m_server;
};

TEST_F(HeadlessServer, StartsOnItsPortAndStopsInOrderOnEachStopSignal) {
  WriteSettings();
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(m_server + "/fwline");
    fs::remove(m_server + "/gwserver.log");
    gw::test::ServerProcess server(m_server);
    ASSERT_TRUE(server.WaitForOutput("Gridwarden Server running")) << server.Output();

    // The driver configuration (with the driver file's LF line ends) and its folders exist, and
    // the server holds its port.
    EXPECT_NE(ReadFile(m_server + "/fwline/fwline.DRC").find("\nManufacturer=Ferrowind\nModel=FW Line 600/1000\n"),
              std::string::npos);
    EXPECT_TRUE(fs::is_directory(m_server + "/fwline/Data"));
    EXPECT_TRUE(fs::is_directory(m_server + "/fwline/Event"));
    EXPECT_TRUE(HasOpen(server.Pid(), m_pty.Path()));

    EXPECT_EQ(server.Stop(signal), 0) << server.Output();
    EXPECT_NE(server.Output().find(std::string("Gridwarden Server stopping on SIG") + sigabbrev_np(signal)),
              std::string::npos)
        << server.Output();
    // Every line went to the log file too, with its time stamp.
    EXPECT_EQ(ReadFile(m_server + "/gwserver.log"), server.Output());
    EXPECT_NE(server.Output().find(" Gridwarden Server running (driver fwline, UPS port " + m_pty.Path() +
                                   ", clients on TCP port "),
              std::string::npos);
    // The event log holds the start and then the stop.
    std::string events;
    for (const auto& entry : fs::directory_iterator(m_server + "/fwline/Event")) events += ReadFile(entry.path().string());
    const auto started = events.find(",0,1.0,5,Gridwarden started\r\n");
    ASSERT_NE(started, std::string::npos) << events;
    EXPECT_NE(events.find(",0,1.0,5,Gridwarden stopped\r\n", started), std::string::npos) << events;
  }
}

// The service mode runs without the window system: neither the window module nor Qt, nor the
// process-information library (which brings Qt) until a shutdown needs it.
TEST_F(HeadlessServer, TheServiceModeMapsNoWindowSystem) {
  WriteSettings();
  gw::test::ServerProcess server(m_server);
  ASSERT_TRUE(server.WaitForOutput("Gridwarden Server running")) << server.Output();
  const std::string maps = MappedFiles(server.Pid());
  ASSERT_NE(maps.find("/gwserver\n"), std::string::npos) << maps;
  for (const char* library : {"libQt6", "libgwserverwindow.so", "libgwprinfo.so"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
  }
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

TEST_F(HeadlessServer, WithoutServerIniItExitsWithAFailureAndSaysWhy) {
  gw::test::ServerProcess server(m_server);
  EXPECT_EQ(server.WaitForExit(), 1);
  EXPECT_NE(server.Output().find("Gridwarden Server cannot start: there is no readable Server.ini in " +
                                 fs::canonical(m_server).string()),
            std::string::npos)
      << server.Output();
  EXPECT_FALSE(fs::exists(m_server + "/fwline"));
}

// The service manager starts the service again every few seconds while its Server.ini is
// missing: the reason is said at the first start and not at every one after it (the service's
// runtime folder keeps what was said); a start by hand, which nobody repeats, says it each time.
// Nothing is made in the server's folder.
TEST_F(HeadlessServer, AServiceWithoutServerIniSaysWhyOnceNotAtEveryStart) {
  gw::test::TempDir run;
  const std::string line = "Gridwarden Server cannot start: there is no readable Server.ini in " +
                           fs::canonical(m_server).string();
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("the service's start " + std::to_string(start));
    gw::test::ServerProcess server(m_server, {"--headless"}, GWSERVER_PATH, {"RUNTIME_DIRECTORY=" + run.Path()});
    EXPECT_EQ(server.WaitForExit(), 1);
    EXPECT_EQ(server.Output().find(line) != std::string::npos, start == 1) << server.Output();
  }
  gw::test::ServerProcess byHand(m_server, {"--headless"}, GWSERVER_PATH, {"RUNTIME_DIRECTORY="});
  EXPECT_EQ(byHand.WaitForExit(), 1);
  EXPECT_NE(byHand.Output().find(line), std::string::npos) << byHand.Output();
  EXPECT_FALSE(fs::exists(m_server + "/GwardServer.refused"));
  EXPECT_FALSE(fs::exists(m_server + "/GwardServer.lock"));
}

// How the installation's server is started: the unit gives the service a runtime folder of its
// own (RUNTIME_DIRECTORY); a menu entry or a shell in the Server folder gives none, and each
// user has a runtime folder of their own.
struct StartPath {
  const char* name;
  bool service;
};

// How a refusal names process `pid`, started by this test's user with `command`.
std::string HolderNaming(pid_t pid, const std::string& command) {
  const passwd* user = ::getpwuid(::getuid());
  return "process " + std::to_string(pid) + " of the user " +
         (user != nullptr ? std::string(user->pw_name) : "uid " + std::to_string(::getuid())) + ": " + command + ".";
}

// The second copy's refusal, naming the first: its process, user and command line.
std::string RefusalNaming(pid_t first, const std::string& firstCommand) {
  return " Another copy of the Gridwarden Server is already running on this machine. "
         "You can only run one copy of the Gridwarden Server at a time. "
         "The running copy is " + HolderNaming(first, firstCommand) + "\n";
}

TEST_F(HeadlessServer, OneServerRunsPerInstallationWhicheverWayEachCopyIsStarted) {
  WriteSettings();
  ::unsetenv("RUNTIME_DIRECTORY");
  const std::string serviceRuntime = m_dir.File("run/gridwarden");
  const std::string userRuntime = m_dir.File("run/user");
  fs::create_directories(serviceRuntime);
  fs::create_directories(userRuntime);
  const auto environment = [&](bool service) {
    return service ? std::vector<std::string>{"RUNTIME_DIRECTORY=" + serviceRuntime}
                   : std::vector<std::string>{"XDG_RUNTIME_DIR=" + userRuntime};
  };
  // The program as installed, in the Server folder.
  const std::string program = m_server + "/gwserver";
  fs::copy_file(GWSERVER_PATH, program);
  const StartPath service{"the service", true};
  const StartPath shell{"a shell in the Server folder", false};
  for (const auto& [first, second] : {std::pair{service, shell}, std::pair{shell, service}, std::pair{service, service}}) {
    SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
    gw::test::ServerProcess running(m_server, {"--headless"}, program, environment(first.service));
    ASSERT_TRUE(running.WaitForOutput("Gridwarden Server running")) << running.Output();

    // The second copy is refused before it opens the UPS port, saying which copy runs.
    gw::test::ServerProcess refused(m_server, {"--headless"}, program, environment(second.service));
    EXPECT_EQ(refused.WaitForExit(), 1);
    EXPECT_NE(refused.Output().find(RefusalNaming(running.Pid(), program + " --headless")), std::string::npos)
        << refused.Output();
    EXPECT_EQ(refused.Output().find("UPS port"), std::string::npos) << refused.Output();
    // Nor does it write to the running copy's log file.
    EXPECT_EQ(ReadFile(m_server + "/gwserver.log").find("Another copy"), std::string::npos);

    EXPECT_TRUE(running.Running());
    EXPECT_TRUE(HasOpen(running.Pid(), m_pty.Path()));
    EXPECT_EQ(running.Stop(), 0) << running.Output();
  }
  // One lock for every start path: beside Server.ini, none in a runtime folder (where the
  // service's server records only which UPS it watches).
  EXPECT_TRUE(fs::exists(m_server + "/GwardServer.lock"));
  for (const auto& entry : fs::directory_iterator(serviceRuntime)) {
    EXPECT_EQ(entry.path().filename(), "watched-ups") << entry.path();
  }

  // Once the running copy has ended, a new one may start.
  gw::test::ServerProcess next(m_server, {"--headless"}, program, environment(true));
  EXPECT_TRUE(next.WaitForOutput("Gridwarden Server running")) << next.Output();
  EXPECT_EQ(next.Stop(), 0);
}

// The menu entry starts the server with its window; a service started meanwhile is refused, and
// a windowed copy started while the service runs shows the refusal without opening the port.
TEST_F(HeadlessServer, TheWindowedServerAndTheServiceRefuseEachOther) {
  const int port = gw::test::FreeTcpPort();
  ASSERT_GT(port, 0);
  WriteSettings(port);
  ::unsetenv("RUNTIME_DIRECTORY");
  const std::string serviceRuntime = m_dir.File("run/gridwarden");
  fs::create_directories(serviceRuntime);
  {
    gw::test::ServerProcess window(m_server, {});
    ASSERT_TRUE(ConnectOnceListening(window, port)) << window.Output();
    gw::test::ServerProcess refused(m_server, {"--headless"}, GWSERVER_PATH, {"RUNTIME_DIRECTORY=" + serviceRuntime});
    EXPECT_EQ(refused.WaitForExit(), 1);
    EXPECT_NE(refused.Output().find(RefusalNaming(window.Pid(), GWSERVER_PATH)), std::string::npos) << refused.Output();
    EXPECT_TRUE(window.Running());
    EXPECT_EQ(window.Stop(), 0) << window.Output();
  }

  gw::test::ServerProcess service(m_server, {"--headless"}, GWSERVER_PATH, {"RUNTIME_DIRECTORY=" + serviceRuntime});
  ASSERT_TRUE(service.WaitForOutput("Gridwarden Server running")) << service.Output();
  gw::test::ServerProcess window(m_server, {});
  // Its box waits for the operator; the same words go where it was started from.
  EXPECT_TRUE(window.WaitForOutput("The running copy is " +
                                   HolderNaming(service.Pid(), std::string(GWSERVER_PATH) + " --headless") + "\n"))
      << window.Output();
  EXPECT_TRUE(window.Running());
  EXPECT_FALSE(HasOpen(window.Pid(), m_pty.Path()));
  EXPECT_EQ(window.Stop(SIGKILL), 128 + SIGKILL);
  EXPECT_EQ(service.Stop(), 0) << service.Output();
}

// A plain user who starts root's installation (its menu entry) may not open root's lock file, and
// is told which copy runs rather than that the lock cannot be taken.
TEST_F(HeadlessServer, AUserWhoMayNotOpenRootsLockIsToldWhichCopyRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root's server and another user: run as root";
  WriteSettings();
  gw::test::ServerProcess running(m_server);
  ASSERT_TRUE(running.WaitForOutput("Gridwarden Server running")) << running.Output();
  for (const std::string& folder : {m_dir.Path(), m_dir.File("install"), m_server}) {
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  gw::test::ServerProcess refused(
      m_server, {"--reuid=65534", "--regid=65534", "--clear-groups", gw::test::ServerProgramForOtherUsers(), "--headless"},
      "/usr/bin/setpriv");
  EXPECT_EQ(refused.WaitForExit(), 1);
  EXPECT_NE(refused.Output().find(RefusalNaming(running.Pid(), std::string(GWSERVER_PATH) + " --headless")),
            std::string::npos)
      << refused.Output();
  EXPECT_TRUE(running.Running());
  EXPECT_EQ(running.Stop(), 0) << running.Output();
}

TEST_F(HeadlessServer, AnUnusableLockFileIsReportedAsSuchNotAsASecondCopy) {
  WriteSettings();
  fs::create_directories(m_server + "/GwardServer.lock");  // a folder where the lock file belongs
  gw::test::ServerProcess server(m_server);
  EXPECT_EQ(server.WaitForExit(), 1);
  EXPECT_NE(server.Output().find("Gridwarden Server cannot start: its single-copy lock cannot be taken: the lock file " +
                                 fs::canonical(m_server).string() + "/GwardServer.lock (open: Is a directory)."),
            std::string::npos)
      << server.Output();
  EXPECT_EQ(server.Output().find("Another copy"), std::string::npos) << server.Output();
}

TEST_F(HeadlessServer, ARuntimeFolderOthersControlCannotKeepTheServerFromStarting) {
  WriteSettings();
  // Where the user's runtime folder would be stands something this user cannot use.
  const std::string runtime = m_dir.File("runtime");
  m_dir.Write("runtime/gridwarden", "not a folder");
  gw::test::ServerProcess server(m_server, {"--headless"}, GWSERVER_PATH, {"XDG_RUNTIME_DIR=" + runtime});
  ASSERT_TRUE(server.WaitForOutput("Gridwarden Server running")) << server.Output();
  EXPECT_TRUE(fs::exists(m_server + "/GwardServer.lock"));
  EXPECT_EQ(server.Stop(), 0);

  // Nor can a missing runtime folder of the unit: the lock is not there.
  gw::test::ServerProcess unit(m_server, {"--headless"}, GWSERVER_PATH,
                               {"RUNTIME_DIRECTORY=" + m_dir.File("no-such-folder")});
  ASSERT_TRUE(unit.WaitForOutput("Gridwarden Server running")) << unit.Output();
  EXPECT_EQ(unit.Stop(), 0);
}

TEST_F(HeadlessServer, AfterAShutdownTheNoticeIsLoggedAndTheFlagCleared) {
  WriteSettings();
  m_dir.Write("install/NETCHIME/APPLOG.TXT", "Gridwarden shutdown notice\r\n  812 /usr/bin/editor\r\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "DirtyShutdown", "1"));
  ASSERT_TRUE(gw::WriteDirtyShutdownState(true));

  gw::test::ServerProcess server(m_server);
  ASSERT_TRUE(server.WaitForOutput("Gridwarden Server running")) << server.Output();
  EXPECT_EQ(server.Stop(), 0);
  const std::string output = server.Output();
  const auto notice = output.find(" Gridwarden shutdown notice\n");
  ASSERT_NE(notice, std::string::npos) << output;
  EXPECT_NE(output.find(" 812 /usr/bin/editor\n", notice), std::string::npos);
  EXPECT_EQ(output.find("Lan Requester"), std::string::npos);  // no LAN report after a shutdown
  EXPECT_EQ(gw::ProfileReadString("Gridwarden", "DirtyShutdown").value_or("(none)"), "0");
  EXPECT_FALSE(gw::DirtyShutdownStateSet());

  // The next ordinary start reports the LAN instead and shows no notice.
  gw::test::ServerProcess next(m_server);
  ASSERT_TRUE(next.WaitForOutput("Gridwarden Server running")) << next.Output();
  EXPECT_EQ(next.Stop(), 0);
  EXPECT_EQ(next.Output().find("shutdown notice"), std::string::npos);
  EXPECT_NE(next.Output().find("LAN Functions Detected (Samba User Shares, LAN Message Command)"), std::string::npos) << next.Output();
}

// With a display (here the offscreen one) the program opens its window; a server that cannot
// start closes it again with a failure and a line saying why.
TEST_F(HeadlessServer, WithADisplayAFailedStartEndsTheProgramWithAFailureAndSaysWhy) {
  gw::test::ServerProcess server(m_server, {});
  EXPECT_EQ(server.WaitForExit(), 1);
  EXPECT_NE(server.Output().find("Gridwarden Server cannot start: there is no readable Server.ini in " +
                                 fs::canonical(m_server).string()),
            std::string::npos)
      << server.Output();
}

// With a display the program loads its window module and runs the server behind the window,
// until a stop signal ends it in order.
TEST_F(HeadlessServer, WithADisplayTheServerRunsBehindTheWindowOfTheModuleAndStopsInOrderOnSigterm) {
  const int port = gw::test::FreeTcpPort();
  ASSERT_GT(port, 0);
  WriteSettings(port);
  gw::test::ServerProcess server(m_server, {});
  std::unique_ptr<gw::test::LoopbackClient> client = ConnectOnceListening(server, port);
  ASSERT_TRUE(client) << "the server does not listen on port " << port << ": " << server.Output();
  ASSERT_TRUE(client->Send("100,10,1,1,TEST||"));
  EXPECT_EQ(MessageStartingWith(*client, "10"), "101,10,1,0");  // past any status notice: it goes to every connection

  const std::string maps = MappedFiles(server.Pid());
  EXPECT_NE(maps.find("/" + fs::path(GW_WINDOW_MODULE_PATH).filename().string() + "\n"), std::string::npos) << maps;
  EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos) << maps;
  EXPECT_TRUE(HasOpen(server.Pid(), m_pty.Path()));
  // A hangup (the terminal it was started from closed) ends nothing: the stop that follows it
  // is still the orderly one.
  EXPECT_EQ(gw::CurrentSystemActions().SendSignal(server.Pid(), SIGHUP), 0);
  // A stop signal (systemd, the end of the session) ends it as its Exit does: the client hears
  // the server go and the event log says it stopped.
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Output();
  EXPECT_EQ(client->ReadMessageStartingWith("103,", std::chrono::seconds(30)), "103,Server exit");
  std::string events;
  for (const auto& entry : fs::directory_iterator(m_server + "/fwline/Event")) events += ReadFile(entry.path().string());
  const auto started = events.find(",0,1.0,5,Gridwarden started\r\n");
  ASSERT_NE(started, std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Gridwarden stopped\r\n", started), std::string::npos) << events;
}

// A copy of the program without its window module beside it, or with a file there that is no
// module, cannot open its window: one line says why, and it ends with a failure.
TEST_F(HeadlessServer, WithoutAUsableWindowModuleTheWindowModeFailsAndSaysWhy) {
  const std::string program = m_dir.File("copy/gwserver");
  fs::create_directories(m_dir.File("copy"));
  fs::copy_file(GWSERVER_PATH, program);
  const std::string module = m_dir.File("copy/libgwserverwindow.so");
  const struct {
    const char* name;
    std::function<void()> lay;
    std::string why;
  } cases[] = {
      {"missing", [] {}, "the window module cannot be loaded (libgwserverwindow.so: cannot open shared object file"},
      {"no library", [&] { m_dir.Write("copy/libgwserverwindow.so", "not a module\n"); },
       "the window module cannot be loaded (" + module + ": "},
      {"no entry point", [&] { fs::copy_file(GW_LAN_LIBRARY_PATH, module, fs::copy_options::overwrite_existing); },
       "the window module libgwserverwindow.so has no entry point GwServerWindowMain."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    test.lay();
    gw::test::ServerProcess server(m_server, {}, program);
    EXPECT_EQ(server.WaitForExit(), 1);
    EXPECT_EQ(server.Output().rfind("gwserver: ", 0), 0u) << server.Output();
    EXPECT_NE(server.Output().find(test.why), std::string::npos) << server.Output();
    EXPECT_FALSE(fs::exists(m_server + "/gwserver.log"));
  }
}

// The whole server on the simulated UPS with the shipped Q1 driver: a monitoring client gets the
// readings and hears the utility fail and return, and the event log keeps both.
TEST_F(HeadlessServer, WatchesASimulatedUpsAndTellsItsClients) {
  SimulatedUps ups;
  ASSERT_FALSE(ups.Port().empty());
  m_dir.Write("install/Drivers/q1line.drv", ReadFile(std::string(GW_RESOURCES_DIR) + "/Drivers/q1line.drv"));
  m_dir.Write("install/Server/Server.ini", "[Driver]\r\nDriverFile=q1line\r\n[Application]\r\nListeningPort=0\r\n"
                                           "[Communications]\r\nPort=" + ups.Port() +
                                               "\r\nPollInterval=100\r\n");
  gw::test::ServerProcess server(m_server);
  ASSERT_TRUE(server.WaitForOutput(")."));
  const auto at = server.Output().find("clients on TCP port ");
  ASSERT_NE(at, std::string::npos) << server.Output();
  const int port = std::stoi(server.Output().substr(at + 20));

  gw::test::LoopbackClient client(port);
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send("100,10,1,1,TEST||"));
  EXPECT_EQ(MessageStartingWith(client, "10"), "101,10,1,0");  // past any status notice: it goes to every connection
  // New values arrive as the UPS answers.
  EXPECT_NE(MessageStartingWith(client, "201,"), "");

  EXPECT_EQ(ups.Command("utility-fail").rfind("OK", 0), 0u);
  EXPECT_EQ(MessageStartingWith(client, "402,"), "402,0,1");
  EXPECT_EQ(ups.Command("utility-return").rfind("OK", 0), 0u);
  EXPECT_EQ(MessageStartingWith(client, "402,"), "402,0,0");

  EXPECT_EQ(server.Stop(), 0) << server.Output();
  EXPECT_EQ(MessageStartingWith(client, "103,"), "103,Server exit");
  std::string events;
  for (const auto& entry : fs::directory_iterator(m_server + "/q1line/Event")) events += ReadFile(entry.path().string());
  const auto failed = events.find(",On Battery\r\n");
  ASSERT_NE(failed, std::string::npos) << events;
  EXPECT_NE(events.find(",On Utility Power\r\n", failed), std::string::npos) << events;
}

// The q1line server on `ups`, its clients on TCP `port` (0: one the system picks).
void WriteQ1Settings(gw::test::TempDir& dir, const SimulatedUps& ups, int port) {
  dir.Write("install/Drivers/q1line.drv", ReadFile(std::string(GW_RESOURCES_DIR) + "/Drivers/q1line.drv"));
  dir.Write("install/Server/Server.ini", "[Driver]\r\nDriverFile=q1line\r\n[Application]\r\nListeningPort=" +
                                            std::to_string(port) + "\r\n[Communications]\r\nPort=" + ups.Port() +
                                            "\r\nPollInterval=100\r\n");
}

// A monitoring client's hello on `port` within `limit`, tried again while nothing listens there:
// the answer, "" when none came.
std::string HelloWithin(int port, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    gw::test::LoopbackClient client(port);
    // A message of its own (a connection to itself, which the loopback allows) is no answer.
    if (client.Connected() && client.Send("100,10,1,1,AGAIN||")) {
      const std::string answer = MessageStartingWith(client, "101,");
      if (!answer.empty()) return answer;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < until);
  return {};
}

// A server killed while clients are connected leaves their connections on its port for a minute
// (one closed by its client in TIME-WAIT, the others in FIN-WAIT-2). Started again on the same
// port, the server listens there at once, whether the port was set or picked by the system the
// first time, and a client reaches it over TCP.
TEST_F(HeadlessServer, KilledWithClientsConnectedAndStartedAgainItListensOnItsPortAtOnce) {
  SimulatedUps ups;
  ASSERT_FALSE(ups.Port().empty());
  for (const bool picked : {true, false}) {
    SCOPED_TRACE(picked ? "the system picked the port" : "the port was set");
    int port = 0;
    if (!picked) {
      CSocket unused;
      ASSERT_TRUE(unused.Create(0) && unused.Listen(1));
      port = unused.LocalPort();
    }
    WriteQ1Settings(m_dir, ups, port);
    auto server = std::make_unique<gw::test::ServerProcess>(m_server);
    port = gw::test::ClientPort(*server);
    ASSERT_GT(port, 0) << server->Output();
    WriteQ1Settings(m_dir, ups, port);

    std::vector<std::unique_ptr<gw::test::LoopbackClient>> clients;
    for (int i = 0; i < 3; ++i) {
      clients.push_back(std::make_unique<gw::test::LoopbackClient>(port));
      ASSERT_TRUE(clients.back()->Connected());
      ASSERT_TRUE(clients.back()->Send("100,10,1,1,KEPT" + std::to_string(i) + "||"));
      EXPECT_EQ(MessageStartingWith(*clients.back(), "101,"), "101,10,1,0");
    }
    EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(clients.front()->ClosedByPeer(std::chrono::seconds(30)));
    clients.front().reset();

    server = std::make_unique<gw::test::ServerProcess>(m_server);
    EXPECT_EQ(gw::test::ClientPort(*server), port) << server->Output();
    EXPECT_TRUE(HasOpen(server->Pid(), ups.Port()));
    EXPECT_EQ(HelloWithin(port, std::chrono::seconds(30)), "101,10,1,0") << server->Output();
    EXPECT_EQ(server->Stop(), 0) << server->Output();
  }
}

// An administrator types the installed program's path in a home folder: the server works in its
// own installation, as its unit's WorkingDirectory= makes it, and leaves the home folder as it
// was. A server that cannot start there (no Server.ini) does nothing first: no share, and no
// lock or log, in the installation or where it was started.
TEST_F(HeadlessServer, StartedByItsPathFromAnotherFolderItWorksInItsOwnInstallation) {
  WriteSettings();
  const std::string program = m_server + "/gwserver";
  fs::copy_file(GWSERVER_PATH, program);
  const std::string home = m_dir.File("home");
  fs::create_directories(home);
  {
    gw::test::ServerProcess server(home, {"--headless"}, program);
    ASSERT_TRUE(server.WaitForOutput("Gridwarden Server running")) << server.Output();
    EXPECT_TRUE(HasOpen(server.Pid(), m_pty.Path()));
    EXPECT_EQ(server.Stop(), 0) << server.Output();
  }
  EXPECT_TRUE(fs::is_empty(home));
  EXPECT_TRUE(fs::exists(m_server + "/gwserver.log"));
  EXPECT_TRUE(fs::exists(m_server + "/GwardServer.lock"));
  EXPECT_TRUE(fs::is_directory(m_server + "/fwline/Event"));
  EXPECT_NE(ReadFile(m_dir.File("net.log")).find("usershare add GWARDNC " + m_dir.File("install/NETCHIME")),
            std::string::npos);

  fs::remove(m_server + "/Server.ini");
  fs::remove(m_server + "/gwserver.log");
  fs::remove(m_server + "/GwardServer.lock");
  fs::remove(m_dir.File("net.log"));
  // The installed program, and the build's, which has no installation: each says where it
  // looked, and nothing is made anywhere.
  for (const auto& [path, folder] : {std::pair{program, m_server}, std::pair{std::string(GWSERVER_PATH), home}}) {
    SCOPED_TRACE(path);
    gw::test::ServerProcess refused(home, {"--headless"}, path);
    EXPECT_EQ(refused.WaitForExit(), 1);
    EXPECT_NE(refused.Output().find("Gridwarden Server cannot start: there is no readable Server.ini in " +
                                    fs::canonical(folder).string() + "."),
              std::string::npos)
        << refused.Output();
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_FALSE(fs::exists(m_server + "/gwserver.log"));
    EXPECT_FALSE(fs::exists(m_server + "/GwardServer.lock"));
    EXPECT_FALSE(fs::exists(m_dir.File("net.log")));
  }
}

// Two installations in different folders, a root's started as its service (its own profile,
// the service's runtime folder) and a user's started from its Server folder, name one UPS port.
// Whichever starts first holds the port; the second, before it polls, names the process that
// holds the port, without touching the port or moving the share of the network-alert directory:
// the user's server exits with a failure, the service's server waits for the port. The first goes
// on watching the UPS; once it has stopped, the waiting service's server takes the UPS.
TEST_F(HeadlessServer, OneServerPerUpsPortWhicheverInstallationEachBelongsTo) {
  WriteSettings();
  const std::string root = m_dir.File("opt/gridwarden");
  fs::create_directories(root + "/Server");
  fs::create_directories(root + "/NETCHIME");
  m_dir.Write("opt/gridwarden/Drivers/fwline.drv", ReadFile(GW_TEST_DRIVER_PATH));
  fs::copy_file(m_server + "/Server.ini", root + "/Server/Server.ini");
  const std::string profile = m_dir.Write(
      "opt/gridwarden/profile.ini", "[Gridwarden]\nInstallDirectory=" + root + "\n[Gridwarden LAN]\nNetProgram=" +
                                        m_dir.File("net.sh") + "\nMessageCommand=/bin/true\n");
  const std::string serviceRuntime = m_dir.File("run/gridwarden");
  fs::create_directories(serviceRuntime);
  struct Installation {
    const char* name;
    std::string serverFolder;
    std::string alerts;
    std::vector<std::string> environment;
  };
  const Installation service{"root's service", root + "/Server", root + "/NETCHIME",
                             {"GRIDWARDEN_PROFILE=" + profile, "RUNTIME_DIRECTORY=" + serviceRuntime}};
  const Installation user{"a user's server", m_server, m_dir.File("install/NETCHIME"), {}};
  for (const auto& [first, second] : {std::pair{service, user}, std::pair{user, service}}) {
    SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
    fs::remove(m_dir.File("net.log"));
    gw::test::ServerProcess running(first.serverFolder, {"--headless"}, GWSERVER_PATH, first.environment);
    ASSERT_TRUE(running.WaitForOutput("Gridwarden Server running")) << running.Output();
    const std::string shares = ReadFile(m_dir.File("net.log"));
    EXPECT_NE(shares.find("usershare add GWARDNC " + first.alerts + " "), std::string::npos) << shares;

    const bool waits = second.serverFolder == service.serverFolder;
    gw::test::ServerProcess refused(second.serverFolder, {"--headless"}, GWSERVER_PATH, second.environment);
    const std::string heldBy = "the UPS port " + m_pty.Path() + " (" + m_pty.Path() + ") is held by " +
                               HolderNaming(running.Pid(), std::string(GWSERVER_PATH) + " --headless");
    if (waits) {
      EXPECT_TRUE(refused.WaitForOutput(heldBy + " This server waits for the port")) << refused.Output();
      EXPECT_TRUE(refused.Running());
      EXPECT_FALSE(HasOpen(refused.Pid(), m_pty.Path()));
    } else {
      EXPECT_EQ(refused.WaitForExit(), 1);
      EXPECT_NE(refused.Output().find("Gridwarden Server cannot start: " + heldBy + " Only one server may watch a UPS."),
                std::string::npos)
          << refused.Output();
    }
    EXPECT_EQ(refused.Output().find("Gridwarden Server running"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir.File("net.log")), shares);  // the share stays the running server's

    EXPECT_TRUE(running.Running());
    EXPECT_TRUE(HasOpen(running.Pid(), m_pty.Path()));
    EXPECT_EQ(running.Stop(), 0) << running.Output();
    if (waits) {
      EXPECT_TRUE(refused.WaitForOutput("Gridwarden Server running")) << refused.Output();
      EXPECT_TRUE(HasOpen(refused.Pid(), m_pty.Path()));
      EXPECT_EQ(refused.Stop(), 0) << refused.Output();
    }
  }
}

// A windowed server (a user's autostart entry) started while a server of another installation,
// started in its folder as "./gwserver", holds the UPS port: the refusal names the holder by its
// full path and its user, and stays in a box until the operator answers it (the window does
// not vanish with its reason on a terminal no one reads).
TEST_F(HeadlessServer, AWindowedServerRefusedForAHeldPortSaysSoInABoxNamingTheHolderInFull) {
  const int port = gw::test::FreeTcpPort();
  ASSERT_GT(port, 0);
  WriteSettings(port);
  const std::string other = m_dir.File("other/gridwarden");
  fs::create_directories(other + "/Server");
  fs::create_directories(other + "/NETCHIME");
  m_dir.Write("other/gridwarden/Drivers/fwline.drv", ReadFile(GW_TEST_DRIVER_PATH));
  m_dir.Write("other/gridwarden/Server/Server.ini", "[Driver]\r\nDriverFile=fwline\r\n[Application]\r\n"
                                                    "ListeningPort=0\r\n[Communications]\r\nPort=" +
                                                        m_pty.Path() + "\r\n");
  const std::string profile = m_dir.Write("other/gridwarden/profile.ini",
                                          "[Gridwarden]\nInstallDirectory=" + other + "\n[Gridwarden LAN]\nNetProgram=" +
                                              m_dir.File("net.sh") + "\nMessageCommand=/bin/true\n");
  fs::copy_file(GWSERVER_PATH, other + "/Server/gwserver");
  gw::test::ServerProcess holder(other + "/Server", {"--headless"}, "./gwserver", {"GRIDWARDEN_PROFILE=" + profile});
  ASSERT_TRUE(holder.WaitForOutput("Gridwarden Server running")) << holder.Output();

  gw::test::ServerProcess window(m_server, {});
  const std::string named = "is held by " + HolderNaming(holder.Pid(), other + "/Server/gwserver --headless");
  EXPECT_TRUE(window.WaitForOutput(named)) << window.Output();
  // The box waits for the operator: the program has not ended by itself.
  EXPECT_EQ(window.WaitForExit(std::chrono::seconds(5)), -1) << window.Output();
  EXPECT_TRUE(window.Running());
  EXPECT_EQ(window.Stop(SIGKILL), 128 + SIGKILL);
  EXPECT_TRUE(HasOpen(holder.Pid(), m_pty.Path()));
  EXPECT_EQ(holder.Stop(), 0) << holder.Output();
}

TEST_F(HeadlessServer, AnUnknownArgumentIsRefused) {
  gw::test::ServerProcess server(m_server, {"--headles"});
  EXPECT_EQ(server.WaitForExit(), 1);
  EXPECT_NE(server.Output().find("usage:"), std::string::npos);
}

}  // namespace
