// "--help" on the command line of any of the system's programs: the program prints its usage on
// standard output and ends with 0 before it opens a window or touches a file, so the question
// works in a terminal without a display and changes nothing.
#pragma once

namespace gw {

// Whether an argument after the program's path is "--help".
bool AsksForHelp(int argc, const char* const* argv);

}  // namespace gw
