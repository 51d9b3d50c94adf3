// Level 0 workstation information.
#include "Export.h"
#include "common/GwLan.h"
#include "LanSettings.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Gives an empty string when gethostname fails. Passing one byte less than the array keeps the
// last zero in place, so the name stays terminated even when it is cut short. Everything from the
// first dot on is dropped: "nas.home.lan" gives "nas".
std::string ShortHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  std::string host = name;
  return host.substr(0, host.find('.'));
}

std::string EffectiveUserName() {
  std::vector<char> scratch(16384);
  passwd entry{};
  passwd* found = nullptr;
  // Gives an empty string when the lookup fails or the effective user has no entry; the name is
  // copied out of the scratch buffer before that buffer goes away.
  if (::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found) return {};
  return found->pw_name;
}

// The folder this library was loaded from.
std::string LibraryDirectory() {
  Dl_info info{};
  // dladdr on the address of a function in this file gives the path of the object it was loaded
  // from.
  if (::dladdr(reinterpret_cast<void*>(&ShortHostName), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  // "/opt/x/libgw.so" gives "/opt/x", "/libgw.so" gives "/", and a bare file name gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

GWLAN_EXPORT uint32_t GwLanWkstaGetInfo(const char* server, uint32_t level, void* buffer,
                                        uint32_t size, uint32_t* needed) {
  if (!gwlan::IsLocalMachine(server)) return GWLAN_ERROR_INVALID_PARAMETER;
  if (level != 0) return GWLAN_ERROR_INVALID_LEVEL;
  if (buffer == nullptr) return GWLAN_ERROR_INVALID_PARAMETER;

  const std::string texts[4] = {LibraryDirectory(), ShortHostName(), EffectiveUserName(),
                                gwlan::LanGroup()};
  // The caller's buffer holds the structure first, then the four texts back to back, each with its
  // zero byte; the structure's pointers point into that same buffer. Texts of 8, 3, 4 and 9
  // characters need the structure's size plus 28.
  size_t total = sizeof(GwLanWorkstationInfo0);
  for (const auto& text : texts) total += text.size() + 1;
  if (total > size) {
    if (needed) *needed = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    return GWLAN_NERR_BUF_TOO_SMALL;
  }
  auto* bytes = static_cast<char*>(buffer);
  const char* places[4];
  size_t offset = sizeof(GwLanWorkstationInfo0);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(bytes + offset, texts[i].c_str(), texts[i].size() + 1);
    places[i] = bytes + offset;
    offset += texts[i].size() + 1;
  }
  const GwLanWorkstationInfo0 info{places[0], places[1], places[2], places[3]};
  std::memcpy(bytes, &info, sizeof info);  // the caller's buffer need not be aligned
  if (needed) *needed = static_cast<uint32_t>(total);
  return GWLAN_OK;
}
