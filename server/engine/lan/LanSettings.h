// The LAN library's settings, read from the user profile (application "Gridwarden LAN") at
// every call, so a change applies at once. Any thread.
#pragma once

#include <string>
#include <vector>

namespace gwlan {

std::string LanGroup();        // "Group", default "WORKGROUP"
std::string ShareGroup();      // "ShareGroup", default "gridwarden"
std::string NetProgram();      // "NetProgram", default "net"
std::string MessageCommand();  // "MessageCommand", default "wall"

}  // namespace gwlan
