// Taking a snapshot the way every walk of the library does: a failure prints its diagnostic
// line, a success prints the system's thread count.
#pragma once

#include <cstdio>
#include <string>

#include "ProcessSnapshot.h"

namespace gw {

// Returns 0, or the errno value of the failed listing.
int TakeSnapshotForWalk(ProcessSnapshot& snapshot, const std::string& procRoot, ProcessSnapshot::Detail detail,
                        std::FILE* diagnostics);

}  // namespace gw
