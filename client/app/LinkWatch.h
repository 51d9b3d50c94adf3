// What the client makes of its server link, without a window: what a receive that brought no
// text means, and whether the link, and so the readings it brought, may be shown as current.
//
// A server that is killed, crashes or is stopped closes its connection (the kernel does it for a
// process that had no time to say goodbye), and a machine that drops off resets it at the next
// send: either ends the reader's data. Such a server is lost at once, as one that said goodbye is;
// nothing waits for the keep-alive. A server that only goes silent (its machine unplugged, say)
// is seen by the keep-alive: one whole keep-alive period after a "190" that nobody answered, the
// link is shown lost and its readings greyed, until text arrives again or the keep-alive gives
// the server up.
//
// Pure functions: any thread.
#pragma once

namespace gw {

// What one receive of the server link brought (CServerLink::Receive's count).
enum class ReceiveVerdict {
  Text,        // bytes to dispatch
  ServerGone,  // the end of the data (0) or a failed connection (-1): the server is lost now
};
ReceiveVerdict JudgeReceive(int received);

// Keep-alive ticks since the last text from which the server counts as silent: the first tick
// sends a "190", and a second one means a whole period passed without its answer.
inline constexpr int kSilentTicks = 2;

// Whether the status bar may show the link up and the pages show their readings as current:
// the link is marked up (connected, no failed send, its data not ended) and the server is not
// silent (`ticksSinceText`, the keep-alive's count; 0 without a keep-alive).
bool LinkShownUp(bool linkMarkedUp, int ticksSinceText);

}  // namespace gw
