// The server program's title, the ids of its string table and its exit codes.
#pragma once

inline constexpr const char* kServerTitle = "Gridwarden OS/2 Server";
inline constexpr const char* kSingleInstanceName = "GwardServer";

// The string table lives in the program's resources (resources/gwserver/gwserver.gwr).
inline constexpr int STRING_VERSION = 900;
inline constexpr int STRING_SECOND_COPY = 1000;

// Exit codes: 0 after an orderly end; 1 when the program could not start or the server could
// not run (a second copy, no usable Server.ini, no window system).
inline constexpr int EXIT_SERVER_FAILED = 1;
