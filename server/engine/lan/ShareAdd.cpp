// Sharing a directory through Samba's user shares.
#include "Export.h"
#include "common/GwLan.h"
#include "LanSettings.h"
#include "RunProgram.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (const unsigned char c : name) {
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '$' || c == '.')) return false;
  }
  return name.front() != '-';
}

bool HasNoControlCharacters(const std::string& text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

GWLAN_EXPORT uint32_t GwLanShareAdd(const char* server, uint32_t level, const void* buffer,
                                    uint32_t size) {
  if (!gwlan::IsLocalMachine(server)) return GWLAN_ERROR_INVALID_PARAMETER;
  if (level != 2) return GWLAN_ERROR_INVALID_LEVEL;
  if (buffer == nullptr || size < sizeof(GwLanShareInfo2)) return GWLAN_ERROR_INVALID_PARAMETER;
  GwLanShareInfo2 share;
  std::memcpy(&share, buffer, sizeof share);

  const std::string name(share.name, strnlen(share.name, sizeof share.name));
  const std::string path = share.path ? share.path : "";
  const std::string remark = share.remark ? share.remark : "";
  const std::string group = gwlan::ShareGroup();
  // Names go into an access list ("group:F") and onto a command line: plain names only.
  // The path must be absolute. A password would mean access without an account: refused.
  if (!IsPlainName(name) || share.type != 0 || share.password[0] != '\0') {
    return GWLAN_ERROR_INVALID_PARAMETER;
  }
  if (path.empty() || path.front() != '/' || !HasNoControlCharacters(path) ||
      !HasNoControlCharacters(remark) || !IsPlainName(group)) {
    return GWLAN_ERROR_INVALID_PARAMETER;
  }

  const std::string net = gwlan::NetProgram();
  std::string listing;
  if (gwlan::RunProgramForOutput({net, "usershare", "info", name}, listing) != 0) {
    return GWLAN_NERR_SERVER_NOT_STARTED;
  }
  // An existing share is listed as "[name]" followed by its settings; none prints nothing.
  if (listing.find('[') != std::string::npos) return GWLAN_NERR_DUPLICATE_SHARE;

  // Read and write for the group alone; no guest access.
  const int status = gwlan::RunProgram(
      {net, "usershare", "add", name, path, remark, group + ":F", "guest_ok=n"});
  return status == 0 ? GWLAN_OK : GWLAN_NERR_SERVER_NOT_STARTED;
}
