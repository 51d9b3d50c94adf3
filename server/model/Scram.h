// The SCRAM building blocks moved to common/ (the client logs in with them too); the server's
// includes of this name reach them here.
#pragma once

#include "common/Scram.h"
