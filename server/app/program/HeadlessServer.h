// The server without a display: a service. Everything the log window would show goes to
// standard output and the log file (CConsoleLog), message boxes become log lines, and the
// program runs until SIGTERM or SIGINT, then stops the server in an orderly way.
#pragma once

#include <string>

class CServer;

// The log file's name in the working directory.
inline constexpr const char* kHeadlessLogFile = "gwserver.log";

// The line that says the server runs: its driver, its UPS port and where clients reach it.
std::string RunningLine(CServer& server);

// Runs the server on the calling (main) thread and returns the program's exit code.
int RunHeadlessServer(const std::string& logFile = kHeadlessLogFile);
