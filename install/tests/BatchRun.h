// A user's batch installation from media, as the tests of installed programs make it: the
// system folders are the test's private ones (the test main moves them), nothing of the
// installation runs yet, and what the installer says is kept for the test's messages.
#pragma once

#include "install/BatchInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gw::install {

// Lays out built files on the media folder `media`: each path of `files` ("|" between them, as
// GW_MEDIA_FILES lists them) copied into its component folder `component`. Returns the lines of
// INSTALL.PRO that install them.
inline std::string CopyToMedia(const std::string& media, const std::string& files, const std::string& component) {
  std::filesystem::create_directories(media + "/" + component);
  std::istringstream list(files);
  std::string profile;
  for (std::string path; std::getline(list, path, '|');) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::filesystem::copy_file(path, media + "/" + component + "/" + name);
    profile += name + " /%" + component + "\n";
  }
  return profile;
}

#if defined(GW_MEDIA_FILES) && defined(GW_SHIPPED_DRIVERS)
// Media in the folder `media` with the server's programs and libraries as built and the shipped
// q1line driver, and the INSTALL.PRO that installs them.
inline void LayOutServerMedia(const std::string& media) {
  std::string profile = "; the server and its driver\n" + CopyToMedia(media, GW_MEDIA_FILES, "Server");
  std::filesystem::create_directories(media + "/Drivers");
  for (const char* driver : {"q1line.drv", "driver.lng"}) {
    std::filesystem::copy_file(std::string(GW_SHIPPED_DRIVERS) + "/" + driver, media + "/Drivers/" + driver);
    profile += std::string(driver) + " /%Drivers\n";
  }
  std::ofstream(media + "/INSTALL.PRO") << profile;
}
#endif

// Replaces the first `from` in `text` (a settings file the test adapts) with `to`.
inline void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The installed first Server.ini, changed only where a test run needs it: the UPS on the
// device `device`, clients on the port `port`, network-alert copies below `networkRoot`.
inline void AdaptInstalledServerIni(const std::string& target, const std::string& device, int port,
                                    const std::string& networkRoot) {
  const std::string path = target + "/Server/Server.ini";
  std::ifstream in(path, std::ios::binary);
  std::string settings{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(settings.empty()) << "no " << path;
  ReplaceOnce(settings, "\nPort=COM2\n", "\nPort=" + device + "\n");
  ReplaceOnce(settings, "\nListeningPort=63333\n", "\nListeningPort=" + std::to_string(port) + "\n");
  ReplaceOnce(settings, "[Logging]\n", "[Logging]\nNetworkRoot=" + networkRoot + "\n");
  std::ofstream(path, std::ios::trunc) << settings;
}

// One batch run with the arguments `args` in `environment` (its messages taken over); the
// installer's exit status (-1 when the arguments are refused), what it said put into `said`.
inline int RunBatch(const std::vector<std::string>& args, BatchEnvironment environment, std::string& said) {
  std::string error;
  const auto options = ParseBatchArguments(args, error);
  if (!options) {
    ADD_FAILURE() << error;
    return -1;
  }
  std::FILE* messages = std::tmpfile();
  environment.messages = messages;
  const int status = RunBatchInstall(*options, environment);
  std::fflush(messages);
  std::rewind(messages);
  said.clear();
  for (int c; (c = std::fgetc(messages)) != EOF;) said += static_cast<char>(c);
  std::fclose(messages);
  return status;
}

// Installs `components` (as --components takes them) from the media folder `media` into
// `target`; returns the installer's exit status (-1 when the arguments are refused) and puts
// what it said into `said`. `computerName` stands in for the media's LAN library when given.
inline int InstallFromMedia(const std::string& media, const std::string& target, const std::string& components,
                            std::string& said,
                            std::function<std::optional<std::string>()> computerName = {}) {
  BatchEnvironment environment;
  environment.mediaFolder = media;
  environment.procRoot = (std::filesystem::path(target).parent_path() / "no-proc").string();
  environment.finishing.locations = CurrentSystemLocations(false);
  environment.finishing.computerName = std::move(computerName);
  environment.finishing.serviceSettle = std::chrono::milliseconds(0);
  return RunBatch({"--batch", "--target", target, "--components", components}, std::move(environment), said);
}

}  // namespace gw::install
