// Where the server works: in the Server folder of its own installation, whichever folder it was
// started from, as its unit starts it (WorkingDirectory= and the installation's profile). An
// administrator who types the program's path from a home folder gets the same server as the
// service, and nothing lands in the folder he typed it in.
#pragma once

#include <functional>
#include <string>

// The folder the server works in: the program's own folder when it holds Server.ini or is an
// installation's "Server" folder (any letter case), else the current folder (a program of the
// build, run in a folder of settings). `holdsSettings` tells whether a folder holds Server.ini.
std::string ServerFolderFor(const std::string& programFolder, const std::string& currentFolder,
                            const std::function<bool(const std::string&)>& holdsSettings);

// The profile of the installation the Server folder `serverFolder` belongs to, as its unit and
// entries name it: "<installation>/profile.ini" when that file records the installation as
// its "InstallDirectory"; "" when there is none (a user's installation uses the user's own).
std::string InstallationProfileFor(const std::string& serverFolder);

// Changes into ServerFolderFor the running program and, when GRIDWARDEN_PROFILE is not set,
// uses the installation's profile (InstallationProfileFor). Call first, on the only thread.
void EnterServerFolder();
