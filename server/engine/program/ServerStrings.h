// The server program's own texts: the program title and its string table.
#pragma once

inline constexpr const char* kServerTitle = "Gridwarden OS/2 Server";
inline constexpr const char* kSingleInstanceName = "GwardServer";

inline constexpr int STRING_VERSION = 900;
inline constexpr int STRING_SECOND_COPY = 1000;

inline constexpr const char* kVersionText = "Version 10.1 - Internal Revision Date Dec 30, 1998";
inline constexpr const char* kSecondCopyText =
    "Another copy of the Gridwarden Server is already running on this machine.\n\n"
    "You can only run one copy of the Gridwarden Server at a time.";

// Exit codes: 0 after an orderly end; 1 when the program could not start or the server could
// not run (a second copy, no usable Server.ini, no window system).
inline constexpr int EXIT_SERVER_FAILED = 1;
