// Writes one event's entry of the [Events] section of the driver configuration from the
// events table, after a client changed its action mask or action record.
//
// The entry is the one the Events reader numbers as the event's index: the index-th "NameSet"
// line of the section, counted from 0. (Names cannot find it: the table holds the names
// translated into the server's language, and a client may have renamed the event.) Its NameSet
// line stays; the lines after it are replaced by, in this order: NameClear, Category, Type,
// ColorSet, ColorClear, CommandType and Command (when the event has a command), Formula (when
// not empty), ActionMask, BroadcastDelay, BroadcastInt, CommandDelay, CommandFileSet and
// CommandFileClear (when not empty), PageDelay, PageRecipient (when not empty), OSDelay,
// UPSDelay, RSCDelay, "UPSCommEvent=1" / "SelfTestEvent=1" /
// "ShutdownActiveEvent=1" / "BatteryLowEvent=1" for the flagged events, the power-failure event's keys of a
// self-test's transfer (TransferCauseCommand, SelfTestCause, LineCommand, LineMinimum,
// LowTransferCommand, HighTransferCommand, LineMaximum, FrequencyCommand, FrequencyMinimum,
// FrequencyMaximum, SelfTestLength, LongestTest, then the nominal lines' NominalVoltages,
// NominalFrequencies, LineTolerance, FrequencyTolerance, LowTransferRange, HighTransferRange, FrequencyRange, those it
// had), and one empty line. Read back at the next start, the entry gives the same event.
// When the section holds fewer entries, the event is added as a new entry at the end of the
// section, before the next section's header.
//
// Reads DriverTables: call under the server lock.
#pragma once

#include <string>

// 1 when the file was rewritten; 0 when it was left as it was (no file, no [Events] section, a
// section that ends the file without the entry, or the new file could not be written).
[[nodiscard]] int WriteEventSection(const std::string& configurationPath, int index);
