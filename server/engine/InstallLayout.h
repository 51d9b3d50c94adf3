// Where the installed system keeps its parts, relative to the installation directory that the
// user profile names (application "Gridwarden", key "InstallDirectory"):
//
//   <install>/Server/     the server's working directory: Server.ini, server.lng, AuthFile.dat,
//                         the driver configuration "<stem>/<stem>.DRC" with its "Data" and
//                         "Event" folders, the programs gwserver, gwsd and svconfig, and the
//                         libraries libgwserverwindow.so, libgwprinfo.so and libgwlan.so
//   <install>/Drivers/    the shipped driver files "*.drv" and driver.lng ("../Drivers" as the
//                         server sees it)
//   <install>/NETCHIME/   the network-alert directory, shared on the LAN as "GWARDNC"; the
//                         shutdown notice APPLOG.TXT is written here
//
// Pure functions of the profile and the file system; any thread.
#pragma once

#include <string>

// The profile's "InstallDirectory" of "Gridwarden", "" when absent.
std::string InstallDirectory();

// "<install>/NETCHIME"; "" when no installation directory is known (the folder would
// otherwise land in the file system's root).
std::string NetworkAlertDirectory(const std::string& installDirectory);

// "<install>/Server/<program>", the path of one of the system's programs ("gwsd", "svconfig").
// An existing file whose name differs only in letter case is found.
std::string InstalledProgramPath(const std::string& installDirectory, const std::string& program);
