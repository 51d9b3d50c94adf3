// The lines of the Shutdown Clients list from the text of reply 121 (the names of the
// connected shutdown clients, separated by ","). Pure function of the text and the language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr int kShutdownClientsDialog = 176;
inline constexpr int kShutdownClientsList = 192;
inline constexpr int kShutdownClientsSlot = 14;
inline constexpr int kShutdownClientsRequest = 120;
inline constexpr int kShutdownClientsReply = 121;

// Every name that is not empty, in the list box's ascending order (letter case aside, names
// that compare equal in the order they came); the translated "(None)" alone when there are none.
std::vector<std::string> ShutdownClientLines(std::string_view body);

}  // namespace gw
