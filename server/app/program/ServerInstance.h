// One server per installation: its single-copy lock is a file beside its settings, in the
// installation's Server folder (the server's working folder, where its Server.ini lies),
// whoever starts it and however: the system service, a menu entry or a shell. So the service
// and any other start of the same installation meet on one lock, and no second copy runs
// against the same Server.ini, UPS port and logs. The lock is an flock, freed by the kernel
// when its holder ends: a copy that crashed never keeps the next one from starting.
#pragma once

#include "platform/SingleInstance.h"

#include <string>

// "<working folder>/GwardServer.lock", the working folder as an absolute path.
std::string ServerInstanceLockPath();

// Takes the server's lock before anything else of the installation is touched.
// Acquired: this copy runs. HeldByAnother: another copy runs; `why` names it when it can be
// told ("The running copy is process 1234: ..."), else is empty. Unusable: `why` says what
// failed. A lock file this user may not open while another copy holds it counts as held by
// that copy.
[[nodiscard]] gw::SingleInstanceLock::Result AcquireServerInstance(gw::SingleInstanceLock& lock, std::string& why);

// What a second copy says: `refusal` (string 1000), then the running copy's name when known.
std::string SecondCopyMessage(const std::string& refusal, const std::string& runningCopy);
