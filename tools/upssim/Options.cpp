#include "Options.h"

#include <charconv>

const char* const kUpsSimUsage =
    "usage: upssim [--protocol q1|smart] [--seed N] [--control SOCKET-PATH]\n"
    "Opens a pseudo-terminal that answers like a UPS on a serial line and prints its path on the\n"
    "first line of standard output. Commands, one per line, on standard input or the socket:\n"
    "  utility-fail, utility-return, battery-low [on|off], overload [on|off],\n"
    "  stop-answering, answer-garbage, resume, status, quit\n";

bool ParseUpsSimOptions(const std::vector<std::string>& args, UpsSimOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name != "--protocol" && name != "--seed" && name != "--control") {
      error = "unknown option '" + name + "'";
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (name == "--protocol") {
      if (value == "q1") {
        options.protocol = UpsProtocol::Q1;
      } else if (value == "smart") {
        options.protocol = UpsProtocol::Smart;
      } else {
        error = "--protocol must be q1 or smart, not '" + value + "'";
        return false;
      }
    } else if (name == "--seed") {
      std::uint32_t seed = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
        error = "--seed must be a whole number from 0 to 4294967295, not '" + value + "'";
        return false;
      }
      options.seed = seed;
    } else {
      if (value.empty()) {
        error = "--control needs a socket path";
        return false;
      }
      options.controlPath = value;
    }
  }
  return true;
}
