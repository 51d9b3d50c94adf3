// The views' check of an index handed to them: a bad index is a fault of the caller, written
// to the client's error output with the expression, the module and the line, and the operation
// then answers 0 and changes nothing. The client goes on running. Any thread.
#pragma once

namespace gw {

// `holds` unchanged; when false, one line "Internal error: <expression>, module <module>, line
// <line>" goes to standard error.
bool CheckIndex(bool holds, const char* expression, const char* module, int line);

}  // namespace gw

#define GW_CHECK_INDEX(expression, module) ::gw::CheckIndex((expression), #expression, (module), __LINE__)
