// The lines of a text file as a list box shows them: read in pieces of at most 519 bytes
// (a longer line continues in the next piece), line ends (LF or CR LF) removed.
#pragma once

#include <string>
#include <vector>

namespace gw {

// False when the file cannot be opened for reading (lines untouched).
bool ReadListFileLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace gw
