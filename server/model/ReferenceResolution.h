#pragma once
// Rewrites the names a driver writer puts between square brackets in a formula into the
// table-index forms the formula evaluator reads: "[name]" of a variable becomes "[Vi]",
// "[*name]" becomes "[V*i]", "[set-name]" of an event becomes "[Ei]". "[X]" and names that
// match no record stay as written.
//
// Names are matched against the records filled at the moment of the call (variables first,
// then events); a record's name may hold "*" (any run of characters) and "?" (any one
// character). Reads DriverTables: call under the server lock or during start-up.

#include <string>

void ResolveReferences(std::string& formula);
