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

// What "gwserver --help" prints after its usage line.
inline constexpr const char* kServerHelpText =
    "Runs the Gridwarden UPS server in the Server folder of its installation, whichever folder it is\n"
    "started from. With a display it shows its window; without one, or with --headless, it runs as a\n"
    "service: its log goes to standard output and gwserver.log, SIGTERM or SIGINT stop it, and\n"
    "SIGHUP reopens gwserver.log (a hangup never ends the server).\n"
    "One server watches a UPS: a second copy of the installation, or a server of any installation\n"
    "whose UPS port another program holds, exits with status 1 and names the running one.\n";

// Exit codes: 0 after an orderly end; 1 when the program could not start or the server could
// not run (a second copy, no usable Server.ini, no window system).
inline constexpr int EXIT_SERVER_FAILED = 1;
