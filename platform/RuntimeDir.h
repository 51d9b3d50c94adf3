// The user's runtime directory for lock files: $XDG_RUNTIME_DIR/gridwarden (when that variable
// holds an absolute path), else /tmp/gridwarden-<uid>. Created 0700 on first use. Empty when it
// cannot be created, or when what is there is not a folder owned by this user (someone else
// may have planted it): callers then fail instead of using a place others control, and `why`
// (when given) receives what failed and where, e.g. "cannot make the folder
// /run/user/1000/gridwarden (mkdir: No such file or directory)". Any thread.
#pragma once

#include <string>

namespace gw {

std::string RuntimeDirectory(std::string* why = nullptr);

}  // namespace gw
