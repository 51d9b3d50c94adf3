#include "client/app/LinkWatch.h"

namespace gw {

ReceiveVerdict JudgeReceive(int received) {
  // A failed receive is no passing fault: the reader has stopped watching the socket, so
  // nothing more would ever arrive on it.
  return received > 0 ? ReceiveVerdict::Text : ReceiveVerdict::ServerGone;
}

bool LinkShownUp(bool linkMarkedUp, int ticksSinceText) { return linkMarkedUp && ticksSinceText < kSilentTicks; }

}  // namespace gw
