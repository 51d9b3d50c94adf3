// Reader of the [UserControls] section: the UPS operations clients may run, up to five
// commands each with one data parameter ("Command1".."Command5", "DataType1".. and so on),
// into the user-control table of DriverTables, the shutdown control with the parameter
// that receives the shutdown delay, the control that cancels that shutdown
// ("ShutdownCancel=1"), and the controls that switch the UPS's output off ("OutputOff=1").
//
// First sets UserControlCount and WaitingUserControls to 0, ShutdownControl,
// ShutdownDelayData and ShutdownCancelControl to -1, and marks no control OutputOff. "Name" starts a control; the 21st ends the section. A
// "ShutdownDelayData" value outside 1..5 leaves ShutdownDelayData at -1, so it always names a
// parameter slot or none. Returns 1 when the section was found, else 0.
// Call under the server lock (or before any other thread runs).
#pragma once

#include <string>
#include <vector>

int ReadUserControls(const std::string& path);
int ReadUserControls(const std::vector<std::string>& lines);
