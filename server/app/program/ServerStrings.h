// The server program's title, the ids of its string table and its exit codes.
#pragma once

#include <string>

inline constexpr const char* kServerTitle = "Gridwarden Server";
inline constexpr const char* kSingleInstanceName = "GwardServer";

// The string table lives in the program's resources (resources/gwserver/gwserver.gwr).
inline constexpr int STRING_VERSION = 900;
inline constexpr int STRING_SECOND_COPY = 1000;

// String 1000 for the service mode, which carries no resources; the window mode shows the
// string table's own entry.
inline constexpr const char* kSecondCopyText =
    "Another copy of the Gridwarden Server is already running on this machine.\n\n"
    "You can only run one copy of the Gridwarden Server at a time.";

// When the single-copy lock could not be taken for another reason than a second copy.
inline std::string SingleInstanceFailureText(const std::string& failure) {
  return "Gridwarden Server cannot start: its single-copy lock cannot be taken: " + failure + ".";
}

// Exit codes: 0 after an orderly end; 1 when the program could not start or the server could
// not run (a second copy, no usable Server.ini, no window system).
inline constexpr int EXIT_SERVER_FAILED = 1;
