// The main of every test executable: isolates the process from the user's own profile,
// runtime directory and client.ini and from the machine's shutdown state folder
// (GRIDWARDEN_STATE_DIR points into the private folder too) and from the machine's shared-memory
// blocks (GRIDWARDEN_SHM_SUFFIX gives the process blocks of its own), selects Qt's offscreen platform,
// and replaces the system actions with a recorder that never shuts anything down and signals
// only this process's own children.
#include "TestSupport.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gw::test {
namespace {

std::mutex g_recordMutex;
RecordedSystemActions g_record;
int g_serviceAnswer = 0;
int g_shutdownAnswer = 0;
std::string g_privateRoot;

bool IsOwnChild(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // Fields after the command name, which is in parentheses and may hold blanks.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent == getpid();
}

class TestSystemActions : public SystemActions {
 public:
  int SendSignal(pid_t pid, int signal) override {
    {
      std::lock_guard lock(g_recordMutex);
      g_record.sentSignals.emplace_back(pid, signal);
    }
    if (pid <= 0 || !IsOwnChild(pid)) return EPERM;
    return ::kill(pid, signal) == 0 ? 0 : errno;
  }
  int ShutdownSystem() override {
    std::lock_guard lock(g_recordMutex);
    ++g_record.shutdowns;
    return g_shutdownAnswer;
  }
  // Recorded; the service manager itself is never called. A test sets the answer.
  int ControlService(const std::vector<std::string>& arguments) override {
    std::lock_guard lock(g_recordMutex);
    g_record.serviceCommands.push_back(arguments);
    return g_serviceAnswer;
  }
};

// Every command that could act on the machine when a program falls back to its default
// settings is shadowed on PATH by a stand-in that only appends its call to
// <private root>/machine-actions.log. Defaults are bare names looked up on PATH, so a test
// (or a server it starts) that forgot to replace a setting still shuts nothing down.
void ShadowMachineCommands() {
  const std::string bin = g_privateRoot + "/bin";
  fs::create_directories(bin);
  const std::string log = g_privateRoot + "/machine-actions.log";
  for (const char* name : {"systemctl", "shutdown", "poweroff", "reboot", "halt", "init",
                           "telinit", "wall", "net", "smbcontrol"}) {
    const std::string path = bin + "/" + name;
    std::ofstream script(path, std::ios::trunc);
    script << "#!/bin/sh\nprintf '%s' \"$0\" >> '" << log << "'\nprintf ' %s' \"$@\" >> '" << log
           << "'\necho >> '" << log << "'\nexit 0\n";
    script.close();
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  }
  const char* path = std::getenv("PATH");
  const std::string shadowed = bin + ":" + (path ? path : "/usr/bin:/bin");
  setenv("PATH", shadowed.c_str(), 1);
}

// A death test's child (gtest runs the program again for it) shares its parent's private folder:
// it may end by a signal, which would leave a folder of its own behind.
constexpr const char* kPrivateRootVariable = "GRIDWARDEN_TEST_PRIVATE_ROOT";
bool g_deathTestChild = false;

void IsolateEnvironment() {
  const char* parentRoot = std::getenv(kPrivateRootVariable);
  if (g_deathTestChild && parentRoot != nullptr && *parentRoot != '\0') {
    g_privateRoot = parentRoot;
  } else {
    std::string pattern = (fs::temp_directory_path() / "gwtest-root-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_privateRoot = pattern;
    g_deathTestChild = false;
  }
  setenv(kPrivateRootVariable, g_privateRoot.c_str(), 1);
  fs::create_directories(g_privateRoot + "/config");
  fs::create_directories(g_privateRoot + "/runtime");
  fs::create_directories(g_privateRoot + "/state");
  fs::permissions(g_privateRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("GRIDWARDEN_PROFILE", (g_privateRoot + "/config/profile.ini").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_privateRoot + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_privateRoot + "/data").c_str(), 1);
  setenv("XDG_STATE_HOME", (g_privateRoot + "/statehome").c_str(), 1);
  // The machine-wide folders an installation by root writes to (menus, units) lie below this
  // one, so a test run as root writes nothing to /etc or /usr.
  setenv("GRIDWARDEN_SYSTEM_ROOT", (g_privateRoot + "/system").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (g_privateRoot + "/runtime").c_str(), 1);
  setenv("GRIDWARDEN_STATE_DIR", (g_privateRoot + "/state").c_str(), 1);
  // The shared-memory blocks of this process and of the servers it starts are its own.
  setenv("GRIDWARDEN_SHM_SUFFIX", ("-test" + std::to_string(::getpid())).c_str(), 1);
  unsetenv("GRIDWARDEN_CLIENT_INI");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ShadowMachineCommands();
}

}  // namespace

RecordedSystemActions RecordedActions() {
  std::lock_guard lock(g_recordMutex);
  return g_record;
}

void ClearRecordedActions() {
  std::lock_guard lock(g_recordMutex);
  g_record = {};
  g_serviceAnswer = 0;
  g_shutdownAnswer = 0;
}

void SetShutdownResult(int error) {
  std::lock_guard lock(g_recordMutex);
  g_shutdownAnswer = error;
}

void SetServiceAnswer(int status) {
  std::lock_guard lock(g_recordMutex);
  g_serviceAnswer = status;
}

const std::string& PrivateRoot() { return g_privateRoot; }

}  // namespace gw::test

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).rfind("--gtest_internal_run_death_test", 0) == 0) gw::test::g_deathTestChild = true;
  gw::test::IsolateEnvironment();
  gw::ReplaceSystemActions(std::make_unique<gw::test::TestSystemActions>());
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  if (!gw::test::g_deathTestChild) fs::remove_all(gw::test::PrivateRoot(), ec);
  return result;
}
