// A batch installation from media laid out of the build, into a temporary folder, whose server
// then runs: its Server.ini gets the simulated UPS's port and a free listening port, and
// "Server/gwserver --headless" started in the installation answers a monitoring client's hello;
// its shutdown program finds its library in the installation. It is a user's installation: the
// server keeps its shutdown state file in the folder the installer recorded for that user, and
// says nothing about a state file it cannot write.
// The test starts and ends only its own children (the simulated UPS and the server).
#include "BatchRun.h"
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"
#include "install/BatchInstall.h"
#include "install/SettingsFiles.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

TEST(InstalledServer, ABatchInstallationsServerAnswersHello) {
  test::TempDir media;
  test::TempDir dir;
  // The media: the server's programs and libraries as built, the shipped q1line driver.
  LayOutServerMedia(media.Path());

  const std::string target = dir.File("Grid Warden");
  std::string said;
  ASSERT_EQ(InstallFromMedia(media.Path(), target, "server,drivers", said), 0) << said;
  ASSERT_EQ(ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), target);
  struct stat program{};
  ASSERT_EQ(::stat((target + "/Server/gwserver").c_str(), &program), 0);
  EXPECT_NE(program.st_mode & S_IXUSR, 0u);
  // The shutdown program finds the process-information library it links beside itself, not in
  // the build (the dynamic loader lists what it would load and runs nothing).
  test::ServerProcess loader(dir.Path(), {}, target + "/Server/gwsd", {"LD_TRACE_LOADED_OBJECTS=1", "LD_LIBRARY_PATH="});
  EXPECT_EQ(loader.WaitForExit(), 0);
  EXPECT_NE(loader.Output().find("libgwprinfo.so => " + target + "/Server/libgwprinfo.so "), std::string::npos)
      << loader.Output();

  // Server.ini as the installer wrote it, named after this computer by the media's LAN library.
  ASSERT_TRUE(fs::exists(target + "/Server/Server.ini")) << "no Server.ini: " << said;
  test::SimulatedUpsProcess ups("q1");
  ASSERT_FALSE(ups.Port().empty());
  const int port = test::FreeTcpPort();
  ASSERT_GT(port, 0);
  // Network-alert copies go below the test's folder.
  ASSERT_NO_FATAL_FAILURE(AdaptInstalledServerIni(target, ups.Port(), port, dir.File("net")));

  // The server finds its state folder as an installed one does: from the profile, not from the
  // test's environment.
  const std::string stateFolder = ProfileReadString("Gridwarden", "StateDirectory").value_or("");
  ASSERT_FALSE(stateFolder.empty()) << said;
  ASSERT_EQ(stateFolder.rfind(test::PrivateRoot() + "/", 0), 0u) << stateFolder;
  test::ServerProcess server(target + "/Server", {"--headless"}, target + "/Server/gwserver",
                             {"GRIDWARDEN_STATE_DIR="});
  ASSERT_GT(server.Pid(), 0);
  const std::string running = server.WaitForLine("Gridwarden Server running (");
  ASSERT_NE(running.find("clients on TCP port " + std::to_string(port)), std::string::npos) << server.Output();
  EXPECT_EQ(server.Output().find("shutdown state file"), std::string::npos) << server.Output();
  EXPECT_EQ(test::ReadWholeFile(stateFolder + "/DirtyShutdown"), "0\n");
  test::MonitorClient client(port);
  const std::string answer = client.Hello();
  EXPECT_EQ(answer.rfind("101,10,1,", 0), 0u) << answer << "\n" << server.Output();
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
}

}  // namespace
}  // namespace gw::install
