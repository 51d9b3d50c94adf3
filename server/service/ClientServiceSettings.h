// Settings of the client service. The connection cap and the clients' group are read from the
// [Application] section of Server.ini; the rest are fixed by the protocol or kept as defaults
// (tests shorten the waits).
//
//   [Application]
//   MaxConnections=256          simultaneous TCP connections; one more is closed at once
//   SharedMemoryGroup=          group given access to the shared-memory blocks (empty: the
//                               server's own group)
//   MaxConnectionsPerAddress=32 and HelloTimeout=5: see CServerLimits (ServerSettings.h)
//
// A connection that has not completed its hello within the hello time-out is closed. When the
// cap, or its address's share of it, is reached, a connection that has not completed its hello
// is closed to make room, in the order of ClientPlaces.h; only when every such connection is
// kept is the new one closed instead. A client that said hello is never pushed out (but by the
// same shutdown client connecting again, ClientPlaces.h).
//
// Registered clients share the places by class and login (ClientPlaces.h); a hello beyond its
// share is refused, and its connection closed.
#pragma once

#include "platform/SharedMemory.h"

#include <chrono>
#include <string>

struct ClientServiceSettings {
  int maxConnections = 256;
  int maxConnectionsPerAddress = 32;
  std::chrono::milliseconds helloTimeout{5000};
  std::string sharedMemoryGroup;

  std::string requestBlockName = gw::SharedMemoryName("GridwardenServer");
  std::string replyBlockName = gw::SharedMemoryName("GridwardenClient");
  std::string authFilePath = "AuthFile.dat";

  std::chrono::milliseconds sendTimeout{2000};
  // At the stop, the most the last notices and the writes under way may take, for all clients
  // together (the send time-out, when shorter, bounds it too).
  std::chrono::milliseconds lastWritesTime{2000};
  std::chrono::milliseconds loginFailureDelay{1000};   // between failed logins of one address
  std::chrono::milliseconds loginFailureSpacing{100};  // between failed logins of any addresses
  // How long a login begun before its hello keeps its place without its proof while others wait
  // for one: a client in its exchange sends the proof as soon as it has the challenge.
  std::chrono::milliseconds loginProofGrace{1000};
  std::chrono::milliseconds sharedMemoryLockTimeout{2000};
  // The self-test: wait before connecting, wait before the second try, time it stays connected.
  std::chrono::milliseconds selfTestDelay{5000};
  std::chrono::milliseconds selfTestRetry{5000};
  std::chrono::milliseconds selfTestHold{10000};
};

// Reads MaxConnections, SharedMemoryGroup, MaxConnectionsPerAddress and HelloTimeout from
// [Application] of `path` into `settings`
// (a MaxConnections below 1 keeps the default). 1 when the section was found, else 0 and the
// defaults stay.
int ReadClientServiceSettings(const std::string& path, ClientServiceSettings& settings);
