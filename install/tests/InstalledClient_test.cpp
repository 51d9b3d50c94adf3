// The client on the installation media: a batch installation of the client component from the
// media's own INSTALL.PRO, with the client program and its language file as built, installs
// both into Client/ and its menu entry; the installed program then starts (its templates are
// compiled in) and, finding the test holding the client's single-copy lock, ends at once.
#include "ServerProcess.h"
#include "TestSupport.h"
#include "client/app/StartChecks.h"
#include "install/BatchInstall.h"
#include "install/InstallProfile.h"
#include "platform/Profile.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
  std::FILE* messages = std::tmpfile();
  BatchEnvironment environment;
  environment.mediaFolder = media.Path();
  environment.procRoot = dir.File("no-proc");
  environment.messages = messages;
  environment.finishing.locations = CurrentSystemLocations(false);
  std::string parseError;
  const auto options = ParseBatchArguments({"--batch", "--target", target, "--components", "client"}, parseError);
  ASSERT_TRUE(options) << parseError;
  const int installed = RunBatchInstall(*options, environment);
  std::fflush(messages);
  std::rewind(messages);
  std::string said;
  for (int c; (c = std::fgetc(messages)) != EOF;) said += static_cast<char>(c);
  std::fclose(messages);
  ASSERT_EQ(installed, 0) << said;

  std::istringstream again(GW_MEDIA_CLIENT_FILES);
  for (std::string path; std::getline(again, path, '|');) {
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(ReadFile(target + "/Client/" + name), ReadFile(path)) << name;
  }
  struct stat program{};
  ASSERT_EQ(::stat((target + "/Client/gward").c_str(), &program), 0);
  EXPECT_NE(program.st_mode & S_IXUSR, 0u);
  EXPECT_FALSE(fs::exists(target + "/Server"));  // the server was not chosen
  const std::string entry = ReadFile(environment.finishing.locations.applications + "/gridwarden-gward.desktop");
  EXPECT_NE(entry.find("\nExec=" + target + "/Client/gward\n"), std::string::npos) << entry;

  // The installed client starts, loads its resources and, as a second copy, ends with 0.
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.Acquire(kClientLockName));
  test::ServerProcess client(dir.Path(), {}, target + "/Client/gward",
                             {"GRIDWARDEN_CLIENT_INI=" + dir.File("client.ini")});
  EXPECT_EQ(client.WaitForExit(std::chrono::seconds(60)), 0) << client.Output();
  ProfileDeleteKey("Gridwarden", "InstallDirectory");
}

}  // namespace
}  // namespace gw::install
