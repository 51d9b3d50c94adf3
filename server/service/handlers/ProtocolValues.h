// The checks a value from a client passes before the
// server keeps it in its tables or writes it into the driver configuration.
//
// Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

#include "common/ProtocolFields.h"
#include "common/SharedRules.h"

// True when `text` holds a character no field of a changing request may hold: a control
// character (carriage return and line feed among them: they would split a line of the driver
// configuration) or "|" (two of them end a protocol message, and one at the end of a field
// runs into the terminator of the notice that repeats it).
bool HoldsForbiddenCharacter(std::string_view text);

// An action mask: "0" and "1" characters only (empty is allowed: no action).
bool IsActionMaskText(std::string_view text);


// `text` with every control character shown as "?", cut to `limit` characters (with "..."
// after a cut): for quoting client text in a log line.
std::string LogQuote(std::string_view text, std::size_t limit = 160);
