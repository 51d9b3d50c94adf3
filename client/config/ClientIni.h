// Where the client's settings file lives and how it comes to be. Each user has one:
// $GRIDWARDEN_CLIENT_INI, else $XDG_CONFIG_HOME/gridwarden/client.ini, else
// ~/.config/gridwarden/client.ini. At first start it is copied from the installed client.ini
// beside the program when there is one, else made from the defaults. Nothing is written into
// the program's folder or the current directory. Any thread.
#pragma once

#include <string>

namespace gw {

// The full name of the user's client.ini; empty when neither variable is set and the home
// directory is unknown.
std::string GetIniPath();

// The folder of the running program, from /proc/self/exe (so a program found on PATH or
// started through a link gets its real folder); empty when that cannot be read.
std::string ProgramFolder();

// The content of a client.ini made from the defaults.
std::string DefaultClientIniText();

// Makes sure GetIniPath() exists: copies `programFolder` + "/client.ini" when that file can
// be read, else writes DefaultClientIniText(); creates the folder (0700) on the way. An
// existing file is left as it is. False when there is no path or the file cannot be made.
bool PrepareClientIni(const std::string& programFolder);

}  // namespace gw
