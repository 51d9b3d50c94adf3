/*
 * Reads each LAN library setting from the user profile under one application name, giving its
 * built-in default whenever the profile yields no value for the key.
 */
#include "LanSettings.h"

#include "platform/Profile.h"

namespace gwlan {
namespace {

constexpr const char* kApplication = "Gridwarden LAN";

std::string Setting(const char* key, const char* fallback) {
  return gw::ProfileReadString(kApplication, key).value_or(fallback);
}

}  // namespace

std::string LanGroup() { return Setting("Group", "WORKGROUP"); }
std::string ShareGroup() { return Setting("ShareGroup", "gridwarden"); }
std::string NetProgram() { return Setting("NetProgram", "net"); }
std::string MessageCommand() { return Setting("MessageCommand", "wall"); }

}  // namespace gwlan
