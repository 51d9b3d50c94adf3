// The UPS's shutdown behind the operating system's, against the simulated units of both shipped
// drivers (q1line, which has a control to cancel a UPS shutdown, and smartsig, which has none)
// and the real shutdown program, whose shutdown command is a stand-in on PATH that refuses or
// takes the shutdown as the machines in question do. The power fails for longer than OSDelay
// (10 s), with the UPS shutdown (UPSDelay 60 s) among the event's actions. Whatever the system
// answers, nothing reaches the UPS before the shutdown program has ended; a refusal leaves the UPS
// on and the countdown at rest, and the next failure runs the whole sequence again.
#include "PowerRunSupport.h"

#include "platform/Process.h"
#include "platform/Profile.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace powerrun;
using gw::test::ScopedEnv;

struct SystemCase {
  const char* name;
  const char* shutdownCommand;  // the profile's ShutdownCommand; "" for the default
  const char* standIn;          // the program on PATH that answers it
  const char* says;             // what it writes on its standard error
  int exitStatus;
  bool taken;
};

struct BehindCase {
  SystemCase system;
  bool q1;  // q1line with its cancel control; else smartsig without one
};

void PrintTo(const BehindCase& c, std::ostream* out) { *out << c.system.name << (c.q1 ? " q1line" : " smartsig"); }

constexpr SystemCase kSystems[] = {
    // A plain user's server: the login manager cannot be reached, and its silence counts as yes.
    {"user_login_manager_unreachable", "", "systemctl",
     "Failed to power off system via logind: Could not activate remote peer.", 1, false},
    // Commands that never ask the login manager ahead.
    {"user_shutdown_h_now", "shutdown -h now", "shutdown", "Failed to talk to shutdownd, proceeding with immediate shutdown: Access denied", 1, false},
    {"user_poweroff", "poweroff", "poweroff", "Call to PowerOff failed: Interactive authentication required.", 1, false},
    // Root in a container whose power-off fails.
    {"root_in_a_container", "", "systemctl", "System has not been booted with systemd as init system (PID 1). Can't operate.", 1, false},
    {"root_taken", "", "systemctl", "", 0, true},
};

class UpsShutdownBehindTheSystem : public PowerRun, public testing::WithParamInterface<BehindCase> {
 protected:
  void SetUp() override {
    const BehindCase& c = GetParam();
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", dir.Path()));
    fs::create_directories(dir.File("SERVER"));
    fs::create_directories(dir.File("proc"));
    fs::create_directories(dir.File("bin"));
    fs::create_symlink(GWSD_PATH, dir.File("SERVER/gwsd"));
    // Every stand-in records its call; only the one in question answers as the case says.
    std::string says;  // in single quotes for the shell
    for (const char ch : std::string(c.system.says)) says += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    for (const char* name : {"systemctl", "shutdown", "poweroff", "busctl"}) {
      const bool answering = std::string(name) == c.system.standIn;
      const std::string script = dir.Write(
          std::string("bin/") + name,
          "#!/bin/sh\necho \"" + std::string(name) + " $*\" >> '" + dir.File("commands.txt") + "'\n" +
              (answering ? "echo '" + says + "' >&2\nexit " + std::to_string(c.system.exitStatus)
                         : std::string("exit 1")) +
              "\n");
      ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    if (*c.system.shutdownCommand != '\0') {
      ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", c.system.shutdownCommand));
    } else {
      gw::ProfileDeleteKey("Gridwarden", "ShutdownCommand");
    }
    procRoot.emplace("GRIDWARDEN_PROC_ROOT", dir.File("proc"));
    signalLog.emplace("GWSD_TEST_SIGNAL_LOG", dir.File("signals.txt"));
    wait.emplace("GWSD_TEST_WAIT_MS", "0");
    path.emplace("PATH", dir.File("bin"));
    // The shutdown program the operating-system shutdown starts runs for real; its end is known
    // here before the shutdown thread reports it.
    programEnd = [this] {
      const pid_t pid = gw::SpawnProgram(dir.File("SERVER/gwsd"), {"SHUTDOWN"});
      const int status = pid > 0 ? gw::WaitForProgram(pid) : -1;
      ++programsEnded;
      return status;
    };
    ASSERT_NO_FATAL_FAILURE(Start(UpsVariant{}, 7, c.q1 ? "q1line" : "smartsig", c.q1 ? UpsProtocol::Q1 : UpsProtocol::Smart,
                                  false));
    std::lock_guard guard(*lock);
    ASSERT_EQ(DriverTables.ShutdownCancelControl >= 0, c.q1);
    CUpsEvent& onBattery = DriverTables.Events[static_cast<std::size_t>(EventNamed("On Battery"))];
    onBattery.ActionMask = "00011000";
    onBattery.UPSDelay = 60;
  }
  void TearDown() override {
    osShutdown.WaitFinished();
    gw::ProfileDeleteKey("Gridwarden", "ShutdownCommand");
  }
  // What the countdown last told the clients (the poll cycle's own notices 301 aside).
  std::string CountdownShown() const {
    const auto notices = recorder.Notices(301);
    for (auto it = notices.rbegin(); it != notices.rend(); ++it) {
      if (it->text.rfind("status ", 0) == 0) return it->text;
    }
    return "";
  }

  bool ShutdownCommand(const std::string& written) const {
    return GetParam().q1 ? written.rfind("S", 0) == 0 : written == "S";
  }
  // Steps for `seconds`; every shutdown command the UPS gets is checked against the shutdown
  // program's end.
  void RunChecked(double seconds) {
    const double until = Now() + seconds - kStep / 2;
    while (Now() < until) {
      const std::size_t before = line->written.size();
      const int ended = programsEnded.load();
      Step();
      for (std::size_t i = before; i < line->written.size(); ++i) {
        if (!ShutdownCommand(line->written[i])) continue;
        ++shutdownsSent;
        EXPECT_GT(ended, 0) << "the UPS shutdown \"" << line->written[i] << "\" went out at " << Now()
                            << " s, before the shutdown program had ended";
      }
    }
  }
  std::size_t Count(const std::string& text) const { return Logged(text); }
  std::size_t CommandLines() const {
    const std::string text = dir.Read("commands.txt");
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  std::optional<ScopedEnv> procRoot, signalLog, wait, path;
  std::atomic<int> programsEnded{0};
  int shutdownsSent = 0;
};

TEST_P(UpsShutdownBehindTheSystem, TheUpsShutdownWaitsForTheSystemAndARefusalComesBackToRest) {
  const BehindCase& c = GetParam();
  simulator->FailUtility();
  RunChecked(14);  // the countdown has ended
  ASSERT_EQ(Count("Operating system shutdown initiated"), 1u);
  osShutdown.WaitFinished();
  ASSERT_EQ(programsEnded.load(), 1);
  RunChecked(5);
  const auto commands = dir.Read("commands.txt");
  EXPECT_NE(commands.find(c.system.standIn), std::string::npos) << commands;
  EXPECT_EQ(Count("The UPS shutdown stands: the driver has no control to cancel it"), 0u);
  EXPECT_EQ(Count("Cancelling the UPS shutdown"), 0u);
  if (c.system.taken) {
    EXPECT_EQ(shutdownsSent, 1) << "the UPS shutdown goes out once the system took the shutdown";
    EXPECT_TRUE(simulator->Readings().shutdownActive);
    return;
  }
  EXPECT_EQ(shutdownsSent, 0);
  EXPECT_FALSE(simulator->Readings().shutdownActive) << "the UPS switches off under a running machine";
  EXPECT_EQ(Count("System shutdown failed: the machine could not be shut down: the shutdown program " +
                  dir.File("SERVER/gwsd") + " reports that the shutdown command could not be run or refused the shutdown"),
            1u);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
  EXPECT_EQ(CountdownShown(), "status -1");

  // The power returns, and fails again for longer than OSDelay: the whole sequence once more.
  simulator->RestoreUtility();
  RunChecked(15);
  ASSERT_EQ(State("On Battery"), 0);
  const std::size_t notices = recorder.Notices(301).size();
  const std::size_t calls = CommandLines();
  simulator->FailUtility();
  RunChecked(14);
  const auto after = recorder.Notices(301);
  EXPECT_TRUE(std::any_of(after.begin() + static_cast<std::ptrdiff_t>(notices), after.end(),
                          [](const eventtest::Notice& n) { return n.text == "status 5"; }))
      << "the clients saw no countdown";
  EXPECT_EQ(Count("Operating system shutdown initiated"), 2u);
  osShutdown.WaitFinished();
  EXPECT_EQ(programsEnded.load(), 2);
  EXPECT_GT(CommandLines(), calls) << "the shutdown command did not run again";
  RunChecked(5);
  EXPECT_EQ(shutdownsSent, 0);
  EXPECT_FALSE(simulator->Readings().shutdownActive);
  EXPECT_EQ(status.ShutdownSecondsLeft, -1);
}

std::vector<BehindCase> BehindCases() {
  std::vector<BehindCase> cases;
  for (const SystemCase& system : kSystems) {
    for (const bool q1 : {true, false}) cases.push_back({system, q1});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Systems, UpsShutdownBehindTheSystem, testing::ValuesIn(BehindCases()),
                         [](const testing::TestParamInfo<BehindCase>& info) {
                           return std::string(info.param.system.name) + (info.param.q1 ? "_q1line" : "_smartsig");
                         });

}  // namespace
