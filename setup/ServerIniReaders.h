// The setup program's readers of Server.ini: [Driver], [Application] and [Communications], with
// the defaults the dialog shows when a key or the whole file is missing. They read as the server
// reads (server/model/IniSectionReader.h): the section is the first line that begins with its
// bracketed name, keys compare upper-cased as whole words, values are taken unchanged after the
// first "=", numbers leniently, and a key met twice in the section keeps its later value, which
// is the one the server uses.
//
// Every output is set to its default before the file is opened, so the caller always gets the
// file's value or the default. Each reader returns 1 when its section was found, else 0 (no file,
// an unreadable or oversized one, no section). File names are resolved without regard to letter
// case, relative ones from the current directory (the server folder). Any thread.
#pragma once

#include <cstdint>
#include <string>

// [Driver] DriverFile (default empty).
int ReadServerIniDriver(const std::string& file, std::string& driverFile);

// [Application] Language ("EN"; into the current language of TranslateText), ListeningPort
// (63333), SystemID ("1", as text) and DateFormat ("MM/DD/YYYY").
int ReadServerIniApplication(const std::string& file, std::int32_t& listeningPort, std::string& systemId,
                             std::string& dateFormat);

// [Communications] Port ("COM1"), BaudRate (2400), PollInterval (1000 ms) and Delay (0).
int ReadServerIniCommunications(const std::string& file, std::string& port, std::int32_t& baud,
                                std::int32_t& pollInterval, std::int32_t& delay);

namespace gw::setup {

// The settings file's name in the server folder: an existing "server.ini" in any letter case,
// else "Server.ini" (the spelling a new file gets).
std::string ServerIniPath();

}  // namespace gw::setup
