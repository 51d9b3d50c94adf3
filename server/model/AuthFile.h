// The user list "AuthFile.dat": one line per user, the user name and a SCRAM-SHA-256 verifier
//
//     <name>:SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>
//
// (salt and keys in base64). The line holds neither the password nor anything that logs in by
// itself: a login needs the password to build a proof against a fresh server nonce. The file is
// written 0600. The setup program keeps the list; the server reads it at every login.
// Pure functions apart from the file writer; any thread.
#pragma once

#include "common/Scram.h"

#include <string>
#include <string_view>
#include <vector>

namespace gw {

// A name fit for the list: 1 to 255 bytes, no control characters, no ":" (the line's separator)
// and no "|" (the protocol's terminator is "||").
bool ValidAuthUserName(std::string_view name);

// The list line for `name` and `password` with a fresh random salt, or "" when the name is not
// valid, the password is empty, the iteration count is outside the SCRAM bounds or no random
// salt could be drawn.
std::string MakeAuthLine(std::string_view name, std::string_view password,
                         int iterations = scram::kDefaultIterations);

// Splits a list line (a trailing CR is ignored). False for anything that is not a well-formed
// line with a valid name, an iteration count within the bounds, a salt and two 32-byte keys.
bool ParseAuthLine(std::string_view line, std::string& name, scram::Verifier& verifier);

// Atomically replaces `path` with `lines` (LF line ends), mode 0600 also when the file existed.
bool WriteAuthFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace gw
