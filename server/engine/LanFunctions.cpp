#include "LanFunctions.h"

#include "server/engine/lan/GwLan.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

std::mutex g_nameMutex;
std::string g_libraryName = GWLAN_LIBRARY_NAME;

// The workstation call's buffer: the record and its four texts.
constexpr std::uint32_t kWorkstationBufferSize = 1106;

// Loads the library and finds `entry`; null when either fails. The handle is kept loaded.
template <typename Function>
Function Bind(const char* entry) {
  void* library = ::dlopen(LanLibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<Function>(::dlsym(library, entry));
}

struct WorkstationInfo {
  std::string rootDirectory;
  std::string computerName;
  std::string userName;
  std::string lanGroup;
};

// A text the library placed in `buffer`: it must start there and end there.
bool CopyText(const char* text, const char* buffer, std::string& out) {
  if (text == nullptr || text < buffer || text >= buffer + kWorkstationBufferSize) return false;
  const size_t room = static_cast<size_t>(buffer + kWorkstationBufferSize - text);
  const size_t length = strnlen(text, room);
  if (length == room) return false;
  out.assign(text, length);
  return true;
}

std::optional<WorkstationInfo> QueryWorkstation() {
  const auto getInfo = Bind<GwLanWkstaGetInfoFn>(GWLAN_WKSTA_GET_INFO);
  if (getInfo == nullptr) return std::nullopt;
  alignas(GwLanWorkstationInfo0) char buffer[kWorkstationBufferSize] = {};
  std::uint32_t needed = 0;
  if (getInfo(nullptr, 0, buffer, sizeof buffer, &needed) != GWLAN_OK) return std::nullopt;
  GwLanWorkstationInfo0 record;
  std::memcpy(&record, buffer, sizeof record);
  WorkstationInfo info;
  if (!CopyText(record.rootDirectory, buffer, info.rootDirectory) ||
      !CopyText(record.computerName, buffer, info.computerName) ||
      !CopyText(record.userName, buffer, info.userName) ||
      !CopyText(record.lanGroup, buffer, info.lanGroup)) {
    return std::nullopt;
  }
  return info;
}

void Append(CLogWindow* log, const std::string& text) {
  if (log != nullptr) log->AppendLogText(text);
}

}  // namespace

const char* const kLanFunctionsDetected = "LAN Functions Detected (Samba User Shares, LAN Message Command)\n";

std::string LanLibraryName() {
  std::lock_guard lock(g_nameMutex);
  return g_libraryName;
}

void SetLanLibraryName(const std::string& name) {
  std::lock_guard lock(g_nameMutex);
  g_libraryName = name;
}

std::optional<std::string> GetLanComputerName() {
  auto info = QueryWorkstation();
  if (!info) return std::nullopt;
  return info->computerName;
}

std::optional<std::string> GetLanDomainName() {
  auto info = QueryWorkstation();
  if (!info) return std::nullopt;
  return info->lanGroup;
}

std::int32_t SendLanMessage(const char* server, const char* recipient, const char* text,
                            std::uint32_t length) {
  const auto send = Bind<GwLanMessageBufferSendFn>(GWLAN_MESSAGE_BUFFER_SEND);
  if (send == nullptr) return 0;
  return send(server, recipient, text, length) == GWLAN_OK ? 1 : 0;
}

std::int32_t ShareAlertDirectory(CLogWindow* log, const std::string& shareName,
                                 const std::string& path, const std::string& remark) {
  const auto add = Bind<GwLanShareAddFn>(GWLAN_SHARE_ADD);
  if (add == nullptr) return 0;
  GwLanShareInfo2 share;
  std::memset(&share, 0, sizeof share);
  std::strncpy(share.name, shareName.c_str(), sizeof share.name - 1);
  share.type = 0;
  share.remark = remark.c_str();
  share.permissions = 0;
  share.maxUses = 0xFFFF;
  share.currentUses = 0;
  share.path = path.c_str();
  const std::uint32_t result = add(nullptr, 2, &share, sizeof share);
  const std::string name = share.name;
  if (result == GWLAN_OK) {
    Append(log, "Directory " + path + " was shared as " + name);
  } else if (result == GWLAN_NERR_DUPLICATE_SHARE) {
    Append(log, "MSG 100: Unable to Share the Gridwarden NetChime Directory.  The " + name +
                    " Share Already Exists");
  } else {
    Append(log, "MSG 101: Unable to create the " + name +
                    " Share because Samba's user shares (net usershare) are not available.");
    Append(log,
           "If you would like to try and share the NetChime Directory again.  Press the Ctrl+S "
           "keys once Samba's user shares are available.\n");
  }
  return 1;
}

std::int32_t ReportLanRequester(CLogWindow* log, std::int32_t report) {
  const auto info = QueryWorkstation();
  if (!info) return 0;
  if (report == 1 && log != nullptr) {
    log->AppendLogText(kLanFunctionsDetected);
    log->AppendLogText("Network Directory = " + info->rootDirectory);
    log->AppendLogText("User Name         = " + info->userName);
    log->AppendLogText("Computer Name     = " + info->computerName);
    log->AppendLogText("Domain Name       = " + info->lanGroup);
    log->AppendLogText("\n");
  }
  return 1;
}
