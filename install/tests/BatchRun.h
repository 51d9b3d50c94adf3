// A user's batch installation from media, as the tests of installed programs make it: the
// system folders are the test's private ones (the test main moves them), nothing of the
// installation runs yet, and what the installer says is kept for the test's messages.
#pragma once

#include "install/BatchInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace gw::install {

// Installs `components` (as --components takes them) from the media folder `media` into
// `target`; returns the installer's exit status (-1 when the arguments are refused) and puts
// what it said into `said`. `computerName` stands in for the media's LAN library when given.
inline int InstallFromMedia(const std::string& media, const std::string& target, const std::string& components,
                            std::string& said,
                            std::function<std::optional<std::string>()> computerName = {}) {
  std::string error;
  const auto options = ParseBatchArguments({"--batch", "--target", target, "--components", components}, error);
  if (!options) {
    ADD_FAILURE() << error;
    return -1;
  }
  std::FILE* messages = std::tmpfile();
  BatchEnvironment environment;
  environment.mediaFolder = media;
  environment.procRoot = (std::filesystem::path(target).parent_path() / "no-proc").string();
  environment.messages = messages;
  environment.finishing.locations = CurrentSystemLocations(false);
  environment.finishing.computerName = std::move(computerName);
  const int status = RunBatchInstall(*options, environment);
  std::fflush(messages);
  std::rewind(messages);
  said.clear();
  for (int c; (c = std::fgetc(messages)) != EOF;) said += static_cast<char>(c);
  std::fclose(messages);
  return status;
}

}  // namespace gw::install
