// What a log viewer tells the user about its retrieval, without windows: a retrieval that
// failed (the analysis stopped, the server listed a bad name, a file did not come) says so
// over whatever rows came; a cancelled one, or one that found nothing, says nothing (the list
// stays empty). Log files come over TCP only, so on the shared-memory link a viewer says that
// instead of showing an empty list that looks as if nothing had been logged. Pure functions.
#pragma once

#include <cstdint>
#include <string>

namespace gw {

inline constexpr const char* kUnableToRetrieveText = "Unable to retrieve the log files";
inline constexpr const char* kLogsNeedTcpText = "Log files can be viewed only over a TCP/IP connection";

// The untranslated message for a retrieval that ended with `status` (m_nStatus); "" for none.
std::string RetrievalEndMessage(std::int32_t status);

}  // namespace gw
