// Reader of the [Events] section: one record per event, started by "NameSet", into the event
// table of DriverTables. It links each event to the command whose response it is evaluated
// after (the command's EventList) and sets UpsCommEvent, SelfTestEvent, ShutdownActiveEvent and
// BatteryLowEvent (-1 first) from the flagged events ("UPSCommEvent=1", "SelfTestEvent=1",
// "ShutdownActiveEvent=1", "BatteryLowEvent=1"), the last flagged one winning. The event that carries the keys of a
// self-test's transfer (TransferCauseCommand, SelfTestCause, LineCommand, LineMinimum,
// LowTransferCommand, HighTransferCommand, LineMaximum, FrequencyCommand, FrequencyMinimum,
// FrequencyMaximum, SelfTestLength, LongestTest, and the nominal lines' NominalVoltages,
// NominalFrequencies, LineTolerance, FrequencyTolerance, LowTransferRange, HighTransferRange, FrequencyRange) fills
// SelfTestTransfer; a nominal-line key that is missing or cannot hold keeps its default. The four
// command tables must be read first.
//
// Returns 1 when the section was found, else 0. Call under the server lock (or before any
// other thread runs).
#pragma once

#include <string>
#include <vector>

int ReadEvents(const std::string& path);
int ReadEvents(const std::vector<std::string>& lines);
