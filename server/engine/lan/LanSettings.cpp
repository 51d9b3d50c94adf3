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

std::vector<std::string> SplitCommand(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : command) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace gwlan
