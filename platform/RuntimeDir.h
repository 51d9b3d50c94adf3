// The user's runtime directory for lock files: $XDG_RUNTIME_DIR/gridwarden, else
// /tmp/gridwarden-<uid>. Created 0700 on first use.
#pragma once

#include <string>

namespace gw {

std::string RuntimeDirectory();

}  // namespace gw
