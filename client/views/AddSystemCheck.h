// What the Add System dialog checks before it adds an entry to the open system list: a name is
// given, it is not listed yet (as typed, letter case included), and a dotted name is either an
// IP address of four numbers 0..255 (stored in plain decimal, after a note that such a server
// cannot serve Network Alert Logging) or a host name of letters, digits and hyphens. Pure
// functions; any thread.
#pragma once

#include "client/config/ClientSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct AddSystemCheck {
  bool accepted = false;
  std::string message;  // English; empty when accepted (the note is separate)
  std::string system;   // what is added: trimmed, an address rewritten
  std::string description;
  bool addressNote = false;  // show the note about addresses before adding
};

// `system` and `description` as typed; `listed` the rows of the open list.
AddSystemCheck CheckNewSystem(std::string_view system, std::string_view description,
                              const std::vector<SystemListEntry>& listed);

// The text without blanks (spaces and tabs) at either end.
std::string TrimBlanks(std::string_view text);

// "010.001.000.020" -> "10.1.0.20"; empty when the text is not four dot-separated numbers of
// one or more digits, each 0..255.
std::string NormalisedIpAddress(std::string_view text);
// Labels of ASCII letters, digits and hyphens, 1..63 characters, neither beginning nor ending
// with a hyphen, separated by single dots; 253 characters at most; the last label not all
// digits.
bool IsHostName(std::string_view text);

inline constexpr const char* kAddressNote =
    "You may not be able use this server for Network Alert Logging using only its TCP/IP address!";

}  // namespace gw
