// Readers of the four command sections of the driver configuration: [InitCommands],
// [ControlCommands], [ConfigCommands] and [DataCommands], each into its table of DriverTables.
//
// Each reader resets its table's count (and pending count), then reads its section: "Command"
// starts a record (text with "[CR]"/"[LF]" expanded, Length -1, Pending 1, or 0 for control
// commands), "Response" (expanded), "Length" and "Mask" fill the latest record, and in
// [ControlCommands] "Formula" is stored with its names resolved and each "AlsoAccept" (expanded) is
// one more answer that accepts the command. Keys met before the first
// "Command" are skipped; the command that would exceed the table's capacity ends the section.
//
// Returns 1 when the section was found, 0 when the file cannot be read or has no such section
// (the table then stays empty). Call under the server lock (or before any other thread runs).
#pragma once

#include <string>
#include <vector>

int ReadInitCommands(const std::string& path);
int ReadControlCommands(const std::string& path);
int ReadConfigCommands(const std::string& path);
int ReadDataCommands(const std::string& path);

// The same readers over the lines of a file already read.
int ReadInitCommands(const std::vector<std::string>& lines);
int ReadControlCommands(const std::vector<std::string>& lines);
int ReadConfigCommands(const std::vector<std::string>& lines);
int ReadDataCommands(const std::vector<std::string>& lines);
