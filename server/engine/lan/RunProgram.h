// Runs a program with an argument vector (never a shell) and waits for it. Any thread.
#pragma once

#include <string>
#include <vector>

namespace gwlan {

// The program's exit status (128 + signal when killed), or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv);

// The same, with the program's standard output (up to 64 KiB) in `output`; its standard input
// is /dev/null.
int RunProgramForOutput(const std::vector<std::string>& argv, std::string& output);

}  // namespace gwlan
