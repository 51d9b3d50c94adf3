// A batch installation from media laid out of the build, into a temporary folder, whose server
// then runs: its Server.ini gets the simulated UPS's port and a free listening port, and
// "Server/gwserver --headless" started in the installation answers a monitoring client's hello.
// The test starts and ends only its own children (the simulated UPS and the server).
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"
#include "install/BatchInstall.h"
#include "install/SettingsFiles.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A TCP port nobody listens on at the moment: the one the system gives a socket bound to 0.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// Says hello as a monitoring client and returns the server's first whole message ("" on failure).
std::string Hello(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string received;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string hello = "100,10,1,1,INSTALLED||";
    if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size())) {
      char buffer[4096];
      while (received.find("||") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  const auto end = received.find("||");
  return end == std::string::npos ? std::string() : received.substr(0, end);
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(InstalledServer, ABatchInstallationsServerAnswersHello) {
  test::TempDir media;
  test::TempDir dir;
  // The media: the server's programs and libraries as built, the shipped q1line driver.
  std::istringstream builtFiles(GW_MEDIA_FILES);
  std::string profile = "; the server and its driver\n";
  for (std::string path; std::getline(builtFiles, path, '|');) {
    const std::string name = fs::path(path).filename().string();
    fs::create_directories(media.File("Server"));
    fs::copy_file(path, media.File("Server/" + name));
    profile += name + " /%Server\n";
  }
  fs::create_directories(media.File("Drivers"));
  for (const char* driver : {"q1line.drv", "driver.lng"}) {
    fs::copy_file(std::string(GW_SHIPPED_DRIVERS) + "/" + driver, media.File(std::string("Drivers/") + driver));
    profile += std::string(driver) + " /%Drivers\n";
  }
  media.Write("INSTALL.PRO", profile);

  const std::string target = dir.File("Grid Warden");
  std::FILE* messages = std::tmpfile();
  BatchEnvironment environment;
  environment.mediaFolder = media.Path();
  environment.procRoot = dir.File("no-proc");  // nothing of this installation runs yet
  environment.messages = messages;
  environment.finishing.locations = CurrentSystemLocations(false);
  std::string error;
  const auto options = ParseBatchArguments({"--batch", "--target", target, "--components", "server,drivers"}, error);
  ASSERT_TRUE(options) << error;
  const int installed = RunBatchInstall(*options, environment);
  std::fflush(messages);
  std::rewind(messages);
  std::string said;
  for (int c; (c = std::fgetc(messages)) != EOF;) said += static_cast<char>(c);
  std::fclose(messages);
  ASSERT_EQ(installed, 0) << said;
  ASSERT_EQ(ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), target);
  struct stat program{};
  ASSERT_EQ(::stat((target + "/Server/gwserver").c_str(), &program), 0);
  EXPECT_NE(program.st_mode & S_IXUSR, 0u);

  // Server.ini as the installer wrote it, named after this computer by the media's LAN library.
  std::string settings = ReadFile(target + "/Server/Server.ini");
  ASSERT_FALSE(settings.empty()) << "no Server.ini: " << said;
  test::SimulatedUpsProcess ups("q1");
  ASSERT_FALSE(ups.Port().empty());
  const int port = FreePort();
  ASSERT_GT(port, 0);
  Replace(settings, "\nPort=COM2\n", "\nPort=" + ups.Port() + "\n");
  Replace(settings, "\nListeningPort=63333\n", "\nListeningPort=" + std::to_string(port) + "\n");
  // Network-alert copies go below the test's folder.
  Replace(settings, "[Logging]\n", "[Logging]\nNetworkRoot=" + dir.File("net") + "\n");
  std::ofstream(target + "/Server/Server.ini", std::ios::trunc) << settings;

  test::ServerProcess server(target + "/Server", {"--headless"}, target + "/Server/gwserver");
  ASSERT_GT(server.Pid(), 0);
  const std::string running = server.WaitForLine("Gridwarden Server running (");
  ASSERT_NE(running.find("clients on TCP port " + std::to_string(port)), std::string::npos) << server.Output();
  const std::string answer = Hello(port);
  EXPECT_EQ(answer.rfind("101,10,1,", 0), 0u) << answer << "\n" << server.Output();
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
}

}  // namespace
}  // namespace gw::install
