// Where the client keeps the copies of fetched log files while it reads them: the folder "temp"
// of the user's cache folder ($XDG_CACHE_HOME/gridwarden/temp, platform/PrivateFolder.h), 0700,
// opened without following links. Never the program's folder or the current directory.
// Any thread.
#pragma once

#include "platform/PrivateFolder.h"

#include <string>

namespace gw {

inline constexpr const char* kLogCopyFolderName = "temp";

// Makes and opens the folder; false with what failed in `why`.
bool OpenLogCopyFolder(PrivateFolder& folder, std::string* why = nullptr);

}  // namespace gw
