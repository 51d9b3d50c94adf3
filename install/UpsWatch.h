// Whether the service's server watches the UPS of an installation, as what counts shows it: the
// UPS port its Server.ini names is held (the exclusive flock every server takes on its port, as
// the kernel's lock table shows it) by a process of the service gwserver.service. A service that
// is "active" may still watch nothing: another server took the port while it restarted, or the
// port's device is not there. Any thread; no function throws.
#pragma once

#include <string>
#include <sys/types.h>

namespace gw::install {

// The device path of a port name as the server opens it: "COM1".."COM4" name /dev/ttyS0..3.
std::string UpsDevicePath(const std::string& portName);

// "" when a process of the service holds the UPS port of the installation in `target`, else why
// not: the port held by another process (named), its device missing, or not held at all.
// `procRoot` is where the process folders and the lock table ("locks") are read.
std::string ServiceUpsWatchGap(const std::string& target, const std::string& procRoot = "/proc");
// The same for the server program `server` that the installer started: "" when it holds the UPS
// port (or the service's server does, which then watches the UPS in its place).
std::string ProgramUpsWatchGap(const std::string& target, pid_t server, const std::string& procRoot = "/proc");

}  // namespace gw::install
