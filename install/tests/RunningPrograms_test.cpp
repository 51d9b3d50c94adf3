// The running-programs check on a fixture process table, through the test main's recording
// seam: which processes are listed, and which are signalled. Fixture process IDs lie above the
// kernel's limit, so no signal here can reach a real process.
#include "install/RunningPrograms.h"

#include "ProcFixture.h"
#include "TestSupport.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

using test::FakeProcess;
using test::kFirstFakePid;

// Runs the installer's running-programs check against a fixture process table under a temporary
// folder, with signals and service-manager commands captured by the test main's recorder instead
// of sent. Each test adds fake processes through the fixture, builds a RunningProgramsCheck over
// the fixture root and the installation folders, and compares what ListAll or EndPrograms produced
// with the recorded signals and commands. SetUp clears the recorder so Signals() holds only the
// current test's actions. kSelf stands for the installer's own process: a fixture process with
// this ID is never listed or signalled.
constexpr pid_t kSelf = kFirstFakePid + 99;

class RunningProgramsTest : public ::testing::Test {
 protected:
  // The folders are made weakly canonical so that they compare equal to the paths the check
  // reports; only the installation folder is created here, and the other one only where a test
  // needs it.
  void SetUp() override {
    m_install = fs::weakly_canonical(m_dir.File("opt/gridwarden")).string();
    m_other = fs::weakly_canonical(m_dir.File("home/user/gridwarden-old")).string();
    fs::create_directories(m_install);
    test::ClearRecordedActions();
  }
  // Tests that write InstallDirectory to the profile would otherwise leave it for the tests that
  // follow.
  void TearDown() override { ProfileDeleteKey("Gridwarden", "InstallDirectory"); }

  void Add(pid_t pid, const std::string& program) { m_proc.Add(FakeProcess(pid).Program(program)); }
  // With no list of watched programs passed, the check looks only for the four in
  // kWatchedPrograms.
  RunningProgramsCheck Check() { return RunningProgramsCheck(m_proc.Root(), {m_install}, kSelf); }

  static std::vector<pid_t> Pids(const std::vector<RunningProgram>& programs) {
    std::vector<pid_t> pids;
    for (const auto& program : programs) pids.push_back(program.pid);
    return pids;
  }
  static std::vector<std::pair<pid_t, int>> Signals() { return test::RecordedActions().sentSignals; }

  test::TempDir m_dir;
  // Built from m_dir, so it must stay declared after m_dir, which is constructed first.
  test::ProcFixture m_proc{m_dir.File("proc")};
  std::string m_install;
  std::string m_other;
};

// The expected list is grouped by program in the order of the watched list (gwserver, gward,
// svconfig, shutdown), with process IDs in rising order within each program.
TEST_F(RunningProgramsTest, OnlyTheInstallationsOwnProgramsAreListedInProgramOrder) {
  Add(kFirstFakePid + 1, m_install + "/Client/gward");
  Add(kFirstFakePid + 2, "/usr/sbin/shutdown");                  // same name, elsewhere
  Add(kFirstFakePid + 3, m_install + "/Server/gwserver");
  Add(kFirstFakePid + 4, m_other + "/Client/gward");              // another installation
  Add(kFirstFakePid + 5, m_install + "/Client/gward");
  Add(kFirstFakePid + 6, m_install + "/Shutdown/shutdown");
  // A "(deleted)" suffix on the program path still counts as the installation's program.
  Add(kFirstFakePid + 7, m_install + "/Server/svconfig (deleted)");  // replaced under it
  Add(kFirstFakePid + 8, m_install + "/Client/gward.hlp");        // not a watched program
  // The folder must match as a whole path component, not as a string prefix.
  Add(kFirstFakePid + 9, m_install + "-copy/Client/gward");       // a folder that only begins alike
  Add(kSelf, m_install + "/Server/gwserver");                     // the installer itself
  // A zombie ('Z') is left out even though it runs a watched program.
  m_proc.Add(FakeProcess(kFirstFakePid + 10).Program(m_install + "/Client/gward").State('Z'));
  m_proc.Add(FakeProcess(kFirstFakePid + 11));                    // a kernel thread

  RunningProgramsCheck check = Check();
  const auto listed = check.ListAll();
  EXPECT_EQ(Pids(listed), (std::vector<pid_t>{kFirstFakePid + 3, kFirstFakePid + 1, kFirstFakePid + 5,
                                              kFirstFakePid + 7, kFirstFakePid + 6}));
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0].path, m_install + "/Server/gwserver");
  EXPECT_EQ(listed[3].path, m_install + "/Server/svconfig (deleted)");

  std::vector<RunningProgram> found;
  // Both calls append to the same vector and return the count added: 2 + 1 gives the size of 3.
  EXPECT_EQ(check.ListRunningProcesses("gward", found), 2);
  EXPECT_EQ(check.ListRunningProcesses("shutdown", found), 1);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_TRUE(Signals().empty());  // listing signals nothing
}

TEST_F(RunningProgramsTest, TwoClientsUnderTheInstallationAreListedAndBothSignalled) {
  Add(kFirstFakePid + 1, m_install + "/Client/gward");
  Add(kFirstFakePid + 2, m_install + "/Client/gward");
  Add(kFirstFakePid + 3, "/usr/local/bin/gward");
  RunningProgramsCheck check = Check();
  const auto listed = check.ListAll();
  ASSERT_EQ(Pids(listed), (std::vector<pid_t>{kFirstFakePid + 1, kFirstFakePid + 2}));
  EXPECT_EQ(listed[0].path, listed[1].path);

  // Both go during the wait.
  int sleeps = 0;
  // The first sleep removes both processes, so the wait ends after one sleep, before its limit of
  // 5.
  EndWait wait{5, std::chrono::milliseconds(1), [&](std::chrono::milliseconds) {
                 ++sleeps;
                 m_proc.Remove(kFirstFakePid + 1);
                 m_proc.Remove(kFirstFakePid + 2);
               }};
  int questions = 0;
  const auto left = check.EndPrograms(listed, CurrentSystemActions(), wait, [&](const RunningProgram&) {
    ++questions;
    return true;
  });
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(sleeps, 1);
  // No question is asked, because nothing is left after the SIGTERMs.
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(Signals(), (std::vector<std::pair<pid_t, int>>{{kFirstFakePid + 1, SIGTERM}, {kFirstFakePid + 2, SIGTERM}}));
}

// The server that the service manager runs is known by its control group (cgroup v2, or a line
// of a v1 hierarchy); it is stopped through the service manager, once, and gets no signal. Only
// when the service manager cannot stop it does it get the SIGTERM, so its files can be replaced.
TEST_F(RunningProgramsTest, TheServicesServerIsStoppedThroughTheServiceManager) {
  struct Case {
    const char* cgroup;  // nullptr: no cgroup file
    bool service;
  };
  // A case is a service only when a cgroup line ends in exactly /system.slice/gwserver.service;
  // the ".d" case shows that a longer name does not match.
  const Case cases[] = {
      {"0::/system.slice/gwserver.service\n", true},
      {"12:pids:/system.slice/gwserver.service\n1:name=systemd:/system.slice/gwserver.service\n", true},
      {"0::/user.slice/user-1000.slice/session-2.scope\n", false},
      {"0::/system.slice/gwserver.service.d\n", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cgroup ? c.cgroup : "(none)");
    for (const int answer : {0, 1}) {
      test::ClearRecordedActions();
      // Answer 0 lets the service manager's stop succeed; a nonzero answer makes it fail, so the
      // server gets a SIGTERM as well.
      test::SetServiceAnswer(answer);
      const pid_t server = kFirstFakePid + 1;
      // The same IDs are added again on each pass, because the wait of the previous pass removed
      // them.
      Add(server, m_install + "/Server/gwserver");
      Add(kFirstFakePid + 2, m_install + "/Server/gwserver");  // a second copy, started by hand
      if (c.cgroup) std::ofstream(m_proc.Dir(server) + "/cgroup") << c.cgroup;
      RunningProgramsCheck check = Check();
      const auto listed = check.ListAll();
      ASSERT_EQ(listed.size(), 2u);
      EXPECT_EQ(listed[0].service, c.service);
      EXPECT_FALSE(listed[1].service);
      // Service takes precedence when any listed server runs as the service; a server outside the
      // service gives Program; an empty list gives None.
      EXPECT_EQ(EndedServer(listed), c.service ? ServerBefore::Service : ServerBefore::Program);
      EXPECT_EQ(EndedServer({listed[1]}), ServerBefore::Program);
      EXPECT_EQ(EndedServer({}), ServerBefore::None);
      EndWait wait{1, std::chrono::milliseconds(1), [&](std::chrono::milliseconds) {
                     m_proc.Remove(kFirstFakePid + 1);
                     m_proc.Remove(kFirstFakePid + 2);
                   }};
      EXPECT_TRUE(check.EndPrograms(listed, CurrentSystemActions(), wait, [](const RunningProgram&) { return true; })
                      .empty());
      std::vector<std::pair<pid_t, int>> signals;
      if (!c.service || answer != 0) signals.emplace_back(server, SIGTERM);
      signals.emplace_back(kFirstFakePid + 2, SIGTERM);
      EXPECT_EQ(Signals(), signals);
      using Commands = std::vector<std::vector<std::string>>;
      EXPECT_EQ(test::RecordedActions().serviceCommands, (c.service ? Commands{{"stop", "gwserver.service"}} : Commands{}));
    }
  }
  // Leaves the service answer at 0, so later tests see a stop that succeeds.
  test::SetServiceAnswer(0);
}

TEST_F(RunningProgramsTest, AProgramThatStaysIsKilledOnlyWhenTheUserSaysYes) {
  Add(kFirstFakePid + 1, m_install + "/Client/gward");
  Add(kFirstFakePid + 2, m_install + "/Server/gwserver");
  RunningProgramsCheck check = Check();
  const auto listed = check.ListAll();
  ASSERT_EQ(listed.size(), 2u);

  int sleeps = 0;
  // Nothing is removed during the wait, so all 3 sleeps of the limit are used before the user is
  // asked.
  EndWait wait{3, std::chrono::milliseconds(1), [&](std::chrono::milliseconds) { ++sleeps; }};
  std::vector<pid_t> asked;
  const auto left = check.EndPrograms(listed, CurrentSystemActions(), wait, [&](const RunningProgram& program) {
    asked.push_back(program.pid);
    return program.pid == kFirstFakePid + 2;  // Yes for the server only
  });
  EXPECT_EQ(sleeps, 3);  // the wait is bounded
  // The server comes first, as it does in the list (program order), not in order of process ID.
  EXPECT_EQ(asked, (std::vector<pid_t>{kFirstFakePid + 2, kFirstFakePid + 1}));
  // Both get a SIGTERM first; after the wait, a SIGKILL goes only to the server, the one the user
  // said yes to.
  EXPECT_EQ(Signals(), (std::vector<std::pair<pid_t, int>>{{kFirstFakePid + 2, SIGTERM},
                                                           {kFirstFakePid + 1, SIGTERM},
                                                           {kFirstFakePid + 2, SIGKILL}}));
  // The processes are still in the table after the SIGKILL, so both come back as left.
  EXPECT_EQ(left.size(), 2u);  // fixture processes never end by a signal
}

TEST_F(RunningProgramsTest, AProcessIsSignalledOnlyWhileItRunsTheListedProgram) {
  Add(kFirstFakePid + 1, m_install + "/Client/gward");
  Add(kFirstFakePid + 2, m_install + "/Client/gward");
  RunningProgramsCheck check = Check();
  auto listed = check.ListAll();
  ASSERT_EQ(listed.size(), 2u);
  // Between the list and OK: the first ended and its ID went to an unrelated program, the
  // second ended.
  m_proc.Remove(kFirstFakePid + 1);
  // The reused ID now runs another program, so it must get no signal, and EndPrograms counts it as
  // ended rather than left.
  Add(kFirstFakePid + 1, "/usr/bin/editor");
  m_proc.Remove(kFirstFakePid + 2);
  // The list can also never name the installer itself.
  listed.push_back({kSelf, m_install + "/Server/gwserver"});
  Add(kSelf, m_install + "/Server/gwserver");

  EndWait wait{2, std::chrono::milliseconds(1), [](std::chrono::milliseconds) {}};
  const auto left = check.EndPrograms(listed, CurrentSystemActions(), wait, [](const RunningProgram&) { return true; });
  EXPECT_TRUE(Signals().empty());
  EXPECT_TRUE(left.empty());
}

TEST_F(RunningProgramsTest, TheInstalledDirectoryOfTheProfileAndTheTargetAreBothChecked) {
  // The trailing "/" on the profile value and the "/./" on the target are both removed: the result
  // lists the profile's folder first, then the target.
  ASSERT_TRUE(ProfileWriteString("Gridwarden", "InstallDirectory", m_other + "/"));
  fs::create_directories(m_other);
  const auto folders = InstallationFolders(m_install + "/./");
  EXPECT_EQ(folders, (std::vector<std::string>{m_other, m_install}));
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
  EXPECT_EQ(InstallationFolders(m_install), std::vector<std::string>{m_install});
  ASSERT_TRUE(ProfileWriteString("Gridwarden", "InstallDirectory", m_install));
  // When the profile names the target itself, the folder appears once.
  EXPECT_EQ(InstallationFolders(m_install + "/"), std::vector<std::string>{m_install});  // no repeats
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
  EXPECT_EQ(InstallationFolders("/"), std::vector<std::string>{});  // the root is no installation

  ASSERT_TRUE(ProfileWriteString("Gridwarden", "InstallDirectory", m_other));
  Add(kFirstFakePid + 1, m_other + "/Client/gward");
  Add(kFirstFakePid + 2, m_install + "/Client/gward");
  // A check built over both folders lists the programs below either of them.
  RunningProgramsCheck check(m_proc.Root(), InstallationFolders(m_install), kSelf);
  EXPECT_EQ(Pids(check.ListAll()), (std::vector<pid_t>{kFirstFakePid + 1, kFirstFakePid + 2}));
}

// Every program the media install is looked for, not only the four: the shutdown program and
// the readme viewer of the installation hold their files too. Still only below the
// installation's folders.
TEST_F(RunningProgramsTest, EveryProgramTheMediaInstallIsWatched) {
  // With no media in the folder, WatchedPrograms falls back to the four built-in programs.
  const std::vector<std::string> four(std::begin(kWatchedPrograms), std::end(kWatchedPrograms));
  EXPECT_EQ(WatchedPrograms(m_dir.File("no-media")), four);
  EXPECT_EQ(WatchedPrograms(GW_MEDIA_PROFILE_FOLDER),
            (std::vector<std::string>{"gwserver", "gward", "svconfig", "shutdown", "gward.png", "client.lng",
                                      "gwserver.png", "gwsd", "libgwserverwindow.so", "libgwprinfo.so",
                                      "libgwlan.so", "server.lng", "svconfig.png", "ccncnc.drv", "ccncno.drv",
                                      "ccnonc.drv", "ccnono.drv", "driver.lng", "q1line.drv", "smartsig.drv",
                                      "readme.txt", "vledit", "vledit.png", "LICENSE"}));

  Add(kFirstFakePid + 1, m_install + "/Document/vledit");
  Add(kFirstFakePid + 2, m_install + "/Server/gwsd");
  Add(kFirstFakePid + 3, "/usr/bin/vledit");  // same name, elsewhere
  Add(kFirstFakePid + 4, m_install + "/Client/gward");
  RunningProgramsCheck check(m_proc.Root(), {m_install}, kSelf, WatchedPrograms(GW_MEDIA_PROFILE_FOLDER));
  // The order follows the media's list (gward, gwsd, vledit), not process ID; /usr/bin/vledit is
  // outside the installation, so it is left out.
  EXPECT_EQ(Pids(check.ListAll()), (std::vector<pid_t>{kFirstFakePid + 4, kFirstFakePid + 2, kFirstFakePid + 1}));
  // Without the media's list, the four alone.
  EXPECT_EQ(Pids(Check().ListAll()), std::vector<pid_t>{kFirstFakePid + 4});
}

TEST_F(RunningProgramsTest, ProcessNamesComeFromTheTableReadLast) {
  Add(kFirstFakePid + 1, m_install + "/Client/gward");
  RunningProgramsCheck check = Check();
  // Refresh returns 0 once the table is read, and nonzero when the process root is missing.
  ASSERT_EQ(check.Refresh(), 0);
  // With a single process in the table, handle 1 resolves to its program path; a handle not in the
  // table gives the placeholder text.
  EXPECT_STREQ(check.GetProcessNameFromMteHandle(1), (m_install + "/Client/gward").c_str());
  EXPECT_STREQ(check.GetProcessNameFromMteHandle(42), "<<Unknown Process>>");
  EXPECT_NE(RunningProgramsCheck(m_dir.File("no-proc"), {m_install}, kSelf).Refresh(), 0);

  // The split is made at the last "/": with no slash the directory is empty, a leading slash alone
  // keeps "/" as the directory, and a trailing slash leaves the file empty.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/opt/gridwarden/Client/gward", "/opt/gridwarden/Client", "gward"},
      {"gward", "", "gward"},
      {"/gward", "/", "gward"},
      {"/opt/GridWarden/", "/opt/GridWarden", ""},
  };
  for (const auto& [path, directory, file] : cases) {
    const SplitPath parts = ParsePathFromFileName(path);
    EXPECT_EQ(parts.directory, directory) << path;
    EXPECT_EQ(parts.file, file) << path;
  }
}

TEST_F(RunningProgramsTest, AnUnreadableProcessTableListsNothing) {
  RunningProgramsCheck check(m_dir.File("no-proc"), {m_install}, kSelf);
  std::vector<RunningProgram> found;
  // A missing table gives a negative count, and the vector is left unchanged.
  EXPECT_LT(check.ListRunningProcesses("gward", found), 0);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace gw::install
