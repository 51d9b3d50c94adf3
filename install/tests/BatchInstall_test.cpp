// The batch mode: its options, and whole runs into a temporary target with the messages
// captured, on a fixture process table.
#include "install/BatchInstall.h"

#include "EndToEndSupport.h"
#include "ProcFixture.h"
#include "TestSupport.h"
#include "install/InstallCopy.h"
#include "install/InstallSteps.h"
#include "install/SettingsFiles.h"
#include "install/UpsWatch.h"
#include "common/LanLibrary.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

TEST(BatchArguments, TableOfCommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string target = {};
    std::array<bool, 4> selected = {true, true, true, true};
    bool endRunning = false;
    std::string error = {};
  };
  const std::vector<Case> cases = {
      {{"--batch", "--target", "/tmp/x"}, true, "/tmp/x"},
      {{"--target", "rel", "--batch", "--end-running"}, true, "rel", {true, true, true, true}, true},
      {{"--batch", "--target", "t", "--components", "client,drivers"}, true, "t", {true, false, false, true}},
      {{"--batch", "--target", "t", "--components", "server"}, true, "t", {false, true, false, false}},
      {{"--batch"}, false, {}, {}, false, "--target is missing"},
      {{"--target", "t"}, false, {}, {}, false, "--batch is missing"},
      {{"--batch", "--target"}, false, {}, {}, false, "--target needs a value"},
      {{"--batch", "--target", ""}, false, {}, {}, false, "--target needs a folder"},
      {{"--batch", "--target", "t", "--components", ""}, false, {}, {}, false, "--components names no component"},
      {{"--batch", "--target", "t", "--components", "client,viewer"},
       false, {}, {}, false, "unknown component \"viewer\" (client, server, shutdown, drivers)"},
      {{"--batch", "--target", "t", "--force"}, false, {}, {}, false, "unknown argument \"--force\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_TRUE(WantsBatch(c.args) || !c.ok);
    std::string error;
    const auto options = ParseBatchArguments(c.args, error);
    ASSERT_EQ(options.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(options->target, c.target);
    EXPECT_EQ(options->endRunning, c.endRunning);
    for (int i = 0; i < kChoosableComponents; ++i)
      EXPECT_EQ(options->selection.Selected(static_cast<Component>(i)), c.selected[static_cast<std::size_t>(i)]);
  }
  EXPECT_FALSE(WantsBatch({}));
  EXPECT_FALSE(WantsBatch({"--target", "x"}));
}

// The program itself: `install --help` and `install --batch --help` print the usage and end
// with 0, before any window or any step of an installation; the batch usage names every option
// and the exit statuses.
TEST(InstallProgram, HelpPrintsTheUsageAndEndsWithZero) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {{"--help"}, {"usage: install\n", "install --batch --target DIR", "install --batch --help"}},
      {{"--batch", "--help"},
       {kBatchUsage, "--target DIR", "--components LIST", "--end-running", "--start-server", "--take-over",
        "Exit status: 0 installed"}},
      {{"--batch", "--target", "somewhere", "--help"}, {kBatchUsage}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    test::TempDir dir;  // no installation media here: only the help can end with 0
    test::ServerProcess program(dir.Path(), c.args, GWINSTALL_PROGRAM);
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output();
    for (const std::string& part : c.parts) EXPECT_NE(program.Output().find(part), std::string::npos) << part;
    EXPECT_EQ(program.Output().find("unknown argument"), std::string::npos) << program.Output();
    EXPECT_FALSE(fs::exists(dir.File("somewhere")));
  }
}

// The program itself, upgrading over the running service with --end-running, ended by a real
// signal at the moment the service manager has stopped the service: the service manager's
// stand-in (first on PATH) writes down its calls, and at "stop" it removes the server from the
// process table's stand-in and sends the signal to the installer that called it. HUP, TERM and
// INT: the installer starts the service again, says so, and ends as the signal ends it. KILL:
// the installer can do nothing; its guard, which outlived it, starts the service again.
TEST(InstallProgram, ASignalWhileTheServiceIsStoppedLeavesTheServiceStartedAgain) {
  struct Case {
    int signal;
    const char* name;
  };
  for (const Case& c : {Case{SIGHUP, "HUP"}, Case{SIGTERM, "TERM"}, Case{SIGINT, "INT"}, Case{SIGKILL, "KILL"}}) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string media = dir.File("media");
    const std::string target = dir.File("opt/gridwarden");
    for (const char* file : {"Server/gwserver", "Server/svconfig", "Document/README"}) {
      fs::create_directories(fs::path(media + "/" + file).parent_path());
      std::ofstream(media + "/" + file) << "new " << file;
    }
    std::ofstream(media + "/INSTALL.PRO") << "gwserver /%Server\nsvconfig /%Server\nREADME /%Document\n";
    fs::create_directories(target + "/Server");
    std::ofstream(target + "/Server/gwserver") << "old server";
    const test::ProcFixture proc(dir.File("proc"));
    const pid_t server = test::kFirstFakePid + 1;
    proc.Add(test::FakeProcess(server).Program(target + "/Server/gwserver"));
    std::ofstream(proc.Dir(server) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";
    const std::string calls = dir.File("service-manager.log");
    fs::create_directories(dir.File("bin"));
    const std::string standIn = dir.File("bin/systemctl");
    std::ofstream(standIn) << "#!/bin/sh\n"
                           << "exec >/dev/null 2>&1\n"  // the installer's output ends with the installer
                           << "echo \"$*\" >> '" << calls << "'\n"
                           << "if [ \"$1\" = stop ]; then\n"
                           << "  rm -rf '" << proc.Dir(server) << "'\n"
                           << "  kill -" << c.name << " $PPID\n"
                           // The installer does not go on past the stop: it ends here.
                           << "  n=0; while kill -0 $PPID 2>/dev/null && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                           << "fi\n"
                           << "exit 0\n";
    fs::permissions(standIn, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    test::ServerProcess program(media, {"--batch", "--target", target, "--components", "server", "--end-running"},
                                GWINSTALL_PROGRAM,
                                {"PATH=" + dir.File("bin") + ":" + (path ? path : "/usr/bin:/bin"),
                                 "GRIDWARDEN_PROC_ROOT=" + proc.Root()});
    EXPECT_EQ(program.WaitForExit(), 128 + c.signal) << program.Output();
    // What the service manager was asked, in order; the guard's call may come a moment after
    // the installer has gone.
    auto asked = [&] { return test::ReadWholeFile(calls); };
    const std::string start = std::string("start ") + kServerUnitName + "\n";
    for (int wait = 0; wait < 600 && asked().find(start) == std::string::npos; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(asked(), std::string("stop ") + kServerUnitName + "\n" + start) << program.Output();
    if (c.signal != SIGKILL) {
      EXPECT_NE(program.Output().find(std::string("install: the installation program was ended by SIG") + c.name +
                                      "; the Gridwarden Server, which it had stopped, is started again."),
                std::string::npos)
          << program.Output();
    }
  }
}

// The program itself, as root upgrading over its running service, ended by a real signal at
// the moment the service manager registers the rewritten unit ("daemon-reload", then "enable"):
// the service manager's stand-in sends the signal at that call (the first one only) and waits
// for the installer to go. Before it ends, the installer finishes the registration (both calls,
// after the unit was written) and starts the service again, and its last line says so.
TEST(InstallProgram, ASignalWhileTheUnitIsRegisteredFinishesTheRegistrationAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "the unit is root's installation's";
  struct Case {
    int signal;
    const char* name;
    const char* call;
  };
  for (const Case& c : {Case{SIGHUP, "HUP", "daemon-reload"}, Case{SIGTERM, "TERM", "daemon-reload"},
                        Case{SIGINT, "INT", "daemon-reload"}, Case{SIGTERM, "TERM", "enable"},
                        Case{SIGHUP, "HUP", "enable"}}) {
    SCOPED_TRACE(std::string(c.name) + " at " + c.call);
    test::TempDir dir;
    const std::string media = dir.File("media");
    const std::string target = dir.File("opt/gridwarden");
    for (const char* file : {"Server/gwserver", "Document/README"}) {
      fs::create_directories(fs::path(media + "/" + file).parent_path());
      std::ofstream(media + "/" + file) << "new " << file;
    }
    std::ofstream(media + "/INSTALL.PRO") << "gwserver /%Server\nREADME /%Document\n";
    fs::create_directories(target + "/Server");
    std::ofstream(target + "/Server/gwserver") << "old server";
    const test::ProcFixture proc(dir.File("proc"));
    const pid_t server = test::kFirstFakePid + 1;
    proc.Add(test::FakeProcess(server).Program(target + "/Server/gwserver"));
    std::ofstream(proc.Dir(server) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";
    const std::string calls = dir.File("service-manager.log");
    const std::string once = dir.File("signalled");
    fs::create_directories(dir.File("bin"));
    const std::string standIn = dir.File("bin/systemctl");
    std::ofstream(standIn) << "#!/bin/sh\n"
                           << "exec >/dev/null 2>&1\n"
                           << "echo \"$*\" >> '" << calls << "'\n"
                           << "if [ \"$1\" = stop ]; then rm -rf '" << proc.Dir(server) << "'; fi\n"
                           << "if [ \"$1\" = " << c.call << " ] && [ ! -e '" << once << "' ]; then\n"
                           << "  touch '" << once << "'\n"
                           << "  kill -" << c.name << " $PPID\n"
                           << "  n=0; while kill -0 $PPID 2>/dev/null && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                           << "fi\n"
                           << "exit 0\n";
    fs::permissions(standIn, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    test::ServerProcess program(media, {"--batch", "--target", target, "--components", "server", "--end-running"},
                                GWINSTALL_PROGRAM,
                                {"PATH=" + dir.File("bin") + ":" + (path ? path : "/usr/bin:/bin"),
                                 "GRIDWARDEN_PROC_ROOT=" + proc.Root()});
    EXPECT_EQ(program.WaitForExit(), 128 + c.signal) << program.Output();
    const std::string asked = test::ReadWholeFile(calls);
    // After the call that was cut short: the registration's calls, then the service's start.
    const std::string cut = std::string(c.call) + (std::string(c.call) == "enable" ? std::string(" ") + kServerUnitName : "") + "\n";
    const auto at = asked.find(cut);
    ASSERT_NE(at, std::string::npos) << asked;
    const std::string after = asked.substr(at + cut.size());
    EXPECT_NE(after.find("daemon-reload\nenable " + std::string(kServerUnitName) + "\n"), std::string::npos) << asked;
    EXPECT_NE(after.find("start " + std::string(kServerUnitName) + "\n"), std::string::npos) << asked;
    EXPECT_NE(program.Output().find(std::string("install: the installation program was ended by SIG") + c.name +
                                    "; the Gridwarden Server, which it had stopped, is started again. Its unit is "
                                    "registered with the service manager (daemon-reload, enable)."),
              std::string::npos)
        << program.Output();
  }
}

class BatchInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_media.Write("Client/gward", "client program");
    m_media.Write("Client/Help/gward.hlp", "client help");
    m_media.Write("SERVER/gwserver", "server program");
    m_media.Write("SERVER/svconfig", "setup program");
    m_media.Write("Shutdown/shutdown", "shutdown client");
    m_media.Write("Drivers/q1line.drv", "driver");
    m_media.Write("Document/README", "readme");
    ::chmod(m_media.File("Client/gward").c_str(), 0555);
    m_media.Write("INSTALL.PRO",
                  "; Gridwarden installation media\r\n"
                  "gward /%CLIENT\r\n"
                  "gward.hlp /%Client\\Help\r\n"
                  "gwserver /%Server\r\n"
                  "svconfig /%Server\r\n"
                  "shutdown /%SHUTDOWN\r\n"
                  "q1line.drv /%Drivers\r\n"
                  "README /%Document\r\n"
                  "*\r\n"
                  "ignored /%Client\r\n");
    m_target = fs::weakly_canonical(m_dir.File("opt/gridwarden")).string();
    m_env.mediaFolder = m_media.Path();
    m_env.procRoot = m_proc.Root();
    m_env.self = test::kFirstFakePid + 99;
    m_env.wait = {2, std::chrono::milliseconds(1), [](std::chrono::milliseconds) {}};
    m_messages = std::tmpfile();
    m_env.messages = m_messages;
    // A user's folders below the test's private ones, also when the tests run as root.
    m_env.finishing.locations = CurrentSystemLocations(false);
    // The server a test's stand-in starts watches the UPS (a test about that says otherwise).
    m_env.finishing.upsWatchGap = [](const std::string&) { return std::string(); };
    test::ClearRecordedActions();
  }
  void TearDown() override {
    std::fclose(m_messages);
    for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
  }

  // The installation's Server.ini names a device of the test's own as the UPS port.
  void UseUpsDevice() {
    m_dir.Write("dev/ttyUPS", "");
    // No LAN computer name here: the installation wrote no Server.ini of its own.
    const std::string path = m_target + "/Server/Server.ini";
    ASSERT_FALSE(fs::exists(path));
    std::ofstream(path, std::ios::binary) << "[Communications]\r\nPort=" << m_dir.File("dev/ttyUPS") << "\r\n";
  }
  // The kernel's lock table shows process `pid` holding the device's exclusive flock (0: nobody).
  void HoldUpsDevice(pid_t pid) {
    struct stat device {};
    ASSERT_EQ(::stat(m_dir.File("dev/ttyUPS").c_str(), &device), 0);
    char line[160] = "";
    if (pid > 0) {
      std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE %d %02x:%02x:%llu 0 EOF\n", static_cast<int>(pid),
                    ::major(device.st_dev), ::minor(device.st_dev), static_cast<unsigned long long>(device.st_ino));
    }
    std::ofstream(m_proc.Root() + "/locks", std::ios::trunc) << "2: POSIX  ADVISORY  WRITE 77 00:1a:5 0 EOF\n" << line;
  }

  // Process `pid` runs as the service's server of the installation.
  void ServiceServerRuns(pid_t pid) {
    m_proc.Remove(pid);
    m_proc.Add(test::FakeProcess(pid).Program(m_target + "/Server/gwserver"));
    std::ofstream(m_proc.Dir(pid) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";
  }

  int Run(const std::vector<std::string>& args) {
    std::string error;
    const auto options = ParseBatchArguments(args, error);
    EXPECT_TRUE(options) << error;
    return options ? RunBatchInstall(*options, m_env) : -1;
  }
  std::string Messages() {
    std::fflush(m_messages);
    std::rewind(m_messages);
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, m_messages)) text.append(buffer, got);
    return text;
  }
  std::vector<std::string> InstalledFiles() {
    std::vector<std::string> files;
    if (!fs::exists(m_target)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(m_target))
      files.push_back(fs::relative(entry.path(), m_target).string() + (entry.is_directory() ? "/" : ""));
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string Installed(const std::string& relative) {
    std::ifstream file(m_target + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  test::TempDir m_media;
  test::TempDir m_dir;
  test::ProcFixture m_proc{m_dir.File("proc")};
  std::string m_target;
  BatchEnvironment m_env;
  std::FILE* m_messages = nullptr;
};

TEST_F(BatchInstallTest, InstallsEveryFileIntoAMissingTarget) {
  ASSERT_TRUE(ProfileWriteString("Gridwarden", "InstallDate", "19980407"));
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  EXPECT_EQ(InstalledFiles(), (std::vector<std::string>{
                                  "Client/", "Client/Help/", "Client/Help/gward.hlp", "Client/gward", "Document/",
                                  "Document/README", "Drivers/", "Drivers/q1line.drv", "NETCHIME/", "Server/",
                                  "Server/gwserver", "Server/svconfig", "Shutdown/", "Shutdown/shutdown"}));
  EXPECT_EQ(Installed("Client/gward"), "client program");
  EXPECT_EQ(Installed("Client/Help/gward.hlp"), "client help");
  EXPECT_EQ(Installed("Server/gwserver"), "server program");
  EXPECT_EQ(Installed("Server/svconfig"), "setup program");
  EXPECT_EQ(Installed("Shutdown/shutdown"), "shutdown client");
  EXPECT_EQ(Installed("Drivers/q1line.drv"), "driver");
  EXPECT_EQ(Installed("Document/README"), "readme");
  struct stat info {};
  ASSERT_EQ(::stat((m_target + "/Client/gward").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_NE(ProfileReadString("Gridwarden", "InstallDate"), "19980407");
  EXPECT_NE(Messages().find("Gridwarden Installation is complete."), std::string::npos);
}

// A client's installation makes no NETCHIME, where only the server puts its shutdown notices.
TEST_F(BatchInstallTest, OnlyTheChosenComponentsAreInstalled) {
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "client"}), 0) << Messages();
  EXPECT_EQ(InstalledFiles(), (std::vector<std::string>{"Client/", "Client/Help/", "Client/Help/gward.hlp",
                                                        "Client/gward", "Document/", "Document/README"}));
}

TEST_F(BatchInstallTest, AMissingSourceEndsTheRunWithAFailure) {
  fs::remove(m_media.File("SERVER/svconfig"));
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  const std::string messages = Messages();
  EXPECT_NE(messages.find("cannot copy " + m_media.File("SERVER/svconfig")), std::string::npos) << messages;
  EXPECT_NE(messages.find("errno 2"), std::string::npos) << messages;
  EXPECT_EQ(Installed("Server/gwserver"), "server program");  // copied before: stays
  EXPECT_FALSE(fs::exists(m_target + "/Shutdown/shutdown"));  // after: never copied
  // What is left, and where: the files copied before, and every file that is not installed.
  EXPECT_NE(messages.find("Gridwarden is not completely installed in " + m_target +
                          ". 3 files were copied there and are left in place: Client/gward, Client/Help/gward.hlp, "
                          "Server/gwserver. 4 files are not installed: Server/svconfig, Shutdown/shutdown, "
                          "Drivers/q1line.drv, Document/README."),
            std::string::npos)
      << messages;
}

TEST_F(BatchInstallTest, StartChecksEndTheRunBeforeAnythingIsTouched) {
  {
    SingleInstanceLock other;
    ASSERT_TRUE(other.Acquire(kInstanceLockName));
    EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
    EXPECT_NE(Messages().find("another copy of the installation program is already running"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(m_target));
  // A runtime folder the lock cannot be kept in is told as what it is, not as a second copy:
  // one that is missing, and one of another user (as "su" without "-" leaves it).
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr);
  struct Folder {
    std::string path;
    std::string told;
  };
  std::vector<Folder> folders = {{m_dir.File("no such runtime folder"), "No such file or directory"}};
  if (::geteuid() == 0) {
    // Root owns whatever it makes: another user's folder is one handed to nobody.
    fs::create_directories(m_dir.File("someone's runtime/gridwarden"));
    ASSERT_EQ(::chown(m_dir.File("someone's runtime/gridwarden").c_str(), 65534, 65534), 0);
    folders.push_back({m_dir.File("someone's runtime"), "belongs to another user"});
  }
  for (const Folder& folder : folders) {
    SCOPED_TRACE(folder.path);
    test::ScopedEnv elsewhere("XDG_RUNTIME_DIR", folder.path);
    const std::size_t said = Messages().size();
    EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
    const std::string told = Messages().substr(said);
    EXPECT_EQ(told.find("another copy"), std::string::npos) << told;
    EXPECT_NE(told.find("cannot take its lock"), std::string::npos) << told;
    EXPECT_NE(told.find(folder.told), std::string::npos) << told;
    EXPECT_NE(told.find(folder.path), std::string::npos) << told;
  }
  EXPECT_FALSE(fs::exists(m_target));
  fs::remove(m_media.File("INSTALL.PRO"));
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  EXPECT_NE(Messages().find("does not contain the installation information"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_target));
}

// Two root installers whose runtime folders differ (sudo and a root login) find each other
// through the machine's runtime folder: the second ends before anything is touched.
TEST_F(BatchInstallTest, ARootInstallationsLockIsTheMachines) {
  m_env.finishing.locations = CurrentSystemLocations(true);  // below GRIDWARDEN_SYSTEM_ROOT
  ASSERT_FALSE(m_env.finishing.locations.runtimeFolder.empty());
  fs::create_directories(m_env.finishing.locations.runtimeFolder);
  {
    SingleInstanceLock otherRoot;  // the other copy's own runtime folder is elsewhere
    ASSERT_EQ(otherRoot.AcquireFile(m_env.finishing.locations.runtimeFolder + "/VLGWInst.lock"),
              SingleInstanceLock::Result::Acquired);
    EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
    EXPECT_NE(Messages().find(kSecondCopyText), std::string::npos) << Messages();
    EXPECT_FALSE(fs::exists(m_target));
    // A user's installation is no root installation: root's lock does not stop it.
    m_env.finishing.locations = CurrentSystemLocations(false);
    EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "drivers"}), 0) << Messages();
  }
  // Gone with the other copy; while one runs, its lock stops the next.
  m_env.finishing.locations = CurrentSystemLocations(true);
  test::SetServiceAnswer(0);
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "drivers"}), 0) << Messages();
  InstallerLock running;
  ASSERT_EQ(running.Acquire(m_env.finishing.locations), "");
  InstallerLock second;
  EXPECT_EQ(second.Acquire(m_env.finishing.locations), kSecondCopyText);
}

TEST_F(BatchInstallTest, RunningProgramsOfTheInstallationStopTheRunUnlessAskedToEndThem) {
  fs::create_directories(m_target + "/Client");
  m_proc.Add(test::FakeProcess(test::kFirstFakePid + 1).Program(m_target + "/Client/gward"));
  m_proc.Add(test::FakeProcess(test::kFirstFakePid + 2).Program("/usr/sbin/shutdown"));
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  EXPECT_NE(Messages().find("running: " + m_target + "/Client/gward"), std::string::npos);
  EXPECT_TRUE(test::RecordedActions().sentSignals.empty());
  EXPECT_FALSE(fs::exists(m_target + "/Client/gward"));

  m_env.wait.sleep = [&](std::chrono::milliseconds) { m_proc.Remove(test::kFirstFakePid + 1); };
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running"}), 0) << Messages();
  EXPECT_EQ(test::RecordedActions().sentSignals,
            (std::vector<std::pair<pid_t, int>>{{test::kFirstFakePid + 1, SIGTERM}}));
  EXPECT_EQ(Installed("Client/gward"), "client program");
}

// An upgrade with --end-running ends every program of the installation that the media install,
// the readme viewer and the shutdown program included.
TEST_F(BatchInstallTest, EndRunningEndsEveryProgramTheMediaInstall) {
  m_media.Write("Document/vledit", "viewer");
  m_media.Write("SERVER/gwsd", "shutdown program");
  m_media.Write("INSTALL.PRO", "gwserver /%Server\ngwsd /%Server\nREADME /%Document\nvledit /%Document\n");
  fs::create_directories(m_target);
  m_proc.Add(test::FakeProcess(test::kFirstFakePid + 1).Program(m_target + "/Document/vledit"));
  m_proc.Add(test::FakeProcess(test::kFirstFakePid + 2).Program(m_target + "/Server/gwsd"));
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  EXPECT_NE(Messages().find("running: " + m_target + "/Document/vledit"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("running: " + m_target + "/Server/gwsd"), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(m_target + "/Document/vledit"));

  m_env.wait.sleep = [&](std::chrono::milliseconds) {
    m_proc.Remove(test::kFirstFakePid + 1);
    m_proc.Remove(test::kFirstFakePid + 2);
  };
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running"}), 0) << Messages();
  EXPECT_EQ(test::RecordedActions().sentSignals,
            (std::vector<std::pair<pid_t, int>>{{test::kFirstFakePid + 2, SIGTERM}, {test::kFirstFakePid + 1, SIGTERM}}));
  EXPECT_EQ(Installed("Document/vledit"), "viewer");
}

// --end-running over root's running service. A run refused before the copying ends nothing; a
// run that copies stops the service through the service manager just before the copying (no
// signal) and starts it again at the end, without --start-server; a copying that fails starts it
// again too; and a server that cannot be started again is told, with how to start it.
TEST_F(BatchInstallTest, EndRunningStopsTheServiceOnlyForTheCopyingAndStartsItAgain) {
  m_env.finishing.locations = CurrentSystemLocations(true);
  m_env.finishing.startProgram = [](const std::vector<std::string>&) { return pid_t(4242); };
  m_env.finishing.serviceSettle = std::chrono::milliseconds(0);
  ASSERT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  const pid_t server = test::kFirstFakePid + 1;
  const std::vector<std::string> stop = {"stop", kServerUnitName};
  // The service's stand-in: the service manager's stop, or a signal, ends the server.
  m_env.wait.sleep = [&](std::chrono::milliseconds) {
    const auto actions = test::RecordedActions();
    if (std::find(actions.serviceCommands.begin(), actions.serviceCommands.end(), stop) !=
            actions.serviceCommands.end() ||
        !actions.sentSignals.empty())
      m_proc.Remove(server);
  };
  // The service's server holds the UPS port its Server.ini names; the service manager's start
  // runs it again.
  UseUpsDevice();
  HoldUpsDevice(server);
  m_env.finishing.upsWatchGap = [&](const std::string& target) {
    if (!fs::exists(m_proc.Dir(server))) ServiceServerRuns(server);
    return ServiceUpsWatchGap(target, m_proc.Root());
  };
  auto serviceRuns = [&] {
    m_proc.Remove(server);
    m_proc.Add(test::FakeProcess(server).Program(m_target + "/Server/gwserver"));
    std::ofstream(m_proc.Dir(server) + "/cgroup") << "0::/system.slice/" << kServerUnitName << "\n";
    test::ClearRecordedActions();
    return Messages().size();
  };
  using Commands = std::vector<std::vector<std::string>>;

  // Refused before the copying (the chosen component is not on the media): the service runs on.
  serviceRuns();
  fs::remove_all(m_media.File("Shutdown"));
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running", "--components", "shutdown"}), 1);
  EXPECT_TRUE(test::RecordedActions().serviceCommands.empty());
  EXPECT_TRUE(test::RecordedActions().sentSignals.empty());
  EXPECT_TRUE(fs::exists(m_proc.Dir(server)));

  // The upgrade: stopped just before the copying, started again as soon as the copying ends;
  // nobody is asked whether to start a server that runs.
  std::size_t said = serviceRuns();
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running"}), 0) << Messages();
  EXPECT_EQ(test::RecordedActions().serviceCommands,
            (Commands{stop, {"daemon-reload"}, {"enable", kServerUnitName}, {"restart", kServerUnitName},
                      {"is-active", "--quiet", kServerUnitName}}));
  EXPECT_TRUE(test::RecordedActions().sentSignals.empty());
  std::string told = Messages().substr(said);
  EXPECT_NE(told.find(", the service gwserver.service"), std::string::npos) << told;
  EXPECT_NE(told.find("stopped the service gwserver.service"), std::string::npos) << told;
  EXPECT_EQ(told.find(kStartServerQuestion), std::string::npos) << told;
  EXPECT_EQ(told.find("is not running now"), std::string::npos) << told;

  // A copying that fails: the server is started again all the same, and the run fails.
  said = serviceRuns();
  fs::rename(m_media.File("SERVER/svconfig"), m_media.File("svconfig.away"));
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running"}), 1);
  fs::rename(m_media.File("svconfig.away"), m_media.File("SERVER/svconfig"));
  EXPECT_EQ(test::RecordedActions().serviceCommands,
            (Commands{stop, {"start", kServerUnitName}, {"is-active", "--quiet", kServerUnitName}}));
  EXPECT_EQ(Messages().find("is not running now", said), std::string::npos) << Messages().substr(said);

  // The service manager refuses everything: the server gets its SIGTERM so that its files can be
  // replaced, and the run says that it does not run and how to start it.
  said = serviceRuns();
  test::SetServiceAnswer(1);
  EXPECT_NE(Run({"--batch", "--target", m_target, "--end-running"}), 0);
  test::SetServiceAnswer(0);
  EXPECT_EQ(test::RecordedActions().sentSignals, (std::vector<std::pair<pid_t, int>>{{server, SIGTERM}}));
  told = Messages().substr(said);
  EXPECT_NE(told.find("The Gridwarden Server, which was running before the installation, is not running now: the UPS "
                      "is not watched. Start it with \"systemctl start gwserver.service\"."),
            std::string::npos) << told;
}

// --end-running over root's service ends as what counts shows it: the service's server holds the
// UPS port within the wait. A user's server that took the port while the service restarted, a
// port that nobody holds, a device that is not there: the run names why and exits with 1, never
// "complete". A server that ended at once and whose unit brought it back within the wait is no
// failure.
TEST_F(BatchInstallTest, EndRunningCountsOnlyTheServicesServerHoldingTheUpsPort) {
  m_env.finishing.locations = CurrentSystemLocations(true);
  m_env.finishing.startProgram = [](const std::vector<std::string>&) { return pid_t(4242); };
  m_env.finishing.serviceSettle = std::chrono::milliseconds(0);
  ASSERT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  UseUpsDevice();
  const pid_t service = test::kFirstFakePid + 1;
  const pid_t user = test::kFirstFakePid + 2;
  const std::vector<std::string> stop = {"stop", kServerUnitName};
  m_env.wait.sleep = [&](std::chrono::milliseconds) {
    const auto actions = test::RecordedActions();
    if (std::find(actions.serviceCommands.begin(), actions.serviceCommands.end(), stop) != actions.serviceCommands.end())
      m_proc.Remove(service);
  };
  const struct {
    const char* what;
    pid_t holder;        // of the UPS port once the service was started again
    bool deviceThere;
    int heldFromAsk;     // the holder shows from this question on (1: at once)
    int status;
    const char* told;    // "" for nothing wrong
  } cases[] = {
      {"the service's server holds the port", service, true, 1, 0, ""},
      {"back within the wait", service, true, 3, 0, ""},
      {"a user's server took the port", user, true, 1, 1, "is held by process "},
      {"nobody holds the port", 0, true, 1, 1, "is not held by the service's server"},
      {"the device is not there", 0, false, 1, 1, "is not there: the service's server waits for its device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_proc.Remove(user);
    ServiceServerRuns(service);
    m_proc.Add(test::FakeProcess(user).Program("/home/someone/gridwarden/Server/gwserver"));
    if (!c.deviceThere) fs::remove(m_dir.File("dev/ttyUPS"));
    if (c.deviceThere && !fs::exists(m_dir.File("dev/ttyUPS"))) m_dir.Write("dev/ttyUPS", "");
    if (c.deviceThere) HoldUpsDevice(0);
    test::ClearRecordedActions();
    int asked = 0;
    m_env.finishing.serviceWait = c.heldFromAsk > 1 ? std::chrono::minutes(5) : std::chrono::milliseconds(300);
    const std::string root = m_proc.Root();
    m_env.finishing.upsWatchGap = [&, root](const std::string& target) {
      if (++asked == c.heldFromAsk && c.deviceThere && c.holder > 0) {
        // The server the service manager runs now (a start that ended at once is followed by
        // another after RestartSec).
        if (c.holder == service && !fs::exists(m_proc.Dir(service))) ServiceServerRuns(service);
        HoldUpsDevice(c.holder);
      }
      return ServiceUpsWatchGap(target, root);
    };
    const std::size_t said = Messages().size();
    EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running"}), c.status);
    const std::string told = Messages().substr(said);
    if (c.status == 0) {
      EXPECT_NE(told.find(kCompleteText), std::string::npos) << told;
      EXPECT_EQ(told.find("not watched"), std::string::npos) << told;
      EXPECT_GE(asked, c.heldFromAsk);
    } else {
      EXPECT_EQ(told.find(kCompleteText), std::string::npos) << told;
      EXPECT_NE(told.find("does not watch the UPS after its start: the UPS port " + m_dir.File("dev/ttyUPS")),
                std::string::npos) << told;
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_NE(told.find("The UPS is not watched"), std::string::npos) << told;
    }
    if (c.holder == user) {
      EXPECT_NE(told.find("process " + std::to_string(user)), std::string::npos) << told;
    }
  }
}

// A user's server, ended with --end-running, is started again as the program it was; the run
// does so without --start-server.
TEST_F(BatchInstallTest, EndRunningStartsAUsersServerAgain) {
  std::vector<std::string> started;
  m_env.finishing.startProgram = [&](const std::vector<std::string>& command) {
    started.push_back(command.back());
    return pid_t(4242);
  };
  ASSERT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  const pid_t server = test::kFirstFakePid + 1;
  m_proc.Add(test::FakeProcess(server).Program(m_target + "/Server/gwserver"));
  m_env.wait.sleep = [&](std::chrono::milliseconds) { m_proc.Remove(server); };
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--end-running"}), 0) << Messages();
  EXPECT_EQ(test::RecordedActions().sentSignals, (std::vector<std::pair<pid_t, int>>{{server, SIGTERM}}));
  EXPECT_EQ(started, std::vector<std::string>{m_target + "/Server/gwserver"});
  EXPECT_TRUE(test::RecordedActions().serviceCommands.empty());
}

// A server the installation starts counts once it holds the UPS port: one that ends right after
// its start (another program holds the port, its settings are wrong), or never holds the port,
// leaves the UPS unwatched, and the installation is not complete.
TEST_F(BatchInstallTest, AStartedServerThatDoesNotWatchTheUpsFailsTheInstallation) {
  const struct {
    const char* server;  // what the started server does ("": it runs on, a process of its own)
    const char* told;
  } cases[] = {
      {"exit 1", "The Gridwarden Server ended right after its start (exit status 1): the UPS is not watched."},
      {"", "The Gridwarden Server does not watch the UPS after its start: the UPS port is not held. The UPS is not "
           "watched."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    std::vector<pid_t> started;
    m_env.finishing.startProgram = [&](const std::vector<std::string>&) {
      const pid_t pid = SpawnProgram("/bin/sh", {"-c", *c.server ? c.server : "exec sleep 30"});
      started.push_back(pid);
      return pid;
    };
    m_env.finishing.upsWatchGap = [](const std::string&) { return std::string("the UPS port is not held"); };
    m_env.finishing.serviceWait = std::chrono::milliseconds(300);
    EXPECT_EQ(Run({"--batch", "--target", m_target, "--start-server"}), 1) << Messages();
    EXPECT_NE(Messages().find(c.told), std::string::npos) << Messages();
    EXPECT_EQ(Messages().find(kCompleteText), std::string::npos) << Messages();
    ASSERT_EQ(started.size(), 1u);
    ::kill(started.front(), SIGKILL);  // our own child
    WaitForProgram(started.front());
  }
}

// The service does not run after its start, because a server of another installation holds its
// UPS port (it ends at once, and the manager tries it again): the installation says who holds
// the port, not only that the service does not run.
TEST_F(BatchInstallTest, AServiceKeptFromItsPortNamesTheHolder) {
  class Manager : public SystemActions {
   public:
    int SendSignal(pid_t, int) override { return EPERM; }
    int ShutdownSystem() override { return EPERM; }
    // Between its starts the service is neither active nor failed.
    int ControlService(const std::vector<std::string>& arguments) override {
      return arguments.front() == "is-active" ? 3 : arguments.front() == "is-failed" ? 1 : 0;
    }
  } manager;
  m_env.finishing.locations = CurrentSystemLocations(true);
  m_env.finishing.actions = &manager;
  m_env.finishing.serviceSettle = std::chrono::milliseconds(0);
  m_env.finishing.serviceWait = std::chrono::milliseconds(300);
  const std::string held = "the UPS port COM1 (/dev/ttyS0) is held by process 77 (/srv/other/Server/gwserver, "
                           "the user someone). The service's server cannot watch it";
  m_env.finishing.upsWatchGap = [&](const std::string&) { return held; };
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--start-server"}), 1) << Messages();
  EXPECT_NE(Messages().find(std::string("the service ") + kServerUnitName + " does not run; " + held), std::string::npos)
      << Messages();
  EXPECT_EQ(Messages().find(kCompleteText), std::string::npos) << Messages();
}

TEST_F(BatchInstallTest, ATargetThatCannotBeCreatedFailsCleanly) {
  m_dir.Write("file", "a file, not a folder");  // even root cannot make a folder below it
  EXPECT_EQ(Run({"--batch", "--target", m_dir.File("file/inst")}), 1);
  EXPECT_NE(Messages().find("unable to create the directory"), std::string::npos);
  EXPECT_EQ(m_dir.Read("file"), "a file, not a folder");
}

// "On a machine without the LAN requester the installation completes and "InstallDirectory" is
// written, but no settings file is" (the media here carries no LAN library).
TEST_F(BatchInstallTest, WithoutTheLanLibraryTheInstallationCompletesWithoutSettingsFiles) {
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  EXPECT_EQ(ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), m_target);
  for (const char* file : {"Client/client.ini", "Shutdown/shutdown.ini", "Server/Server.ini"})
    EXPECT_FALSE(fs::exists(m_target + "/" + file)) << file;
  EXPECT_EQ(LanLibraryName(), m_media.File("Server/libgwlan.so"));
  // The objects are there; the setup program is left to the administrator.
  EXPECT_TRUE(fs::exists(m_env.finishing.locations.applications + "/gridwarden-gward.desktop"));
  EXPECT_TRUE(fs::exists(m_env.finishing.locations.autostart + "/gridwarden-server.desktop"));
  EXPECT_NE(Messages().find(std::string(kStartServerQuestion) + " No."), std::string::npos);
}

TEST_F(BatchInstallTest, StartServerAnswersTheQuestionAndASecondInstallKeepsServerIni) {
  std::vector<std::string> started;
  m_env.finishing.startProgram = [&](const std::vector<std::string>& command) {
    started.push_back(command.back());
    return pid_t(4242);
  };
  m_env.finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--start-server"}), 0) << Messages();
  EXPECT_EQ(started, std::vector<std::string>{m_target + "/Server/gwserver"});  // never svconfig
  EXPECT_EQ(Installed("Server/Server.ini"), ServerIniText("WARDEN1"));
  EXPECT_EQ(Installed("Client/client.ini"), ClientIniText("WARDEN1"));

  // The administrator's settings survive a second installation.
  m_dir.Write("opt/gridwarden/Server/Server.ini", "[Driver]\nDriverFile=smartsig\n");
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  EXPECT_EQ(Installed("Server/Server.ini"), "[Driver]\nDriverFile=smartsig\n");
  EXPECT_NE(Messages().find("kept the existing " + m_target + "/Server/Server.ini"), std::string::npos);
}

TEST_F(BatchInstallTest, ObjectsThatCannotBeWrittenMakeTheRunFail) {
  m_dir.Write("menus-file", "not a folder");
  m_env.finishing.locations.mergedMenus = m_dir.File("menus-file/applications-merged");
  fs::remove_all(m_env.finishing.locations.applications);  // from the runs before
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  const std::string messages = Messages();
  EXPECT_NE(messages.find("unable to create the menu folder " + m_dir.File("menus-file/applications-merged")),
            std::string::npos) << messages;
  EXPECT_EQ(messages.find(kCompleteText), std::string::npos);
  EXPECT_FALSE(fs::exists(m_env.finishing.locations.applications + "/gridwarden-gward.desktop"));
}

// Components whose files the media lacks are not installed (no empty "Shutdown" folder, no
// shutdown.ini); naming only such a component installs nothing.
// Without --components the run installs what the media holds, and says nothing of the rest.
TEST_F(BatchInstallTest, OnlyComponentsOnTheMediaAreInstalled) {
  fs::remove_all(m_media.File("Shutdown"));
  m_env.finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
  const std::string absent = "the installation media holds no files of \"Gridwarden Shutdown Client\"";
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
  EXPECT_EQ(Messages().find(absent), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(m_target + "/Shutdown"));
  EXPECT_TRUE(fs::exists(m_target + "/Server/gwserver"));
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "client,shutdown"}), 0) << Messages();
  EXPECT_NE(Messages().find(absent + "; it is not installed"), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(m_target + "/Shutdown"));
  EXPECT_EQ(Run({"--batch", "--target", m_dir.File("second"), "--components", "shutdown", "--take-over"}), 1);
  EXPECT_NE(Messages().find("none of the chosen components is on the installation media"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_dir.File("second")));
}

// A second installation into another folder would point the one set of menu entries and the
// server's start (root: the unit) at itself. The run names the installation they belong to and
// its objects and ends with its own exit status before anything is copied, unless --take-over
// says so. A reinstallation into the same folder goes ahead, and so does one whose objects
// belong to a folder that is gone.
TEST_F(BatchInstallTest, ObjectsOfAnotherInstallationAreNotTakenOverUnasked) {
  for (const bool root : {false, true}) {
    SCOPED_TRACE(root ? "root" : "a user");
    m_env.finishing.locations = CurrentSystemLocations(root);
    const SystemLocations& places = m_env.finishing.locations;
    const std::string entry = places.applications + "/gridwarden-gward.desktop";
    const std::string start =
        root ? places.systemdUnits + "/" + kServerUnitName : places.autostart + "/" + kAutostartEntryName;
    const std::string first = m_dir.File(root ? "first by root" : "first by a user");
    const std::string second = m_dir.File(root ? "second by root" : "second by a user");
    ASSERT_EQ(Run({"--batch", "--target", first}), 0) << Messages();
    const std::string entryBefore = test::ReadWholeFile(entry);
    const std::string startBefore = test::ReadWholeFile(start);
    ASSERT_NE(entryBefore.find("Path=" + first + "/Client\n"), std::string::npos) << entryBefore;

    std::size_t said = Messages().size();
    EXPECT_EQ(Run({"--batch", "--target", second}), kExitOtherInstallation);
    const std::string refusal = Messages().substr(said);
    for (const std::string& part : {"The Gridwarden installation in " + first, "  " + entry, "  " + start,
                                    std::string("--take-over")})
      EXPECT_NE(refusal.find(part), std::string::npos) << part << "\n" << refusal;
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(test::ReadWholeFile(entry), entryBefore);
    EXPECT_EQ(test::ReadWholeFile(start), startBefore);

    // A client's installation would not touch the server's start: it is not named.
    said = Messages().size();
    EXPECT_EQ(Run({"--batch", "--target", second, "--components", "client"}), kExitOtherInstallation);
    const std::string clientRefusal = Messages().substr(said);
    EXPECT_NE(clientRefusal.find("  " + entry), std::string::npos) << clientRefusal;
    EXPECT_EQ(clientRefusal.find(start), std::string::npos) << clientRefusal;
    EXPECT_FALSE(fs::exists(second));

    said = Messages().size();
    EXPECT_EQ(Run({"--batch", "--target", first}), 0) << Messages();
    EXPECT_EQ(Messages().find("--take-over", said), std::string::npos) << Messages().substr(said);

    EXPECT_EQ(Run({"--batch", "--target", second, "--take-over"}), 0) << Messages();
    EXPECT_NE(test::ReadWholeFile(entry).find("Path=" + second + "/Client\n"), std::string::npos);
    EXPECT_NE(test::ReadWholeFile(start).find(second + "/Server"), std::string::npos);

    // The objects of a removed installation are left-overs: replaced without a word.
    fs::remove_all(second);
    said = Messages().size();
    EXPECT_EQ(Run({"--batch", "--target", first}), 0) << Messages();
    EXPECT_EQ(Messages().find("--take-over", said), std::string::npos) << Messages().substr(said);
    EXPECT_NE(test::ReadWholeFile(entry).find("Path=" + first + "/Client\n"), std::string::npos);
  }
}

// What the readme tells whoever upgrades over a running server is what the installer does: the
// server is down for the copying only and started again without a question; changed settings
// restart only a server that runs; nothing that ends the installer ends the server it started;
// a service whose server does not hold the UPS is told and fails a batch run; the client's file follows the server.
TEST(Readme, SaysWhatAnUpgradeDoesWithTheRunningServer) {
  std::string readme;
  ASSERT_TRUE(ReadTextFile(GW_MEDIA_README, readme));
  // Lines joined, as the words of a sentence may be broken across them.
  std::string text;
  for (const char c : readme) text += c == '\n' ? ' ' : c;
  std::string joined;
  for (const char c : text)
    if (!(c == ' ' && !joined.empty() && joined.back() == ' ')) joined += c;
  for (const char* said : {"is down for the copying only", "before the setup program opens, without a question",
                           "a service you stopped meanwhile stays stopped",
                           "pressing Ctrl+C there does not end it",
                           "registers the server's unit when it had written it",
                           "the service's server does not hold the UPS port",
                           "a batch installation ends with exit status 1",
                           "client.ini is brought up to date with the network port and the driver"})
    EXPECT_NE(joined.find(said), std::string::npos) << said;
  EXPECT_EQ(joined.find("unless you answer No when asked"), std::string::npos);
}

// The readme's removal steps, followed as they stand, leave nothing of an installation behind:
// every file the installer made outside the installation folder (found in the test's own
// system and home folders, the profile included), what the server adds when it runs (the
// power-failure mark, the network share), and the installation folder itself.
TEST_F(BatchInstallTest, TheReadmesRemovalStepsNameEverythingAnInstallationLeaves) {
  std::string readme;
  ASSERT_TRUE(ReadTextFile(GW_MEDIA_README, readme));
  struct Case {
    bool root;
    std::string heading;   // of the removal steps
    std::string target;    // the installation folder the steps name
    std::string home;      // the home of the user who installed
    std::string stateMark; // the server's power-failure mark
  };
  const Case cases[] = {
      {false, "Installed by a user (with ~/gridwarden as the installation folder):", "~/gridwarden", "~",
       "~/.local/state/gridwarden/DirtyShutdown"},
      {true, "Installed by root (with /opt/gridwarden as the installation folder):", "/opt/gridwarden", "/root",
       "/var/lib/gridwarden/DirtyShutdown"},
  };
  const std::string privateRoot = test::PrivateRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    // The steps: the indented commands after the heading, up to the first blank line after them.
    const auto at = readme.find(c.heading);
    ASSERT_NE(at, std::string::npos);
    std::istringstream lines(readme.substr(at + c.heading.size()));
    std::vector<std::string> commands;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() && !commands.empty()) break;
      if (line.rfind("  ", 0) == 0) commands.push_back(line.substr(2));
    }
    std::vector<std::string> files, folders;  // what "rm" and "rm -r" remove
    for (const std::string& command : commands) {
      std::istringstream words(command);
      std::string word;
      words >> word;
      if (word != "rm") continue;
      bool recursive = false;
      while (words >> word) {
        if (word == "-r" || word == "-f") {
          recursive = recursive || word == "-r";
          continue;
        }
        (recursive ? folders : files).push_back(word);
      }
    }
    const auto removed = [&](const std::string& path) {
      for (const std::string& pattern : files)
        if (::fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0) return true;
      for (const std::string& folder : folders)
        if (path == folder || path.rfind(folder + "/", 0) == 0) return true;
      return false;
    };
    EXPECT_NE(std::find(commands.begin(), commands.end(), "net usershare delete GWARDNC"), commands.end());

    // An installation with its settings files into folders of the test's own.
    for (const char* folder : {"config", "data", "statehome", "system"}) fs::remove_all(privateRoot + "/" + folder);
    m_env.finishing.locations = CurrentSystemLocations(c.root);
    m_env.finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
    ASSERT_EQ(Run({"--batch", "--target", m_target}), 0) << Messages();
    ASSERT_TRUE(fs::exists(m_target + "/Client/client.ini"));

    // Each file as it lies on a real machine.
    const std::vector<std::pair<std::string, std::string>> places = {
        {privateRoot + "/config/profile.ini", c.home + "/.config/gridwarden/profile.ini"},
        {privateRoot + "/config", c.home + "/.config"},
        {privateRoot + "/data", c.home + "/.local/share"},
        {privateRoot + "/statehome", c.home + "/.local/state"},
        {privateRoot + "/system", ""},
        {m_target, c.target},
    };
    std::vector<std::string> left = {c.stateMark, c.target};
    for (const char* folder : {"config", "data", "statehome", "system"}) {
      if (!fs::exists(privateRoot + "/" + folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(privateRoot + "/" + folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        for (const auto& [from, to] : places) {
          if (path.rfind(from, 0) != 0) continue;
          left.push_back(to + path.substr(from.size()));
          break;
        }
      }
    }
    EXPECT_GT(left.size(), 6u);  // the entries, the menu files, the server's start, the profile
    for (const std::string& path : left) EXPECT_TRUE(removed(path)) << path;
    fs::remove_all(m_target);
  }
}

// Components that do not fit end the run before anything is copied; left out, the rest fits.
TEST_F(BatchInstallTest, ComponentsThatDoNotFitAreRefusedBeforeCopying) {
  // Larger than any disk the test runs on; sparse, so it takes no room itself.
  fs::resize_file(m_media.File("Client/gward"), std::uint64_t{1} << 42);
  const test::ScopedFileSizeLimit noHugeCopy(std::uint64_t{64} << 20);
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  EXPECT_NE(Messages().find("The components you have chosen need 4,398,046,"), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(m_target));
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "server,drivers"}), 0) << Messages();
  EXPECT_FALSE(fs::exists(m_target + "/Client/gward"));
}

// The documentation, which comes along with every choice, counts in the space required: a
// choice that fits only without it is refused before anything is copied.
TEST_F(BatchInstallTest, TheDocumentationCountsInTheSpaceRequired) {
  fs::resize_file(m_media.File("Document/README"), std::uint64_t{1} << 42);
  const test::ScopedFileSizeLimit noHugeCopy(std::uint64_t{64} << 20);
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "drivers"}), 1);
  EXPECT_NE(Messages().find("The components you have chosen need 4,398,046,"), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(m_target));
}

// A link on the media is refused with a message and the run fails; nothing is read through it.
TEST_F(BatchInstallTest, AMediaEntryThatIsALinkIsRefused) {
  m_dir.Write("shadow", "root:secret");
  fs::remove(m_media.File("Drivers/q1line.drv"));
  fs::create_symlink(m_dir.File("shadow"), m_media.File("Drivers/q1line.drv"));
  EXPECT_EQ(Run({"--batch", "--target", m_target, "--components", "server,drivers"}), 1);
  EXPECT_NE(Messages().find(MediaLinkRefusal(m_media.File("Drivers/q1line.drv"))), std::string::npos) << Messages();
  EXPECT_FALSE(fs::exists(m_target + "/Drivers/q1line.drv"));
}

// Root on a machine without systemd: everything is installed, the unit is written but not
// registered; the exit status tells that apart from a failed installation.
TEST_F(BatchInstallTest, ARootInstallationWithoutSystemdEndsWithItsOwnExitStatus) {
  m_env.finishing.locations = CurrentSystemLocations(true);  // below GRIDWARDEN_SYSTEM_ROOT
  m_env.finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
  test::SetServiceAnswer(1);
  const int status = Run({"--batch", "--target", m_target});
  test::SetServiceAnswer(0);
  const std::string messages = Messages();
  EXPECT_EQ(status, kExitUnitNotRegistered) << messages;
  EXPECT_NE(messages.find("is written but not registered"), std::string::npos) << messages;
  EXPECT_NE(messages.find("systemctl enable --now gwserver.service"), std::string::npos) << messages;
  EXPECT_NE(messages.find(kCompleteText), std::string::npos) << messages;
  EXPECT_TRUE(fs::exists(m_env.finishing.locations.systemdUnits + "/gwserver.service"));
  EXPECT_EQ(Installed("Server/Server.ini"), ServerIniText("WARDEN1"));
  // A failed copy still ends with 1.
  fs::remove(m_media.File("SERVER/svconfig"));
  test::SetServiceAnswer(1);
  EXPECT_EQ(Run({"--batch", "--target", m_target}), 1);
  test::SetServiceAnswer(0);
}

TEST_F(BatchInstallTest, AFolderNameThatEntriesCannotHoldIsRefusedBeforeCopying) {
  EXPECT_EQ(Run({"--batch", "--target", m_dir.File("a\nb")}), 1);
  EXPECT_NE(Messages().find("control character"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_dir.File("a\nb")));
}

}  // namespace
}  // namespace gw::install
