// The texts of the list replies (each without its code):
//   321  the variable indexes of the summary page's meters 1 to 4 and texts 1 to 7, -1 for none,
//        read anew from the [Display] section of the driver configuration at every request
//   351  for each user control: Name, CommandCount, Schedule, then for each of its parameters
//        Data, DataType, DataDesc, Interval, Minimum, Maximum, EnumValues (the bounds written
//        "%.*g" at precision 15: 100, 0.5, 0.100000001490116; EnumValues keeps its ",")
//   121  the names of the connected shutdown clients, in the order of the client list
// They read the driver tables and the client list: call under the server lock.
#pragma once

#include <string>

class CClientService;

std::string BuildDisplaySettings(const std::string& driverConfiguration);
std::string BuildUserControlList();
// Empty over the shared-memory link (no client list).
std::string BuildShutdownClientList(const CClientService& service);
