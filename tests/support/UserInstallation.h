// A plain user's own installation of the server for the tests that run it as that user (nobody,
// 65534): its home, its settings and its profile in a scratch folder, started through setpriv.
// Test thread only; run as root.
#pragma once

#include "ServerProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gw::test {

// A plain user's own installation of the server, in a home folder of the user's own, on the UPS
// terminal `port` (made the user's to open, as a serial port of the dialout group would be),
// with the driver file `driver` and its own profile (`profileMore` added to its first section), and
// a folder of programs put first on the server's PATH (AddProgram).
class UserInstallation {
 public:
  static constexpr uid_t kUser = 65534;

  UserInstallation(const std::string& port, const std::string& driverStem, const std::string& driverText,
                   const std::string& profileMore = {}) {
    const std::string root = m_home.File("gridwarden");
    std::filesystem::create_directories(root + "/Server");
    std::filesystem::create_directories(root + "/NETCHIME");
    m_home.Write("gridwarden/Drivers/" + driverStem + ".drv", driverText);
    m_home.Write("gridwarden/Server/Server.ini", "[Driver]\r\nDriverFile=" + driverStem +
                                                    "\r\n\r\n[Application]\r\nListeningPort=0\r\n\r\n"
                                                    "[Communications]\r\nPort=" + port +
                                                    "\r\nPollInterval=100\r\n\r\n");
    m_profile = m_home.Write("gridwarden/profile.ini", "[Gridwarden]\nInstallDirectory=" + root + "\n" + profileMore +
                                                           "[Gridwarden LAN]\nNetProgram=/bin/true\n"
                                                           "MessageCommand=/bin/true\n");
    std::filesystem::create_directories(m_home.File("runtime"));
    std::filesystem::create_directories(m_home.File("bin"));
    ::chmod(port.c_str(), 0666);
  }

  // A program of the user's PATH: a shell script with `body`.
  void AddProgram(const std::string& name, const std::string& body) {
    const std::string path = m_home.Write("bin/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }

  // Starts the server program `program` (one every user may run: ProgramForOtherUsers.h) on the
  // installation as the user, with `environment` added to its own, without a display or
  // (`windowed`) with its window; everything of the home becomes the user's first.
  std::unique_ptr<ServerProcess> Start(const std::string& program, const std::vector<std::string>& environment = {},
                                       bool windowed = false) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.Path())) {
      EXPECT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
    }
    EXPECT_EQ(::chown(m_home.Path().c_str(), kUser, kUser), 0);
    ::chmod(m_home.Path().c_str(), 0755);
    const char* path = std::getenv("PATH");
    std::vector<std::string> words{"--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
                                   "--clear-groups", program};
    if (!windowed) words.push_back("--headless");
    std::vector<std::string> variables{"GRIDWARDEN_PROFILE=" + m_profile, "HOME=" + m_home.Path(),
                                       "XDG_RUNTIME_DIR=" + m_home.File("runtime"),
                                       "PATH=" + m_home.File("bin") + ":" + (path ? path : "/usr/bin:/bin")};
    variables.insert(variables.end(), environment.begin(), environment.end());
    return std::make_unique<ServerProcess>(ServerFolder(), words, "/usr/bin/setpriv", variables);
  }

  std::string ServerFolder() const { return m_home.File("gridwarden/Server"); }
  std::string File(const std::string& relative) const { return m_home.File(relative); }
  std::string Read(const std::string& relative) const { return m_home.Read(relative); }

  static std::string UserName() {
    const passwd* account = ::getpwuid(kUser);
    return account != nullptr ? account->pw_name : "uid " + std::to_string(kUser);
  }

 private:
  TempDir m_home;
  std::string m_profile;
};

}  // namespace gw::test
