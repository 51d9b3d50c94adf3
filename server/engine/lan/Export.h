// Marks the library's entry points: everything else in libgwlan.so stays hidden.
#pragma once

#define GWLAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace gwlan {

// Only the local machine is served.
inline bool IsLocalMachine(const char* server) { return server == nullptr || server[0] == '\0'; }

}  // namespace gwlan
