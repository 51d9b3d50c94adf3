// The rules a name or value follows wherever it is entered or received: the server checks
// what a client sends with them, and the client and the setup program check what a user types
// before they send or write it. Pure functions: any thread.
//
// The checks of a user control's parameter values are in ControlParameters.h.
#pragma once

#include <string>
#include <string_view>

// Whether `name` names a file directly inside a folder: not empty, no "/", "\", ":", "..",
// no control character, no leading ".".
bool IsBareFileName(std::string_view name);

// Whether `name` is a plain host name: labels of letters, digits and "-" (not at either end of a
// label), up to 63 characters each, joined by ".", 253 characters at most. Nothing that could
// climb out of a folder or name a device ("..", "/", blanks, "\\") passes.
bool IsPlainHostName(std::string_view name);

// A command-file name as events may run it: empty (no file), or a plain file name of the
// command-file folder: letters, digits, ".", "_" and "-" only, not beginning with "." or "-",
// at most 255 characters. So no folder ("/", "\"), no "..", no hidden file and nothing a
// command interpreter would read as more than a name.
bool IsPlainCommandFileName(std::string_view text);

// A paging recipient's name becomes a section header of Server.ini, so a name that equals one
// of the server's own sections (Driver, Application, Communications, Logging, Modem,
// Recipients, Display; in any letter case) or holds "[", "]", "=", ",", "|", CR or LF is
// refused: adding or deleting it would remove or corrupt that section.
bool IsAcceptableRecipientName(const std::string& name);
