// The client loop of the server benchmarks (protocol_load, peer_compare): a set of open loopback
// connections driven by a few epoll threads, each connection sending a protocol's requests in
// turn and waiting for each answer before it sends the next. What arrives besides the answers
// (notices) is skipped. The client acknowledges what it receives at once (TCP_QUICKACK), so a
// server that writes an answer in pieces is not held up by delayed acknowledgements. One thread uses a call; the figures are of that call's round alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace gw::bench {

using Clock = std::chrono::steady_clock;

// What a connection sends in turn, and how it finds each answer in what it has received.
struct LoadProtocol {
  std::string name;
  std::vector<std::string> requests;
  // Whether `received` holds the whole answer to requests[index]; removes what it has looked
  // at (the answer, and the notices before it), keeps an unfinished rest.
  std::function<bool(std::string& received, std::size_t index)> takeAnswer;
};

// Takes the messages of `received` (each ended by `terminator`) up to the first that begins with
// one of `answers`, which is taken too; true when there was one. An unfinished rest stays.
bool TakeThrough(std::string& received, std::string_view terminator, std::initializer_list<std::string_view> answers);

// Gridwarden: "300||" (answered "301,...") and "205||" ("204,..."), messages ended by "||".
LoadProtocol GridwardenLoad();

// Gridwarden, one request sent again and again: `request` (with its "||") answered by the
// message that begins with `answer`; other messages (notices) are skipped.
LoadProtocol GridwardenRepeated(std::string name, std::string request, std::string answer);

// The [Application] lines of Server.ini for a load of `clients` connections from the loopback
// address, each registered with a hello without login: such hellos may hold half of
// MaxConnections, the one address takes every connection, and the connections a round has just
// closed may still hold their places while the next round opens its own.
std::string LoadLimits(int clients);

// How long a worker waits without any answer before it takes the round for a hang: far beyond
// any stall worth a figure, which the round reports as its longest wait.
inline constexpr std::chrono::seconds kHangGuard{120};

struct RoundFigures {
  std::size_t requests = 0;
  double seconds = 0;  // wall time of the round
  double requestsPerSecond = 0;
  double medianMs = 0;
  double p99Ms = 0;
  double p999Ms = 0;
  // The longest wait for an answer, also one that never came (a stall shows as its length).
  double maxMs = 0;
  // A connection failed, or nothing came for kHangGuard: the round is a hang, its wait in maxMs.
  bool failed = false;
};

// A blocking loopback connection to `port` with TCP_NODELAY and a 5 s receive time-out, from
// the loopback address `from` when one is given ("127.0.3.10"); -1 on failure.
int ConnectLoopback(int port, const char* from = nullptr);
bool SendAll(int fd, std::string_view text);
// The first message that comes on `fd`, without its "||", waiting at most `limit`; "" when the
// peer closed first or nothing whole came in time.
std::string FirstMessageWithin(int fd, std::chrono::milliseconds limit);
void CloseAll(std::vector<int>& fds);

// Drives `fds` for `seconds`: every connection sends its first request at once and each next
// one as soon as the previous answer is whole.
RoundFigures RunLoad(const std::vector<int>& fds, int seconds, const LoadProtocol& protocol);

}  // namespace gw::bench
