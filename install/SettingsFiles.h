// The first settings files of an installation, written when the user leaves a finished
// installation: the client's "Client/client.ini", the remote shutdown client's
// "Shutdown/shutdown.ini" and the server's "Server/Server.ini". Each names this computer (its
// LAN computer name, N below) as the server; without that name none is written.
//
// A file that already exists is kept as it is: the setup program may have written Server.ini
// before the user left the installer, and a second installation keeps every setting. Only the
// client's file follows the server of its installation: in an existing client.ini the section of
// this computer, when there is one, gets the port and the driver of the installation's Server.ini
// as it stands ("Connect Port", "Driver", "Version", "Date"); every other line stays as it was.
// Any thread.
#pragma once

#include "install/FileCopy.h"

#include <optional>
#include <string>

namespace gw::install {

// The driver the first Server.ini names: one the installation ships.
inline constexpr const char* kFirstDriver = "q1line";

// What the client's file records of the driver its system runs ([N] Driver, Version, Date);
// an empty field is left out. The client reads none of it.
struct DriverIdentity {
  std::string driver = kFirstDriver;
  std::string version;
  std::string date;
};

// The driver the installation's "Server/Server.ini" names (kFirstDriver while there is none),
// with the Version and Date of its file in "Drivers/" (empty when that cannot be read).
DriverIdentity InstalledDriverIdentity(const std::string& target);

// The port the installation's server listens on: "ListeningPort" of its "Server/Server.ini" as
// the server reads it, 63333 without the file or the key (as the server then listens there).
int InstalledListeningPort(const std::string& target);

// The files' whole texts for the computer name `n`: lines ended with a line feed, an empty
// line after every section. The client's file names no meter or reading of its system: the
// client takes those the server's driver proposes, which fit whatever driver the setup program
// chooses; it connects to `port`.
std::string ClientIniText(const std::string& n, const DriverIdentity& driver = {}, int port = 63333);
std::string ShutdownIniText(const std::string& n);
std::string ServerIniText(const std::string& n);

enum class SettingsFile { Client, Shutdown, Server };

// `text` (a client.ini) with the section `n` naming `port` and `driver`: its "Connect Port",
// "Driver", "Version" and "Date" lines replaced (an empty field's line dropped), missing ones
// added at the section's end; every other line, and each line's ending, as it was. Unchanged
// without a section `n`.
std::string ClientIniFollowingServer(const std::string& text, const std::string& n, const DriverIdentity& driver,
                                     int port);

// Where the file lies below the installation directory, e.g. "Client/client.ini".
std::string SettingsFilePath(const std::string& target, SettingsFile file);

// "The Gridwarden installation was unable to create the file client.ini in the <target>/Client
// directory"
std::string SettingsFileFailureText(const std::string& target, SettingsFile file);

enum class SettingsWrite {
  Written,
  NoComputerName,  // no LAN computer name (or none a section name can hold): nothing written
  Kept,            // the file was there already and stays as it was
  Updated,         // the client's file was there: its server's port and driver were brought up to date
  Failed,          // it could not be created; nothing was written
};
// `CreateClientIni`, `CreateShutdownIni` and `CreateServerIni` in one: writes `file` below
// `target` for the computer name `computerName` (the client's with InstalledDriverIdentity and
// InstalledListeningPort: the Server.ini there as it stands now).
// `failure` says why on Failed. An existing client.ini is brought up to date (Updated) or, when
// it already names them or has no section for this computer, Kept.
SettingsWrite CreateSettingsFile(const std::string& target, SettingsFile file,
                                 const std::optional<std::string>& computerName, CopyFailure& failure);

}  // namespace gw::install
