// The temporary files that ReplaceFileAtomically (TextFile.h) writes beside a file are named
// ".<file>.tmp-<pid>-<n>-<attempt>". A writer killed between creating one and renaming it
// leaves it behind; nothing else ever removes it. A program that is the only writer of its files
// (it holds its single-copy lock) clears them at its start.
#pragma once

#include <string>

namespace gw {

// Removes the leftover temporaries of `path`: those whose writer process no longer runs, and
// those of this process (a restart may reuse the pid of a killed run; call this before the
// program's own first rewrite). Temporaries of another running process stay. Returns the count
// removed. Any thread.
[[nodiscard]] int RemoveLeftoverTemporaries(const std::string& path);

}  // namespace gw
