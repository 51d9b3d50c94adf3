// The client on the installation media: a batch installation of the client component from the
// media's own INSTALL.PRO, with the client program and its language file as built, installs
// both into Client/ and its menu entry; the installed program then starts (its templates are
// compiled in) and, finding the test holding the client's single-copy lock, ends at once.
// Installed beside the server, the client finds the server's LAN library on its own and names
// this computer in its hello and its system list.
#include "BatchRun.h"
#include "ServerProcess.h"
#include "TestSupport.h"
#include "client/app/StartChecks.h"
#include "install/BatchInstall.h"
#include "install/InstallProfile.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file names the media profile lists for `component`.
std::set<std::string> ProfileFiles(const InstallProfile& profile, Component component) {
  std::set<std::string> names;
  for (const auto& entry : profile.entries) {
    if (entry.kind == ProfileEntry::Kind::Copy && entry.component == component) names.insert(entry.fileName);
  }
  return names;
}

TEST(InstalledClient, TheMediasClientComponentInstallsAProgramThatStarts) {
  InstallProfile profile;
  int error = 0;
  ASSERT_TRUE(ReadInstallProfile(GW_MEDIA_PROFILE, profile, error)) << error;

  // The media: the profile as shipped, the client's files as built, and stand-ins for the
  // documentation, which every installation copies.
  test::TempDir media;
  test::TempDir dir;
  fs::copy_file(GW_MEDIA_PROFILE, media.File("INSTALL.PRO"));
  std::set<std::string> built;
  std::istringstream clientFiles(GW_MEDIA_CLIENT_FILES);
  fs::create_directories(media.File("Client"));
  for (std::string path; std::getline(clientFiles, path, '|');) {
    const std::string name = fs::path(path).filename().string();
    fs::copy_file(path, media.File("Client/" + name));
    built.insert(name);
  }
  EXPECT_EQ(ProfileFiles(profile, Component::Client), built);  // every file of the client, nothing else
  for (const std::string& name : ProfileFiles(profile, Component::Document)) media.Write("Document/" + name, "document");

  const std::string target = dir.File("gridwarden");
  std::string said;
  ASSERT_EQ(InstallFromMedia(media.Path(), target, "client", said), 0) << said;

  std::istringstream again(GW_MEDIA_CLIENT_FILES);
  for (std::string path; std::getline(again, path, '|');) {
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(ReadFile(target + "/Client/" + name), ReadFile(path)) << name;
  }
  struct stat program{};
  ASSERT_EQ(::stat((target + "/Client/gward").c_str(), &program), 0);
  EXPECT_NE(program.st_mode & S_IXUSR, 0u);
  EXPECT_FALSE(fs::exists(target + "/Server"));  // the server was not chosen
  const std::string entry = ReadFile(CurrentSystemLocations(false).applications + "/gridwarden-gward.desktop");
  EXPECT_NE(entry.find("\nExec=" + target + "/Client/gward\n"), std::string::npos) << entry;

  // The installed client starts, loads its resources and, as a second copy, ends with 0.
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.Acquire(kClientLockName));
  test::ServerProcess client(dir.Path(), {}, target + "/Client/gward",
                             {"GRIDWARDEN_CLIENT_INI=" + dir.File("client.ini")});
  EXPECT_EQ(client.WaitForExit(std::chrono::seconds(60)), 0) << client.Output();
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
}

// This computer's name as the LAN library gives it: the host's short name.
std::string ShortHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  ::gethostname(name, sizeof name - 1);
  const std::string host = name;
  return host.substr(0, host.find('.'));
}

// Whether every address `name` resolves to is 127.0.0.1 (the catcher's address).
bool NameLeadsToLoopbackOnly(const std::string& name) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return false;
  bool loopback = found != nullptr;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    loopback = loopback && entry->ai_family == AF_INET &&
               reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  }
  ::freeaddrinfo(found);
  return loopback;
}

// A listening socket on a loopback port the system chooses that takes one connection and keeps
// what it sends up to its first "||".
class FirstMessageCatcher {
 public:
  FirstMessageCatcher() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(m_listen, 1) == 0 && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      m_port = ntohs(address.sin_port);
    }
  }
  ~FirstMessageCatcher() {
    if (m_client >= 0) ::close(m_client);
    if (m_listen >= 0) ::close(m_listen);
  }
  FirstMessageCatcher(const FirstMessageCatcher&) = delete;
  FirstMessageCatcher& operator=(const FirstMessageCatcher&) = delete;

  int Port() const { return m_port; }

  // The first message without its "||"; "" when none came within `limit`.
  std::string Wait(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string text;
    for (;;) {
      const auto at = text.find("||");
      if (at != std::string::npos) return text.substr(0, at);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd wait{m_client >= 0 ? m_client : m_listen, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      if (m_client < 0) {
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char buffer[512];
      const ssize_t n = ::read(m_client, buffer, sizeof buffer);
      if (n <= 0) return {};
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int m_port = 0;
  int m_listen = -1;
  int m_client = -1;
};

// The installed client, started without a client.ini and without LD_LIBRARY_PATH, loads the LAN
// library from the installation's Server/ folder: its hello names this computer, which its
// first client.ini lists as a system, and without SYSTEM= it calls this computer.
TEST(InstalledClient, BesideTheServerItKnowsThisComputersName) {
  test::TempDir media;
  test::TempDir dir;
  media.Write("INSTALL.PRO", "; the client and the server\n" +
                                 CopyToMedia(media.Path(), GW_MEDIA_CLIENT_FILES, "Client") +
                                 CopyToMedia(media.Path(), GW_MEDIA_FILES, "Server"));

  const std::string target = dir.File("gridwarden");
  std::string said;
  ASSERT_EQ(InstallFromMedia(media.Path(), target, "client,server", said), 0) << said;
  ASSERT_TRUE(fs::exists(target + "/Server/libgwlan.so"));
  // A first start without any client.ini: not the installer's copy beside the program either.
  fs::remove(target + "/Client/client.ini");
  const std::string ini = dir.File("config/client.ini");

  const std::string computer = ShortHostName();
  ASSERT_FALSE(computer.empty());
  {
    FirstMessageCatcher server;
    ASSERT_GT(server.Port(), 0);
    test::ServerProcess client(dir.Path(), {"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(server.Port())},
                               target + "/Client/gward", {"GRIDWARDEN_CLIENT_INI=" + ini, "LD_LIBRARY_PATH="});
    ASSERT_GT(client.Pid(), 0);
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), "100,10,1,1,127.0.0.1," + computer);
    // The library the client holds is the installation's, not the build's.
    const std::string maps = ReadFile("/proc/" + std::to_string(client.Pid()) + "/maps");
    EXPECT_NE(maps.find(target + "/Server/libgwlan.so"), std::string::npos);
    // The main window put this computer into the system list of the new client.ini.
    EXPECT_NE(ReadFile(ini).find("\nServer0=" + computer + "\n"), std::string::npos) << ReadFile(ini);
  }
  // Without SYSTEM= the first start calls this computer, by its name. Only where that name leads
  // to the loopback address alone: the test reaches no further.
  if (NameLeadsToLoopbackOnly(computer)) {
    FirstMessageCatcher server;
    ASSERT_GT(server.Port(), 0);
    test::ServerProcess client(dir.Path(), {"/PORT=" + std::to_string(server.Port())}, target + "/Client/gward",
                               {"GRIDWARDEN_CLIENT_INI=" + dir.File("config/second.ini"), "LD_LIBRARY_PATH="});
    ASSERT_GT(client.Pid(), 0);
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), "100,10,1,1," + computer + "," + computer);
  }
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
}

// The client alone from the media as the build lays them out: without the server's folder it
// finds no LAN library in the installation, and loads none from the build either (its run path
// names only the installation); it still starts and calls its server.
TEST(InstalledClient, AClientOnlyInstallationLoadsNothingFromTheBuild) {
  test::TempDir dir;
  const std::string target = dir.File("gridwarden");
  std::string said;
  ASSERT_EQ(InstallFromMedia(GW_INSTALLATION_MEDIA, target, "client", said), 0) << said;
  ASSERT_FALSE(fs::exists(target + "/Server"));
  FirstMessageCatcher server;
  ASSERT_GT(server.Port(), 0);
  test::ServerProcess client(dir.Path(), {"/SYSTEM=127.0.0.1", "/PORT=" + std::to_string(server.Port())},
                             target + "/Client/gward",
                             {"GRIDWARDEN_CLIENT_INI=" + dir.File("config/client.ini"), "LD_LIBRARY_PATH="});
  ASSERT_GT(client.Pid(), 0);
  // Its hello names this computer as the LAN library tells it: asked for by then.
  EXPECT_EQ(server.Wait(std::chrono::seconds(60)).rfind("100,10,1,1,127.0.0.1,", 0), 0u) << client.Output();
  const std::string maps = ReadFile("/proc/" + std::to_string(client.Pid()) + "/maps");
  EXPECT_EQ(maps.find(GW_BUILD_DIR), std::string::npos) << maps;
  EXPECT_EQ(maps.find("libgwlan.so"), std::string::npos) << maps;
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
}

}  // namespace
}  // namespace gw::install
