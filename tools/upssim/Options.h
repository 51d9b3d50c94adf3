// The command line of the upssim program.
#pragma once

#include "UpsSimulator.h"
#include "UpsVariant.h"

#include <cstdint>
#include <string>
#include <vector>

struct UpsSimOptions {
  UpsProtocol protocol = UpsProtocol::Q1;
  std::uint32_t seed = 1;
  std::string controlPath;  // empty: no control socket
  UpsVariant variant;
  bool help = false;
};

extern const char* const kUpsSimUsage;

// Parses the arguments after the program name ("--name value" or "--name=value"). Returns
// false, with `error` saying why, on an unknown option, a missing or bad value.
bool ParseUpsSimOptions(const std::vector<std::string>& args, UpsSimOptions& options, std::string& error);
