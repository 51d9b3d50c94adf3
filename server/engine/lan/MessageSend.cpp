// A LAN message: the configured command, with the text as its last argument.
#include "platform/Process.h"
#include "Export.h"
#include "common/GwLan.h"
#include "LanSettings.h"
#include "RunProgram.h"

#include <cstring>
#include <string>

GWLAN_EXPORT uint32_t GwLanMessageBufferSend(const char* server, const char* /*recipient*/,
                                             const char* buffer, uint32_t length) {
  // The recipient (the LAN group) is implicit: the command reaches this machine's users.
  if (!gwlan::IsLocalMachine(server) || buffer == nullptr) return GWLAN_ERROR_INVALID_PARAMETER;
  const std::string text(buffer, strnlen(buffer, length));
  std::vector<std::string> argv = gw::SplitCommandWords(gwlan::MessageCommand());
  if (argv.empty()) return GWLAN_NERR_SERVER_NOT_STARTED;
  argv.push_back(text);
  const int status = gwlan::RunProgram(argv);
  if (status < 0) return GWLAN_NERR_SERVER_NOT_STARTED;
  return status == 0 ? GWLAN_OK : GWLAN_NERR_MESSAGE_NOT_SENT;
}
