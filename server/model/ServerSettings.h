// Readers of the server's settings file (Server.ini) and of the [Display] section of the
// driver configuration.
//
// Every reader first sets each output that has a default to its default, then reads its
// section by the rules of IniSectionReader.h: the section starts after the first line that
// contains its bracketed name with exactly that case, keys compare upper-cased as whole words,
// values are taken unchanged after the first "=", numbers are read leniently, and a key met
// twice keeps its later value. A reader returns 1 when it found its section and 0 when the
// file cannot be read or lacks the section; the outputs then keep their defaults.
//
// File names are resolved without regard to letter case ("Server.ini" finds "server.ini"),
// relative names from the current directory. The readers keep no state; any thread may call
// them, though the server calls them on its start thread or under its server lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The settings file's name in the server's working directory.
inline constexpr const char* SERVER_SETTINGS_FILE = "Server.ini";

// [Driver] DriverFile. No default: the name stays as it was when the key is missing.
int ReadDriverSettings(const std::string& file, std::string& driverFile);

// [Application] ListeningPort (63333) and SystemID (0, kept in its low 16 bits). Sets the
// current language of TranslateText to "EN" first, then to the Language value when present.
int ReadApplicationSettings(const std::string& file, std::int32_t& listeningPort,
                            std::int16_t& systemId);

// [Communications] Port ("COM1"), BaudRate (2400), PollInterval (1000 ms), Delay (0).
int ReadCommunicationsSettings(const std::string& file, std::string& port, std::int32_t& baudRate,
                               std::int32_t& pollInterval, std::int32_t& delay);

// [Logging] NetworkServerName (no default: stays as it was), DataLogEnabled (1),
// DataInterval (120 s), DataArchivePeriod (0), EventArchivePeriod (2).
int ReadLoggingSettings(const std::string& file, std::string& networkServerName,
                        std::int32_t& dataLogEnabled, std::int32_t& dataInterval,
                        std::int32_t& dataArchivePeriod, std::int32_t& eventArchivePeriod);

// [Modem] Port (no default: stays as it was), Baud ("2400"), Parity ("N"), DataBits (8),
// StopBits (1), InitString ("ATE0Q0V0X4S7=10"), DialPrefix ("ATDT"). DataBits and StopBits keep
// the low 32 bits of the number as written.
int ReadModemSettings(const std::string& file, std::string& port, std::string& baud,
                      std::string& parity, std::int32_t& dataBits, std::int32_t& stopBits,
                      std::string& initString, std::string& dialPrefix);

// Limits that keep clients from starving each other or filling the disk, from [Application]:
//   MaxConnectionsPerAddress=32   TCP connections one client address may hold at once (the
//                                 loopback address included); below 1 keeps the default
//   HelloTimeout=5                seconds a new connection has to complete its hello (request
//                                 100) before it is closed; below 1 keeps the default
//   ServerLogSize=10240           KiB the server's own log file may reach before it is rotated
//                                 (the old one kept as "<name>.1"); 0 never rotates; below 0
//                                 keeps the default
struct CServerLimits {
  std::int32_t maxConnectionsPerAddress = 32;
  std::int32_t helloTimeoutSeconds = 5;
  std::int32_t serverLogSizeKiB = 10240;
};

// Reads CServerLimits. 1 when [Application] was found, else 0 and the defaults stay.
int ReadServerLimits(const std::string& file, CServerLimits& limits);

// [Display] of the driver configuration at `file`: METER1..METER4 and TEXT1..TEXT7 name
// variables; each becomes the position of the first variable of the driver tables whose Name
// equals the value exactly, -1 when none does (also the default). Reads the variable table:
// the caller holds the server lock.
int ReadDisplaySettings(const std::string& file, std::array<std::int32_t, 4>& meters,
                        std::array<std::int32_t, 7>& texts);
