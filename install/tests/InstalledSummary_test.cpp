// A fresh installation as its administrator meets it: media laid out of the build (the client,
// the server and every shipped driver), a batch installation into a temporary folder, the
// installed server started on the simulated Q1 UPS with the first Server.ini (only its port
// and the UPS's device changed), and the installed client started on it from the first
// client.ini the installer wrote, without a client.ini of its own.
//
// The Summary's meters and reading rows are what the client settles when its server's display
// settings arrive: it writes them back to its client.ini, meter by meter (with the meter's own
// limits, empty when the server's range applies) and row by row (a row whose variable the
// server lacks is left out). So that file is read as the Summary shows it: the four meters and
// seven readings the server's driver proposes, on the driver's own ranges.
//
// The menu entries the installation made name icons that it installed.
// The test starts and ends only its own children (the simulated UPS, the server, the client).
#include "BatchRun.h"
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"
#include "install/DesktopObjects.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

using Section = std::map<std::string, std::string>;

// The keys of `[name]` in an INI text (the first such section).
Section SectionOf(const std::string& text, const std::string& name) {
  Section keys;
  std::istringstream lines(text);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      if (inside) break;
      inside = line == "[" + name + "]";
      continue;
    }
    const auto equals = line.find('=');
    if (inside && equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// Waits until the file `path` holds a text for which `done` is true, woken by each change to
// its folder; the last text read (the one that passed, or the last one when time ran out).
std::string WaitForFile(const std::string& path, const std::function<bool(const std::string&)>& done,
                        std::chrono::seconds limit) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(watch, 0);
  if (watch < 0) return {};
  ::inotify_add_watch(watch, fs::path(path).parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  const auto until = std::chrono::steady_clock::now() + limit;
  std::string text = test::ReadWholeFile(path);
  while (!done(text)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd change{watch, POLLIN, 0};
    if (::poll(&change, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      while (::read(watch, events, sizeof events) > 0) {
      }
    }
    text = test::ReadWholeFile(path);
  }
  ::close(watch);
  return text;
}

TEST(InstalledSummary, TheFirstClientShowsTheReadingsOfTheFirstServersDriver) {
  test::TempDir media;
  test::TempDir dir;
  std::string profile = "; the client, the server and the drivers\n" +
                        CopyToMedia(media.Path(), GW_MEDIA_CLIENT_FILES, "Client") +
                        CopyToMedia(media.Path(), GW_MEDIA_FILES, "Server");
  std::string drivers;
  for (const auto& driver : fs::directory_iterator(GW_SHIPPED_DRIVERS)) drivers += driver.path().string() + "|";
  profile += CopyToMedia(media.Path(), drivers, "Drivers");
  media.Write("INSTALL.PRO", profile);

  // The computer's name is the system the client calls and the section of its settings: here
  // one that reaches the server wherever the test runs.
  const std::string target = dir.File("gridwarden");
  std::string said;
  ASSERT_EQ(InstallFromMedia(media.Path(), target, "client,server,drivers", said,
                             [] { return std::optional<std::string>("127.0.0.1"); }),
            0)
      << said;

  // Every entry made names an icon the installation holds.
  const SystemLocations places = CurrentSystemLocations(false);
  int entries = 0;
  for (const std::string& folder : {places.applications, places.autostart}) {
    for (const auto& file : fs::directory_iterator(folder)) {
      Section entry = SectionOf(test::ReadWholeFile(file.path()), "Desktop Entry");
      if (entry["Path"].rfind(target + "/", 0) != 0) continue;  // another test's
      SCOPED_TRACE(file.path().filename().string());
      ++entries;
      const std::string& icon = entry["Icon"];
      EXPECT_EQ(icon.rfind(target + "/", 0), 0u) << icon;
      EXPECT_EQ(test::ReadWholeFile(icon).substr(0, 4), "\x89PNG") << icon;
    }
  }
  EXPECT_EQ(entries, 3);  // the client's, the server's and its start at log-in

  // The installed server on the simulated UPS, with the first Server.ini's driver.
  const std::string settings = test::ReadWholeFile(target + "/Server/Server.ini");
  ASSERT_NE(settings.find("\nDriverFile=q1line\n"), std::string::npos) << settings;
  test::SimulatedUpsProcess ups("q1");
  ASSERT_FALSE(ups.Port().empty());
  const int port = test::FreeTcpPort();
  ASSERT_GT(port, 0);
  ASSERT_NO_FATAL_FAILURE(AdaptInstalledServerIni(target, ups.Port(), port, dir.File("net")));
  test::ServerProcess server(target + "/Server", {"--headless"}, target + "/Server/gwserver", {"GRIDWARDEN_STATE_DIR="});
  ASSERT_GT(server.Pid(), 0);
  ASSERT_NE(server.WaitForLine("Gridwarden Server running (").find(std::to_string(port)), std::string::npos)
      << server.Output();

  // The installed client, its client.ini made from the installed one; only the port is given.
  const std::string ini = dir.File("user/client.ini");
  fs::create_directories(dir.File("user"));
  test::ServerProcess client(dir.Path(), {"/PORT=" + std::to_string(port)}, target + "/Client/gward",
                             {"GRIDWARDEN_CLIENT_INI=" + ini, "LD_LIBRARY_PATH="});
  ASSERT_GT(client.Pid(), 0);

  // What the driver proposes for the Summary.
  const Section proposed = SectionOf(test::ReadWholeFile(std::string(GW_SHIPPED_DRIVERS) + "/q1line.drv"), "Display");
  ASSERT_EQ(proposed.size(), 11u);
  const auto summaryShown = [&proposed](const std::string& text) {
    const Section system = SectionOf(text, "127.0.0.1");
    for (int n = 1; n <= 7; ++n) {
      const std::string key = "Text" + std::to_string(n);
      if (!system.contains(key) || system.at(key) != proposed.at(key)) return false;
    }
    return system.contains("Meter4Max");
  };
  const std::string shown = WaitForFile(ini, summaryShown, std::chrono::seconds(60));
  const Section system = SectionOf(shown, "127.0.0.1");
  for (int n = 1; n <= 4; ++n) {
    const std::string meter = "Meter" + std::to_string(n);
    SCOPED_TRACE(meter);
    EXPECT_EQ(system.contains(meter) ? system.at(meter) : "(none)", proposed.at(meter));
    // The driver's own range, not one of another UPS's (0 to 150 for 230 V).
    EXPECT_EQ(system.contains(meter + "Min") ? system.at(meter + "Min") : "(none)", "");
    EXPECT_EQ(system.contains(meter + "Max") ? system.at(meter + "Max") : "(none)", "");
  }
  for (int n = 1; n <= 7; ++n) {
    const std::string text = "Text" + std::to_string(n);
    EXPECT_EQ(system.contains(text) ? system.at(text) : "(none)", proposed.at(text)) << text;
  }
  EXPECT_EQ(system.contains("Driver") ? system.at("Driver") : "(none)", "q1line") << shown;
  EXPECT_TRUE(client.Running()) << client.Output();

  client.Stop();
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
}

}  // namespace
}  // namespace gw::install
