// The finishing steps: the first settings files and the desktop objects against golden files,
// the quoting of the installation folder in entries and units, and whole finishing runs into
// temporary folders with every seam recording: the program starts, the service manager (the
// test main's recorder), the computer name and what the user is asked and shown.
#include "install/Finishing.h"
#include "install/ServerGuard.h"
#include "ServiceManagerModel.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/LanLibrary.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Golden(const std::string& name) { return ReadFile(std::string(GW_INSTALL_GOLDEN) + "/" + name); }

const DesktopObject& ObjectFor(const char* program, DesktopObjectKind kind = DesktopObjectKind::Program) {
  for (const auto& object : DesktopObjectTable())
    if (object.kind == kind && std::string(object.program) == program) return object;
  throw std::runtime_error(program);
}

// ---- Golden files ------------------------------------------------------------------------------

TEST(SettingsFilesText, TheFirstSettingsFilesMatchTheirGoldenFiles) {
  EXPECT_EQ(ClientIniText("WARDEN1", {"q1line", "1.2", "12/15/2026"}), Golden("client.ini"));
  EXPECT_EQ(ShutdownIniText("WARDEN1"), Golden("shutdown.ini"));
  EXPECT_EQ(ServerIniText("WARDEN1"), Golden("Server.ini"));
}

// The first client.ini records the driver the installation's Server.ini names (the first one
// while there is none) with that driver file's Version and Date, and no meter or reading: the
// client takes those its server's driver proposes. What cannot be read is left out.
TEST(SettingsFilesText, TheClientsFileRecordsTheDriverTheServerRuns) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // below the installation
    std::string systemSection;
  };
  const std::string q1 = "[UPS]\nManufacturer=Generic\nDriver=q1line\nVersion=1.2\nDate=12/15/2026\n";
  const std::string smart = "; a comment\r\n[UPS]\r\nVersion=3.0\r\nDate=1/02/2027\r\n[Display]\r\nMeter1=Load\r\n";
  const std::vector<Case> cases = {
      {"no Server.ini yet, the shipped drivers", {{"Drivers/q1line.drv", q1}, {"Drivers/smartsig.drv", smart}},
       "Driver=q1line\nVersion=1.2\nDate=12/15/2026\n"},
      {"the setup program chose another driver",
       {{"Server/Server.ini", "[Driver]\r\nDriverFile=smartsig\r\n"}, {"Drivers/q1line.drv", q1},
        {"Drivers/smartsig.drv", smart}},
       "Driver=smartsig\nVersion=3.0\nDate=1/02/2027\n"},
      {"no driver files (a client alone)", {}, "Driver=q1line\n"},
      {"a driver file without its identity", {{"Drivers/q1line.drv", "[Variables]\nName=X\n"}}, "Driver=q1line\n"},
      {"a Server.ini without a driver", {{"Server/Server.ini", "[Driver]\nDriverFile=\n"}, {"Drivers/q1line.drv", q1}},
       "Driver=q1line\nVersion=1.2\nDate=12/15/2026\n"},
      // Drivers/../../etc/x.drv would be the file below: it is not read.
      {"a driver name that is a path",
       {{"Server/Server.ini", "[Driver]\nDriverFile=../../etc/x\n"}, {"../etc/x.drv", "[UPS]\nVersion=6.6\n"}},
       "Driver=../../etc/x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    for (const auto& [path, text] : c.files) dir.Write("gw/" + path, text);
    const std::string text = ClientIniText("WARDEN1", InstalledDriverIdentity(dir.File("gw")));
    const std::string section = text.substr(text.find("[WARDEN1]\n"));
    EXPECT_EQ(section, "[WARDEN1]\nConnect Port=63333\n" + c.systemSection + "\n");
  }
  // A value with a line break would add a key of its own: it is left out.
  EXPECT_EQ(ClientIniText("N", {"q1line", "1.2\nMeter1Max=150", ""}).find("Meter1Max"), std::string::npos);
}

TEST(DesktopObjectsText, EveryEntryTheMenuFilesAndTheUnitMatchTheirGoldenFiles) {
  const std::string target = "/opt/gridwarden";
  EXPECT_EQ(FolderDirectoryText(), Golden(kFolderEntryName));
  EXPECT_EQ(MergedMenuText(), Golden(kMergedMenuName));
  // A user's entries run the programs with the user's profile, root's with the installation's.
  for (const char* program : {"shutdown", "svconfig", "gwserver", "gward", "vledit"}) {
    SCOPED_TRACE(program);
    const DesktopObject& object = ObjectFor(program);
    EXPECT_EQ(ProgramEntryText(object, target, ""), Golden("user/" + ProgramEntryName(object)));
    EXPECT_EQ(ProgramEntryText(object, target, target + "/profile.ini"), Golden("root/" + ProgramEntryName(object)));
  }
  EXPECT_EQ(ProgramEntryText(ObjectFor("gwserver", DesktopObjectKind::ServerAtStart), target, ""),
            Golden(std::string("user/") + kAutostartEntryName));
  EXPECT_EQ(ServerUnitText(ShippedServerUnit(), target).value_or(""), Golden(std::string("root/") + kServerUnitName));
}

// The system's default of 1,024 descriptors is what a flood of connections used up, leaving the
// server none for its logs and the shutdown program: the unit raises it well past the default
// MaxConnections (256), the connections that linger until their threads end, and the server's
// reserve of 128.
TEST(DesktopObjectsText, TheUnitRaisesTheDescriptorLimitPastTheSystemDefault) {
  const std::string unit = ServerUnitText(ShippedServerUnit(), "/opt/g").value_or("");
  const std::size_t at = unit.find("\nLimitNOFILE=");
  ASSERT_NE(at, std::string::npos) << unit;
  const long limit = std::stol(unit.substr(at + 13));
  EXPECT_GT(limit, 1024);
  EXPECT_GE(limit, 2 * 256 + 128);
}

TEST(DesktopObjectsText, AShippedUnitWithoutTheLinesToChangeGivesNoUnit) {
  EXPECT_FALSE(ServerUnitText("[Service]\nExecStart=/x\n", "/opt/g").has_value());
  EXPECT_FALSE(ServerUnitText("", "/opt/g").has_value());
  EXPECT_TRUE(ServerUnitText(ShippedServerUnit(), "/opt/g").has_value());
}

// ---- Quoting -----------------------------------------------------------------------------------

// Exec, Path and unit lines quote the target by the desktop-entry and systemd quoting rules:
// blanks, "%", quotes and backslashes survive.
TEST(DesktopObjectsQuoting, ExecPathAndUnitLinesQuoteTheTarget) {
  struct Case {
    std::string path;
    std::string execArgument;  // DesktopExecArgument
    std::string execValue;     // DesktopExecValue of the path alone, as the file holds it
    std::string pathValue;     // Path=
    std::string unitCommand;   // ExecStart= word
    std::string unitWord;      // Environment= word
    std::string unitPath;      // WorkingDirectory=
  };
  const std::vector<Case> cases = {
      {"/opt/gw/gwserver", "/opt/gw/gwserver", "/opt/gw/gwserver", "/opt/gw/gwserver", "\"/opt/gw/gwserver\"",
       "\"/opt/gw/gwserver\"", "/opt/gw/gwserver"},
      {"/opt/Grid Warden/x", "\"/opt/Grid Warden/x\"", "\"/opt/Grid Warden/x\"", "/opt/Grid Warden/x",
       "\"/opt/Grid Warden/x\"", "\"/opt/Grid Warden/x\"", "/opt/Grid Warden/x"},
      {"/opt/100%/x", "/opt/100%%/x", "/opt/100%%/x", "/opt/100%/x", "\"/opt/100%%/x\"", "\"/opt/100%%/x\"",
       "/opt/100%%/x"},
      {"/opt/a\"b/x", "\"/opt/a\\\"b/x\"", "\"/opt/a\\\\\"b/x\"", "/opt/a\"b/x", "\"/opt/a\\\"b/x\"",
       "\"/opt/a\\\"b/x\"", "/opt/a\"b/x"},
      {"/opt/a\\b/x", "\"/opt/a\\\\b/x\"", "\"/opt/a\\\\\\\\b/x\"", "/opt/a\\\\b/x", "\"/opt/a\\\\b/x\"",
       "\"/opt/a\\\\b/x\"", "/opt/a\\b/x"},
      {"/opt/it's $HOME/x", "\"/opt/it's \\$HOME/x\"", "\"/opt/it's \\\\$HOME/x\"", "/opt/it's $HOME/x",
       "\"/opt/it's $$HOME/x\"", "\"/opt/it's $HOME/x\"", "/opt/it's $HOME/x"},
      {"/opt/a`b;c/x", "\"/opt/a\\`b;c/x\"", "\"/opt/a\\\\`b;c/x\"", "/opt/a`b;c/x", "\"/opt/a`b;c/x\"",
       "\"/opt/a`b;c/x\"", "/opt/a`b;c/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DesktopExecArgument(c.path), c.execArgument);
    EXPECT_EQ(DesktopExecValue({c.path}), c.execValue);
    EXPECT_EQ(DesktopEntryString(c.path), c.pathValue);
    EXPECT_EQ(SystemdQuotedWord(c.path, true), c.unitCommand);
    EXPECT_EQ(SystemdQuotedWord(c.path, false), c.unitWord);
    EXPECT_EQ(SystemdPathValue(c.path), c.unitPath);
  }
  EXPECT_EQ(DesktopExecValue({"env", "GRIDWARDEN_PROFILE=/opt/g w/profile.ini", "/opt/g w/Client/gward"}),
            "env \"GRIDWARDEN_PROFILE=/opt/g w/profile.ini\" \"/opt/g w/Client/gward\"");
}

TEST(DesktopObjectsQuoting, AFolderThatEntriesCannotHoldIsRefused) {
  EXPECT_EQ(InstallationFolderProblem("/opt/Grid Warden 100%"), "");
  EXPECT_NE(InstallationFolderProblem("/opt/a\nb"), "");
  EXPECT_NE(InstallationFolderProblem("/opt/a\tb"), "");
  EXPECT_NE(InstallationFolderProblem("relative"), "");
}

// ---- Finishing runs ----------------------------------------------------------------------------

// Records what the user would be asked and shown, answering the server question from `startServer`.
class RecordingUser : public FinishingUser {
 public:
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return startServer;
  }
  void ShowCritical(const std::string& text) override { criticals.push_back(text); }
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void Note(const std::string&) override {}
  void ShowClosing() override { ++closings; }

  bool startServer = false;
  std::vector<std::string> questions;
  std::vector<std::string> criticals;
  std::vector<std::string> warnings;
  int closings = 0;
};

class FinishingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ClearRecordedActions();
    m_target = fs::weakly_canonical(m_dir.File("Grid Warden 100%")).string();
    for (const char* program : {"Client/gward", "Server/gwserver", "Server/svconfig", "Document/vledit"})
      m_dir.Write("Grid Warden 100%/" + std::string(program), "program");
    fs::create_directories(m_target + "/Shutdown");
    m_user.startServer = false;
  }
  void TearDown() override {
    for (const char* key : {"InstallDirectory", "InstallDate", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
  }

  SystemLocations Locations(bool root) const {
    SystemLocations l;
    l.forEveryUser = root;
    l.applications = m_dir.File("system/applications");
    l.desktopDirectories = m_dir.File("system/desktop-directories");
    l.mergedMenus = m_dir.File("system/menus");
    if (root) {
      l.systemdUnits = m_dir.File("system/units");
    } else {
      l.autostart = m_dir.File("system/autostart");
      l.stateDirectory = m_dir.File("system/state/gridwarden");
    }
    return l;
  }
  FinishingSetup Setup(bool root) {
    FinishingSetup setup;
    setup.locations = Locations(root);
    setup.startProgram = [this](const std::vector<std::string>& command) {
      m_started.push_back(command.back());
      m_commands.push_back(command);
      // What the started program finds: the settings files and the profile keys so far.
      m_foundAtStart.push_back(fs::exists(m_target + "/Server/Server.ini") &&
                               (ProfileReadString("Gridwarden", "InstallDirectory").has_value() ||
                                fs::exists(m_target + "/profile.ini")));
      return m_startFails ? pid_t(0) : pid_t(4242);
    };
    setup.computerName = [this] { return m_computerName; };
    setup.serviceSettle = std::chrono::milliseconds(0);
    // The service's server holds its UPS port (the recording actions run no server).
    setup.upsWatchGap = [](const std::string&) { return std::string(); };
    return setup;
  }
  static ComponentSelection Only(std::initializer_list<Component> components) {
    ComponentSelection selection;
    for (int i = 0; i < kChoosableComponents; ++i) selection.Set(static_cast<Component>(i), false);
    for (Component c : components) selection.Set(c, true);
    return selection;
  }
  // The files below the scratch system folders, relative to it, in creation order.
  std::vector<std::string> Relative(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(fs::relative(p, m_dir.File("system")).string());
    return out;
  }

  test::TempDir m_dir;
  std::string m_target;
  RecordingUser m_user;
  std::vector<std::string> m_started;
  std::vector<std::vector<std::string>> m_commands;
  std::vector<bool> m_foundAtStart;
  bool m_startFails = false;
  std::optional<std::string> m_computerName = "WARDEN1";
};

// "With only the client selected, only "client.ini" is written, the folder holds the client and
// readme objects, no setup program is started and no question about the server is asked"
// "The server's startup object is created before the folder's own objects and carries the same
// title as the folder's server object"
TEST_F(FinishingTest, TheObjectsAndSettingsFilesOfEachChoice) {
  struct Case {
    const char* sentence;
    ComponentSelection selection;
    bool root;
    std::vector<std::string> objects;
    std::vector<std::string> settings;  // files written below the target
    std::vector<std::string> started;   // below the target
    std::vector<std::string> questions;
  };
  const std::string folder[] = {"desktop-directories/gridwarden.directory", "menus/gridwarden.menu"};
  const std::vector<Case> cases = {
      {"With only the client selected, only \"client.ini\" is written, the folder holds the client and readme "
       "objects, no setup program is started and no question about the server is asked",
       Only({Component::Client}), false,
       {folder[0], folder[1], "applications/gridwarden-gward.desktop", "applications/gridwarden-vledit.desktop"},
       {"Client/client.ini"}, {}, {}},
      {"The server's startup object is created before the folder's own objects and carries the same title as the "
       "folder's server object",
       Only({Component::Server}), false,
       {folder[0], folder[1], "autostart/gridwarden-server.desktop", "applications/gridwarden-svconfig.desktop",
        "applications/gridwarden-gwserver.desktop", "applications/gridwarden-vledit.desktop"},
       {"Server/Server.ini"}, {"Server/svconfig"}, {kStartServerQuestion}},
      {"Root: the startup object is the unit; the remote shutdown client, which the installation lacks, is skipped",
       ComponentSelection{}, true,
       {folder[0], folder[1], "units/gwserver.service", "applications/gridwarden-svconfig.desktop",
        "applications/gridwarden-gwserver.desktop", "applications/gridwarden-gward.desktop",
        "applications/gridwarden-vledit.desktop"},
       {"Client/client.ini", "Shutdown/shutdown.ini", "Server/Server.ini"}, {"Server/svconfig"},
       {kStartServerQuestion}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    fs::remove_all(m_dir.File("system"));
    for (const char* file : {"Client/client.ini", "Shutdown/shutdown.ini", "Server/Server.ini"})
      fs::remove(m_target + "/" + file);
    m_started.clear();
    m_user = RecordingUser{};
    test::ClearRecordedActions();
    InstallFinisher finisher(Setup(c.root), m_user);
    finisher.CreateObjectsAndRunSetup(m_target, c.selection);
    finisher.FinishInstallation(m_target, c.selection);
    EXPECT_EQ(Relative(finisher.Objects().written), c.objects);
    std::vector<std::string> settings, started;
    for (const char* file : {"Client/client.ini", "Shutdown/shutdown.ini", "Server/Server.ini"})
      if (fs::exists(m_target + "/" + file)) settings.push_back(file);
    for (const auto& path : m_started) started.push_back(fs::relative(path, m_target).string());
    EXPECT_EQ(settings, c.settings);
    EXPECT_EQ(started, c.started);
    // The setup program starts after the first Server.ini and the profile keys are written.
    for (const bool found : m_foundAtStart) EXPECT_TRUE(found);
    m_foundAtStart.clear();
    m_commands.clear();
    EXPECT_EQ(m_user.questions, c.questions);
    EXPECT_TRUE(m_user.criticals.empty() && m_user.warnings.empty());
    EXPECT_EQ(m_user.closings, 1);
    EXPECT_FALSE(finisher.Failed());
    if (!c.root && c.selection.Selected(Component::Server)) {
      // The startup entry and the folder's server entry carry one title.
      EXPECT_NE(ReadFile(m_dir.File("system/autostart/gridwarden-server.desktop")).find("\nName=Gridwarden Server\n"),
                std::string::npos);
      EXPECT_NE(ReadFile(m_dir.File("system/applications/gridwarden-gwserver.desktop"))
                    .find("\nName=Gridwarden Server\n"),
                std::string::npos);
    }
  }
}

// Root's installation: its own profile, readable by every user, named by its entries and unit;
// the service manager reached only through the recorder, to enable and to start the unit.
TEST_F(FinishingTest, RootKeepsItsProfileInTheInstallationAndRegistersTheUnit) {
  const mode_t previous = ::umask(077);
  m_user.startServer = true;
  InstallFinisher finisher(Setup(true), m_user);
  finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
  finisher.FinishInstallation(m_target, Only({Component::Server}));
  ::umask(previous);

  const std::string profile = m_target + "/profile.ini";
  struct stat st{};
  ASSERT_EQ(::stat(profile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const std::string text = ReadFile(profile);
  EXPECT_NE(text.find("InstallDirectory=" + m_target + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("InstallDate=2"), std::string::npos) << text;
  EXPECT_FALSE(ProfileReadString("Gridwarden", "InstallDirectory").has_value());  // the user's is untouched

  const std::string unit = ReadFile(m_dir.File("system/units/gwserver.service"));
  EXPECT_NE(unit.find("\nWorkingDirectory=" + m_dir.Path() + "/Grid Warden 100%%/Server\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("\nEnvironment=\"GRIDWARDEN_PROFILE=" + m_dir.Path() + "/Grid Warden 100%%/profile.ini\"\n"),
            std::string::npos) << unit;
  EXPECT_NE(unit.find("\nExecStart=\"" + m_dir.Path() + "/Grid Warden 100%%/Server/gwserver\" --headless\n"),
            std::string::npos) << unit;
  const std::string entry = ReadFile(m_dir.File("system/applications/gridwarden-gwserver.desktop"));
  EXPECT_NE(entry.find("\nExec=env \"GRIDWARDEN_PROFILE=" + m_dir.Path() + "/Grid Warden 100%%/profile.ini\" \"" +
                       m_dir.Path() + "/Grid Warden 100%%/Server/gwserver\"\n"),
            std::string::npos) << entry;
  EXPECT_NE(entry.find("\nPath=" + m_dir.Path() + "/Grid Warden 100%/Server\n"), std::string::npos) << entry;

  // "systemctl" reaches only the test's recorder: the machine's stand-in on PATH never ran.
  EXPECT_EQ(test::RecordedActions().serviceCommands,
            (std::vector<std::vector<std::string>>{{"daemon-reload"}, {"enable", "gwserver.service"},
                                                   {"restart", "gwserver.service"},
                                                   {"is-active", "--quiet", "gwserver.service"}}));
  EXPECT_EQ(ReadFile(test::PrivateRoot() + "/machine-actions.log").find("systemctl"), std::string::npos);
  EXPECT_EQ(m_started, std::vector<std::string>{m_target + "/Server/svconfig"});  // the unit starts the server
  // The setup program runs on the installation's profile and finds the first settings there.
  EXPECT_EQ(m_commands.front(), (std::vector<std::string>{"env", "GRIDWARDEN_PROFILE=" + profile,
                                                          m_target + "/Server/svconfig"}));
  EXPECT_EQ(m_foundAtStart, std::vector<bool>{true});
  EXPECT_FALSE(finisher.Failed());
}

// A machine without systemd (a container): the service manager refuses. Every object and setting
// is still made; the administrator is told that the unit is written but not registered and how
// to register it; that is no failure of the installation.
TEST_F(FinishingTest, AUnitTheServiceManagerRefusesIsWrittenButNotRegistered) {
  test::SetServiceAnswer(1);
  m_user.startServer = true;
  InstallFinisher finisher(Setup(true), m_user);
  finisher.CreateObjectsAndRunSetup(m_target, ComponentSelection{});
  finisher.FinishInstallation(m_target, ComponentSelection{});
  test::SetServiceAnswer(0);
  EXPECT_EQ(Relative(finisher.Objects().written),
            (std::vector<std::string>{"desktop-directories/gridwarden.directory", "menus/gridwarden.menu",
                                      "units/gwserver.service", "applications/gridwarden-svconfig.desktop",
                                      "applications/gridwarden-gwserver.desktop", "applications/gridwarden-gward.desktop",
                                      "applications/gridwarden-vledit.desktop"}));
  EXPECT_TRUE(finisher.UnitNotRegistered());
  EXPECT_FALSE(finisher.Failed());
  ASSERT_EQ(m_user.warnings.size(), 1u);
  const std::string& warning = m_user.warnings.front();
  EXPECT_NE(warning.find(m_dir.File("system/units/gwserver.service") + ", is written but not registered"),
            std::string::npos) << warning;
  EXPECT_NE(warning.find("\"systemctl daemon-reload\" ended with status 1"), std::string::npos) << warning;
  EXPECT_NE(warning.find("systemctl enable --now gwserver.service"), std::string::npos) << warning;
  EXPECT_TRUE(fs::exists(m_target + "/Server/Server.ini"));
  // Without a registered unit the server is started as a program, on the installation's profile.
  EXPECT_EQ(m_commands.back(), (std::vector<std::string>{"env", "GRIDWARDEN_PROFILE=" + m_target + "/profile.ini",
                                                         m_target + "/Server/gwserver"}));
}

// A user's installation: the server writes its shutdown state file into the user's own state
// folder, which the installer makes and records for the server and the clients of that user.
TEST_F(FinishingTest, AUserInstallationRecordsItsOwnStateFolder) {
  InstallFinisher finisher(Setup(false), m_user);
  finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
  EXPECT_TRUE(fs::is_directory(m_dir.File("system/state/gridwarden")));
  EXPECT_EQ(ProfileReadString("Gridwarden", "StateDirectory").value_or(""), m_dir.File("system/state/gridwarden"));
  EXPECT_EQ(m_commands, (std::vector<std::vector<std::string>>{{m_target + "/Server/svconfig"}}));
  EXPECT_EQ(m_foundAtStart, std::vector<bool>{true});
  EXPECT_FALSE(finisher.Failed());
}

TEST_F(FinishingTest, AUserInstallationStartsTheServerProgramAndWritesAnAbsoluteInstallDirectory) {
  m_user.startServer = true;
  test::ScopedWorkingDirectory inside(m_dir.Path());
  InstallFinisher finisher(Setup(false), m_user);
  // As typed: relative, with a trailing "/" and a "." in it.
  finisher.CreateObjectsAndRunSetup("./Grid Warden 100%/", Only({Component::Server}));
  finisher.FinishInstallation("./Grid Warden 100%/", Only({Component::Server}));
  EXPECT_EQ(ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), m_target);
  EXPECT_FALSE(fs::exists(m_target + "/profile.ini"));
  EXPECT_EQ(m_started, (std::vector<std::string>{m_target + "/Server/svconfig", m_target + "/Server/gwserver"}));
  EXPECT_TRUE(test::RecordedActions().serviceCommands.empty());
  EXPECT_NE(ReadFile(m_dir.File("system/autostart/gridwarden-server.desktop"))
                .find("\nExec=\"" + m_dir.Path() + "/Grid Warden 100%%/Server/gwserver\"\n"),
            std::string::npos);
}

// A fresh root installation killed (SIGKILL) right after the unit was written, while the service
// manager reloads its units: the guard registers the unit (daemon-reload, enable) with the
// service manager, as the installation would have, so that the server starts with the system.
TEST_F(FinishingTest, AFreshRootInstallationKilledAtTheUnitsRegistrationLeavesItRegistered) {
  const std::string calls = m_dir.File("manager-calls");
  const std::string manager = m_dir.Write("bin/systemctl", "#!/bin/sh\necho \"$*\" >> '" + calls + "'\n");
  fs::permissions(manager, fs::perms::owner_all);
  const pid_t installer = ::fork();
  if (installer == 0) {
    class KilledAtReload : public ServiceManagerModel {
     public:
      explicit KilledAtReload(std::string manager) : m_manager(std::move(manager)) {}
      int ControlService(const std::vector<std::string>& arguments) override {
        if (!arguments.empty() && arguments.front() == "daemon-reload") ::kill(::getpid(), SIGKILL);
        return ServiceManagerModel::ControlService(arguments);
      }
      std::vector<std::string> DetachedServiceCommand(const std::vector<std::string>& arguments) override {
        std::vector<std::string> command = {m_manager};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
      }

     private:
      std::string m_manager;
    } actions(manager);
    FinishingSetup setup = Setup(true);
    setup.actions = &actions;
    setup.startSetupProgram = false;
    InstallFinisher finisher(std::move(setup), m_user);
    finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
    ::_exit(3);  // not killed: the test fails below
  }
  ASSERT_GT(installer, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(installer, &status, 0), installer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_TRUE(fs::exists(m_dir.File("system/units/gwserver.service")));
  // The guard, in a session of its own, outlives the installer (a hang guard, not a measure).
  for (int wait = 0; wait < 3000 && ReadFile(calls).find("enable") == std::string::npos; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadFile(calls), "daemon-reload\nenable gwserver.service\n");
}

// The question whether to start the server, ended by a signal (a terminal's hangup, TERM,
// Ctrl+C) or by the installer's exit (the display gone) before it is answered: the server is
// started, as the question's default answer would, once, and the last line says so.
TEST_F(FinishingTest, AnEndWhileAskedWhetherToStartTheServerStartsIt) {
  class EndedUser : public RecordingUser {
   public:
    bool AskYesNo(const std::string& question) override {
      questions.push_back(question);
      if (finisher != nullptr) ending = finisher->EndNow(signal);
      return false;  // the answer the installer never got
    }
    InstallFinisher* finisher = nullptr;
    int signal = 0;
    InstallerEndingResult ending;
  };
  for (const int signal : {SIGHUP, SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(signal == 0 ? std::string("exit()") : std::string(strsignal(signal)));
    m_started.clear();
    EndedUser user;
    user.signal = signal;
    InstallFinisher finisher(Setup(false), user);
    user.finisher = &finisher;
    finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
    finisher.FinishInstallation(m_target, Only({Component::Server}));
    EXPECT_EQ(user.questions, std::vector<std::string>{kStartServerQuestion});
    EXPECT_EQ(std::count(m_started.begin(), m_started.end(), m_target + "/Server/gwserver"), 1)
        << ::testing::PrintToString(m_started);
    EXPECT_TRUE(user.ending.serverRuns);
    EXPECT_NE(user.ending.line.find(InstallerEndingCause(signal)), std::string::npos) << user.ending.line;
    EXPECT_NE(user.ending.line.find("the Gridwarden Server is started"), std::string::npos) << user.ending.line;
  }
}

// A user's server, ended as its own program for the copying, runs again as soon as the copying
// is done, before the setup program starts, with the settings it has; when the user leaves, no
// question about starting it is asked. Settings the setup program leaves as they were cause no
// restart; a driver's configuration (or Server.ini) it changed ends that server (SIGTERM, through
// the seam) and starts it anew.
TEST_F(FinishingTest, AServerEndedForTheCopyingRunsAgainBeforeTheSetupProgramAndRestartsForChangedSettings) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "settings changed" : "settings kept");
    test::ClearRecordedActions();
    m_started.clear();
    bool guardedWhileDown = false;
    FinishingSetup setup = Setup(false);
    setup.guardCommand = [](const std::vector<std::string>&) { return std::vector<std::string>{"true"}; };
    setup.startProgram = [&, this](const std::vector<std::string>& command) {
      m_started.push_back(command.back());
      if (changed && command.back() == m_target + "/Server/svconfig") {
        fs::create_directories(m_target + "/Drivers/q1line");
        std::ofstream(m_target + "/Drivers/q1line/q1line.DRC") << "[Variables]\nName=Low Battery\nDefault=25\n";
      }
      return pid_t(4242);
    };
    {
      InstallFinisher finisher(std::move(setup), m_user);
      finisher.ServerEnded(ServerBefore::Program, m_target);
      guardedWhileDown = ServerGuardArmed() && ServerGuardProcess() > 0;
      finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
      EXPECT_TRUE(finisher.ServerRunsAgain());
      // It runs, but the setup program may change its settings: guarded until the user leaves.
      EXPECT_TRUE(ServerGuardArmed());
      EXPECT_FALSE(finisher.SetupProgramRunning());
      finisher.FinishInstallation(m_target, Only({Component::Server}));
      EXPECT_FALSE(ServerGuardArmed());
      EXPECT_FALSE(finisher.Failed());
    }
    EXPECT_TRUE(guardedWhileDown);
    std::vector<std::string> expected = {m_target + "/Server/gwserver", m_target + "/Server/svconfig"};
    if (changed) expected.push_back(m_target + "/Server/gwserver");
    EXPECT_EQ(m_started, expected);
    using Signals = std::vector<std::pair<pid_t, int>>;
    const Signals ended = changed ? Signals{{4242, SIGTERM}} : Signals{};
    EXPECT_EQ(test::RecordedActions().sentSignals, ended);
    EXPECT_TRUE(m_user.questions.empty());
    EXPECT_TRUE(m_user.warnings.empty());
    fs::remove_all(m_target + "/Drivers/q1line");
  }
}

// The guard that would start a stopped service when the installer dies asks the service manager
// through the replaceable actions: under the tests' stand-in it has nothing to run, so a test
// that crashes while a service is down cannot start a unit of this machine; the real actions
// call systemctl.
TEST_F(FinishingTest, TheGuardOfAStoppedServiceCallsTheServiceManagerOnlyThroughTheActions) {
  EXPECT_EQ(RealSystemActions().DetachedServiceCommand({"start", kServerUnitName}),
            (std::vector<std::string>{"systemctl", "start", kServerUnitName}));
  {
    InstallFinisher finisher(Setup(true), m_user);
    finisher.ServerEnded(ServerBefore::Service, m_target);
    ASSERT_TRUE(ServerGuardArmed());
    const int guard = ServerGuardProcess();
    ASSERT_GT(guard, 0);
    std::string words = ReadFile("/proc/" + std::to_string(guard) + "/cmdline");
    std::replace(words.begin(), words.end(), '\0', ' ');
    EXPECT_EQ(words.find("systemctl"), std::string::npos) << words;
    EXPECT_EQ(words.find(kServerUnitName), std::string::npos) << words;
    DisarmServerGuard();
  }
  EXPECT_TRUE(test::RecordedActions().serviceCommands.empty());
}

// The setup program changed the server's settings; when the user leaves, a service that runs is
// restarted so that they take effect, but one the administrator stopped while the setup program
// was open stays stopped: the installation says that the server does not run and how to start
// it, and has not failed for it.
TEST_F(FinishingTest, ChangedSettingsRestartOnlyAServiceThatRuns) {
  for (const bool stoppedMeanwhile : {false, true}) {
    SCOPED_TRACE(stoppedMeanwhile ? "stopped by the administrator meanwhile" : "running");
    fs::remove(m_target + "/Server/Server.ini");
    ServiceManagerModel service(ServiceManagerModel::State::Active);
    RecordingUser user;
    FinishingSetup setup = Setup(true);
    setup.actions = &service;
    setup.upsWatchGap = [&service](const std::string&) { return service.UpsWatchGap(); };
    setup.serviceSettle = std::chrono::milliseconds(0);
    setup.guardCommand = [](const std::vector<std::string>&) { return std::vector<std::string>{"true"}; };
    setup.startProgram = [this](const std::vector<std::string>& command) {
      if (command.back() == m_target + "/Server/svconfig") {
        std::string text = ReadFile(m_target + "/Server/Server.ini");
        const auto at = text.find("ListeningPort=63333");
        if (at != std::string::npos) text.replace(at, 19, "ListeningPort=61641");
        std::ofstream(m_target + "/Server/Server.ini", std::ios::trunc) << text;
      }
      return pid_t(4242);
    };
    InstallFinisher finisher(std::move(setup), user);
    finisher.ServerEnded(ServerBefore::Service, m_target);
    ASSERT_EQ(service.ControlService({"stop", kServerUnitName}), 0);  // the running programs' end
    finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
    ASSERT_EQ(service.Now(), ServiceManagerModel::State::Active);
    ASSERT_NE(ReadFile(m_target + "/Server/Server.ini").find("ListeningPort=61641"), std::string::npos);
    if (stoppedMeanwhile) service.StoppedByTheAdministrator();
    finisher.FinishInstallation(m_target, Only({Component::Server}));
    EXPECT_EQ(service.Now(), stoppedMeanwhile ? ServiceManagerModel::State::Inactive : ServiceManagerModel::State::Active);
    EXPECT_EQ(service.Starts(), stoppedMeanwhile ? 1 : 2);
    const std::vector<std::string> told =
        stoppedMeanwhile ? std::vector<std::string>{ServerStoppedText(ServerBefore::Service, m_target, true)}
                         : std::vector<std::string>{};
    EXPECT_EQ(user.warnings, told);
    EXPECT_TRUE(user.questions.empty());
    // The UPS is not watched at the end: the installation did not end as it should.
    EXPECT_EQ(finisher.Failed(), stoppedMeanwhile);
  }
}

// The service the installer started again fails at once (another server took the UPS port
// meanwhile): when the user leaves, the installation says so and has failed; started again once
// the port is free, the same installation would have finished.
TEST_F(FinishingTest, AServiceThatFailsAfterItsStartIsToldAndFailsTheInstallation) {
  for (const bool portHeld : {false, true}) {
    SCOPED_TRACE(portHeld ? "another server holds the port" : "the port is free");
    ServiceManagerModel service(ServiceManagerModel::State::Active);
    service.PortHeld(portHeld);
    RecordingUser user;
    FinishingSetup setup = Setup(true);
    setup.actions = &service;
    setup.upsWatchGap = [&service](const std::string&) { return service.UpsWatchGap(); };
    setup.serviceSettle = std::chrono::milliseconds(0);
    setup.guardCommand = [](const std::vector<std::string>&) { return std::vector<std::string>{"true"}; };
    InstallFinisher finisher(std::move(setup), user);
    finisher.ServerEnded(ServerBefore::Service, m_target);
    ASSERT_EQ(service.ControlService({"stop", kServerUnitName}), 0);
    finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
    finisher.FinishInstallation(m_target, Only({Component::Server}));
    EXPECT_EQ(finisher.Failed(), portHeld);
    const std::vector<std::string> told = portHeld ? std::vector<std::string>{ServiceFailedText()} : std::vector<std::string>{};
    EXPECT_EQ(user.warnings, told);
  }
}

// An upgrade whose client.ini was written by an earlier installation: the setup program, open
// after the copying, moves the server to port 61641 and to the smartsig driver. However the setup
// program ends (its OK, a kill, a crash, or closed by the installer's own end), the client's file
// then names the port the server listens on and its driver; the lines the user set stay.
TEST_F(FinishingTest, AnUpgradesClientIniFollowsTheServerHoweverTheSetupProgramEnds) {
  enum class End { Itself, Killed, Crashed, ByTheInstallersEnd };
  struct Case {
    const char* what;
    End end;
  };
  for (const Case& c : {Case{"OK, then Exit", End::Itself}, Case{"killed, then Exit", End::Killed},
                        Case{"crashed, then Exit", End::Crashed},
                        Case{"closed by the installer's end (SIGTERM)", End::ByTheInstallersEnd}}) {
    SCOPED_TRACE(c.what);
    const std::string clientIni = m_target + "/Client/client.ini";
    m_dir.Write("Grid Warden 100%/Client/client.ini",
                "[Application]\r\nLanguage=FR\r\nServer Name=WARDEN1\r\n\r\n[WARDEN1]\r\nConnect Port=61640\r\n"
                "Driver=q1line\r\nVersion=1.2\r\nMeter1=Load\r\n\r\n[OTHER]\r\nConnect Port=7000\r\n");
    m_dir.Write("Grid Warden 100%/Server/Server.ini", ServerIniText("WARDEN1"));
    m_dir.Write("Grid Warden 100%/Drivers/smartsig.drv", "[UPS]\nVersion=3.0\nDate=1/02/2027\n");
    pid_t setupProgram = 0;
    FinishingSetup setup = Setup(false);
    setup.guardCommand = [](const std::vector<std::string>&) { return std::vector<std::string>{"true"}; };
    setup.startProgram = [&, this](const std::vector<std::string>& command) {
      if (command.back() != m_target + "/Server/svconfig") return pid_t(4242);
      std::string text = ReadFile(m_target + "/Server/Server.ini");
      const auto port = text.find("ListeningPort=63333");
      const auto driver = text.find("DriverFile=q1line");
      if (port == std::string::npos || driver == std::string::npos) return pid_t(0);
      text.replace(port, 19, "ListeningPort=61641");
      text.replace(driver, 17, "DriverFile=smartsig");
      std::ofstream(m_target + "/Server/Server.ini", std::ios::trunc) << text;
      setupProgram = SpawnProgram("sleep", {"600"});  // open until it ends as the case says
      return setupProgram;
    };
    RecordingUser user;
    {
      InstallFinisher finisher(std::move(setup), user);
      finisher.ServerEnded(ServerBefore::Program, m_target);
      finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server, Component::Client}));
      ASSERT_GT(setupProgram, 0);
      ASSERT_TRUE(finisher.SetupProgramRunning());
      if (c.end == End::ByTheInstallersEnd) {
        const InstallerEndingResult ending = finisher.EndNow(SIGTERM);
        EXPECT_TRUE(ending.serverRuns);
        EXPECT_NE(ending.line.find("The setup program is closed."), std::string::npos) << ending.line;
        EXPECT_NE(ending.line.find("restarted with the settings the setup program changed"), std::string::npos)
            << ending.line;
      } else {
        ::kill(setupProgram, c.end == End::Itself ? SIGTERM : c.end == End::Killed ? SIGKILL : SIGABRT);
        for (int wait = 0; wait < 6000 && finisher.SetupProgramRunning(); ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(finisher.SetupProgramRunning());
        finisher.FinishInstallation(m_target, Only({Component::Server, Component::Client}));
      }
    }
    EXPECT_EQ(ReadFile(clientIni),
              "[Application]\r\nLanguage=FR\r\nServer Name=WARDEN1\r\n\r\n[WARDEN1]\r\nConnect Port=61641\r\n"
              "Driver=smartsig\r\nVersion=3.0\r\nMeter1=Load\r\nDate=1/02/2027\r\n\r\n[OTHER]\r\nConnect Port=7000\r\n");
    if (::waitpid(setupProgram, nullptr, WNOHANG) == 0) {
      ADD_FAILURE() << "the setup program's stand-in still runs";
      ::kill(setupProgram, SIGKILL);
    }
  }
}

// The client's file of an earlier installation follows the server: its computer's section gets
// the port and driver lines, in place, added when missing, dropped when their value is unknown;
// nothing else changes, and a file without that section stays as it is.
TEST(SettingsFilesText, AnExistingClientIniFollowsItsServer) {
  struct Case {
    const char* what;
    std::string before;
    DriverIdentity driver;
    std::string after;
  };
  const DriverIdentity smart{"smartsig", "3.0", "1/02/2027"};
  const std::vector<Case> cases = {
      {"in place", "[W]\nConnect Port=1\nDriver=q1line\nVersion=1.2\nDate=x\nMeter1=Load\n", smart,
       "[W]\nConnect Port=61641\nDriver=smartsig\nVersion=3.0\nDate=1/02/2027\nMeter1=Load\n"},
      {"missing lines go to the section's end, before its blank line",
       "[A]\nX=1\n\n[W]\nMeter1=Load\n\n[B]\nConnect Port=5\n", smart,
       "[A]\nX=1\n\n[W]\nMeter1=Load\nConnect Port=61641\nDriver=smartsig\nVersion=3.0\nDate=1/02/2027\n\n[B]\n"
       "Connect Port=5\n"},
      {"an unknown version and date are dropped", "[W]\nConnect Port=1\nVersion=1.2\nDate=x\n", {"q1line", "", ""},
       "[W]\nConnect Port=61641\nDriver=q1line\n"},
      {"the last line without its line break", "[W]\nConnect Port=1", {"q1line", "", ""},
       "[W]\nConnect Port=61641\nDriver=q1line\n"},
      {"a second copy of a line is dropped", "[W]\nConnect Port=1\nConnect Port=2\nDriver=q1line\n", {"q1line", "", ""},
       "[W]\nConnect Port=61641\nDriver=q1line\n"},
      {"no section of this computer", "[OTHER]\nConnect Port=7000\n", smart, "[OTHER]\nConnect Port=7000\n"},
      {"a driver name across lines is not written", "[W]\nConnect Port=1\nDriver=q1line\n", {"a\n[X]", "", ""},
       "[W]\nConnect Port=61641\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClientIniFollowingServer(c.before, "W", c.driver, 61641), c.after);
  }
}

TEST_F(FinishingTest, ASecondInstallationKeepsEverySettingsFile) {
  m_dir.Write("Grid Warden 100%/Server/Server.ini", "[Driver]\nDriverFile=smartsig\n");
  m_dir.Write("Grid Warden 100%/Client/client.ini", "[Application]\nLanguage=FR\n");
  InstallFinisher finisher(Setup(false), m_user);
  finisher.FinishInstallation(m_target, ComponentSelection{});
  EXPECT_EQ(ReadFile(m_target + "/Server/Server.ini"), "[Driver]\nDriverFile=smartsig\n");
  EXPECT_EQ(ReadFile(m_target + "/Client/client.ini"), "[Application]\nLanguage=FR\n");
  EXPECT_EQ(ReadFile(m_target + "/Shutdown/shutdown.ini"), ShutdownIniText("WARDEN1"));
  EXPECT_EQ(finisher.SettingsWrites(),
            (std::vector<std::pair<SettingsFile, SettingsWrite>>{{SettingsFile::Shutdown, SettingsWrite::Written},
                                                                 {SettingsFile::Server, SettingsWrite::Kept},
                                                                 {SettingsFile::Client, SettingsWrite::Kept}}));
  EXPECT_FALSE(finisher.Failed());
}

// A name that could not stand as a section header counts as no name: nothing is written.
TEST_F(FinishingTest, WithoutAUsableComputerNameNoSettingsFileIsWritten) {
  for (const std::optional<std::string>& name : {std::optional<std::string>(), std::optional<std::string>("a]b"),
                                                  std::optional<std::string>("x\n[Driver]")}) {
    m_computerName = name;
    RecordingUser user;
    InstallFinisher finisher(Setup(false), user);
    finisher.FinishInstallation(m_target, ComponentSelection{});
    for (const char* file : {"Client/client.ini", "Shutdown/shutdown.ini", "Server/Server.ini"})
      EXPECT_FALSE(fs::exists(m_target + "/" + file)) << file;
    EXPECT_TRUE(user.warnings.empty() && user.criticals.empty());
    EXPECT_EQ(ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), m_target);
  }
}

// Failures: each gives its message, the routine ends at the first object that cannot be made,
// and no file is left half-written.
TEST_F(FinishingTest, WhatCannotBeCreatedIsReportedAndEndsTheObjects) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool root;
    std::string message;                 // a part of the one warning or critical message
    std::vector<std::string> objects;    // written before the failure
  };
  const std::vector<Case> cases = {
      {"a file where the menu folder goes", [&] { m_dir.Write("system/menus", "not a folder"); }, false,
       "unable to create the menu folder " + m_dir.File("system/menus/gridwarden.menu"),
       {"desktop-directories/gridwarden.directory"}},
      {"a file where the unit folder goes", [&] { m_dir.Write("system/units", "not a folder"); }, true,
       "unable to create the unit of the Gridwarden Server " + m_dir.File("system/units/gwserver.service"),
       {"desktop-directories/gridwarden.directory", "menus/gridwarden.menu"}},
      {"a folder in the unit's place", [&] { fs::create_directories(m_dir.File("system/units/gwserver.service")); },
       true, "The rename call failed with errno 21",
       {"desktop-directories/gridwarden.directory", "menus/gridwarden.menu"}},
      {"a folder in an entry's place",
       [&] { fs::create_directories(m_dir.File("system/applications/gridwarden-svconfig.desktop")); }, false,
       "unable to create the menu entry",
       {"desktop-directories/gridwarden.directory", "menus/gridwarden.menu", "autostart/gridwarden-server.desktop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir.File("system"));
    fs::create_directories(m_dir.File("system"));
    test::ClearRecordedActions();
    c.arrange();
    RecordingUser user;
    InstallFinisher finisher(Setup(c.root), user);
    finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server, Component::Client}));
    EXPECT_TRUE(finisher.Failed());
    ASSERT_EQ(user.warnings.size(), 1u);
    EXPECT_NE(user.warnings.front().find(c.message), std::string::npos) << user.warnings.front();
    EXPECT_EQ(Relative(finisher.Objects().written), c.objects);
    // Nothing after the failure, no temporary file anywhere.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.File("system"))) {
      EXPECT_EQ(entry.path().string().find(".gwinst-"), std::string::npos) << entry.path();
      if (entry.is_regular_file()) ++files;
    }
    EXPECT_LE(files, static_cast<int>(c.objects.size()) + 1);  // + the file that stands in a folder's way
    test::SetServiceAnswer(0);
  }
}

TEST_F(FinishingTest, ExistingEntriesAndUnitsAreReplacedWhole) {
  m_dir.Write("system/applications/gridwarden-gward.desktop", "[Desktop Entry]\nExec=/old/gward\nstale line\n");
  m_dir.Write("system/units/gwserver.service", "[Service]\nExecStart=/elsewhere/gwserver\n");
  InstallFinisher finisher(Setup(true), m_user);
  finisher.CreateObjectsAndRunSetup(m_target, ComponentSelection{});
  EXPECT_EQ(ReadFile(m_dir.File("system/applications/gridwarden-gward.desktop")),
            ProgramEntryText(ObjectFor("gward"), m_target, m_target + "/profile.ini"));
  EXPECT_EQ(ReadFile(m_dir.File("system/units/gwserver.service")),
            ServerUnitText(ShippedServerUnit(), m_target).value_or("-"));
  EXPECT_FALSE(finisher.Failed());
}

TEST_F(FinishingTest, TheSetupProgramThatCannotStartGivesTheCriticalMessage) {
  m_startFails = true;
  InstallFinisher finisher(Setup(false), m_user);
  finisher.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
  EXPECT_EQ(m_user.criticals, std::vector<std::string>{kSetupNotStartedText});
  // Without the setup program in the installation nothing is started and nothing said.
  fs::remove(m_target + "/Server/svconfig");
  RecordingUser user;
  m_started.clear();
  InstallFinisher second(Setup(false), user);
  second.CreateObjectsAndRunSetup(m_target, Only({Component::Server}));
  EXPECT_TRUE(m_started.empty());
  EXPECT_TRUE(user.criticals.empty());
  EXPECT_EQ(second.Objects().skipped, std::vector<std::string>{"Gridwarden Server Setup"});
}

TEST_F(FinishingTest, AServerThatCannotStartIsReported) {
  m_startFails = true;
  m_user.startServer = true;
  InstallFinisher finisher(Setup(false), m_user);
  finisher.FinishInstallation(m_target, Only({Component::Server}));
  EXPECT_EQ(m_user.warnings, std::vector<std::string>{kServerNotStartedText});
  EXPECT_TRUE(finisher.Failed());
}

TEST(LanLibrary, TheInstallerAsksTheMediasLibrary) {
  const std::string previous = LanLibraryName();
  UseMediaLanLibrary("/media/cd");
  EXPECT_EQ(LanLibraryName(), "/media/cd/Server/libgwlan.so");
  SetLanLibraryName(previous);
}

}  // namespace
}  // namespace gw::install
