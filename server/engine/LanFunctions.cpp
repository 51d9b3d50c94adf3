/*
 * Wraps the LAN library. SendLanMessage and ShareAlertDirectory look up their entries on every
 * call and return 0 when an entry is missing. Sending maps the library's result to 1 or 0, while
 * sharing returns 1 once its entry is found and tells its outcome only in the log window.
 */
#include "LanFunctions.h"

#include "common/GwLan.h"
#include "common/LanLibrary.h"

#include <cstring>
#include <dlfcn.h>

namespace {

// Finds `entry` in the LAN library (LoadLanEntry); null when the library or the entry is missing.
template <typename Function>
Function Bind(const char* entry) {
  return reinterpret_cast<Function>(LoadLanEntry(entry));
}

void Append(CLogWindow* log, const std::string& text) {
  if (log != nullptr) log->AppendLogText(text);
}

}  // namespace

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
  // Zeroed first and copied with strncpy to one less than the field, so the name stays terminated
  // and is cut to fit.
  std::memset(&share, 0, sizeof share);
  std::strncpy(share.name, shareName.c_str(), sizeof share.name - 1);
  share.type = 0;
  // remark and path point into the caller's strings, which stay valid for the duration of the
  // call.
  share.remark = remark.c_str();
  share.permissions = 0;
  share.maxUses = 0xFFFF;
  share.currentUses = 0;
  share.path = path.c_str();
  const std::uint32_t result = add(nullptr, 2, &share, sizeof share);
  // Read back from the record, so the log shows the name as it was cut to fit.
  const std::string name = share.name;
  if (result == GWLAN_OK) {
    Append(log, "Directory " + path + " was shared as " + name);
  } else if (result == GWLAN_NERR_DUPLICATE_SHARE) {
    Append(log, "MSG 100: Unable to Share the Gridwarden NetChime Directory.  The " + name +
                    " Share Already Exists");
  } else {
    Append(log, "MSG 101: Unable to create the " + name +
                    " Share because the IBM Lan Server or Requester has not been started.");
    Append(log,
           "If you would like to try and share the NetChime Directory again.  Press the Ctrl+S "
           "keys once the IBM Lan Server or Requester has been started.\n");
  }
  return 1;
}

std::int32_t ReportLanRequester(CLogWindow* log, std::int32_t report) {
  // Returns 0 when no workstation is found; the lines are written only for report 1 with a log
  // window, and otherwise the call only detects.
  const auto info = QueryLanWorkstation();
  if (!info) return 0;
  if (report == 1 && log != nullptr) {
    log->AppendLogText("IBM Lan Requester Detected\n");
    log->AppendLogText("Network Directory = " + info->rootDirectory);
    log->AppendLogText("User Name         = " + info->userName);
    log->AppendLogText("Computer Name     = " + info->computerName);
    log->AppendLogText("Domain Name       = " + info->lanGroup);
    log->AppendLogText("\n");
  }
  return 1;
}
