/*
 * Drives open loopback connections in a closed loop for a fixed time and collects the latency of
 * each answer. RunLoad spreads the connections over worker threads, each with its own epoll set. A
 * worker sends each connection's current request, appends what arrives to that connection's
 * buffer, and lets the protocol's takeAnswer decide whether the answer is whole before the next
 * request goes out. Workers share only the protocol and the start and end times; each fills its
 * own WorkerResult, and these are merged after every thread has joined.
 */
#include "LoadClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <thread>
#include <utility>

namespace gw::bench {

// Example with "||": received "302,x||301,a||30" and answers {"301,"} skips "302,x", takes
// "301,a", erases through its "||" and returns true, leaving "30". With no match every whole
// message is erased and only the unfinished tail stays.
bool TakeThrough(std::string& received, std::string_view terminator, std::initializer_list<std::string_view> answers) {
  std::size_t begin = 0;
  for (std::size_t stop; (stop = received.find(terminator, begin)) != std::string::npos;) {
    const std::string_view message = std::string_view(received).substr(begin, stop - begin);
    const bool answer =
        std::any_of(answers.begin(), answers.end(), [&](std::string_view a) { return message.starts_with(a); });
    begin = stop + terminator.size();
    if (answer) {
      received.erase(0, begin);
      return true;
    }
  }
  received.erase(0, begin);
  return false;
}

LoadProtocol GridwardenLoad() {
  LoadProtocol protocol;
  protocol.name = "Gridwarden";
  // The two requests alternate on each connection, since `next` cycles through 0 and 1.
  protocol.requests = {"300||", "205||"};
  // A status notice is also "301,...": taken for the answer to 300 it only shifts that answer
  // to the next wait, where it is skipped as not "204".
  protocol.takeAnswer = [](std::string& received, std::size_t index) {
    return TakeThrough(received, "||", {index == 0 ? "301," : "204,"});
  };
  return protocol;
}

LoadProtocol GridwardenRepeated(std::string name, std::string request, std::string answer) {
  LoadProtocol protocol;
  protocol.name = std::move(name);
  protocol.requests = {std::move(request)};
  // The answer is moved into the lambda, so the protocol keeps its own string; the index is not
  // used, as there is only one request.
  protocol.takeAnswer = [answer = std::move(answer)](std::string& received, std::size_t) {
    return TakeThrough(received, "||", {answer});
  };
  return protocol;
}

std::string LoadLimits(int clients) {
  // Example: 100 clients give 464 for both limits, four places per client plus 64.
  const std::string cap = std::to_string(4 * clients + 64);
  return "MaxConnections=" + cap + "\nMaxConnectionsPerAddress=" + cap + "\n";
}

int ConnectLoopback(int port, const char* from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Binding to `from` before connect chooses the source address; a string inet_pton cannot parse,
  // or a failed bind or connect, closes the socket and gives -1.
  if (from) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // With SO_RCVTIMEO a blocking recv gives up after 5 s instead of waiting without end.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

bool SendAll(int fd, std::string_view text) {
  // send may take only part of the text, so the rest is sent again until none is left; false on an
  // error or a zero return, when part of the text may already be sent.
  while (!text.empty()) {
    const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string FirstMessageWithin(int fd, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::string received;
  char buffer[256];
  // The time left is worked out again before each poll, so all pieces share one `limit`; bytes
  // after the first "||" are read but dropped.
  while (received.find("||") == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    pollfd ready{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return {};
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received.substr(0, received.find("||"));
}

void CloseAll(std::vector<int>& fds) {
  for (const int fd : fds) ::close(fd);
  fds.clear();
}

namespace {

const int kOn = 1;

// One connection inside a worker: `next` indexes protocol.requests, sentAt is when that request
// went out, and `received` holds bytes takeAnswer has not yet taken.
struct LoadConnection {
  int fd = -1;
  std::size_t next = 0;  // the request in flight
  Clock::time_point sentAt;
  std::string received;
};

struct WorkerResult {
  std::vector<std::int64_t> latenciesNs;  // whole: a one-core worst runs to seconds
  std::int64_t unansweredNs = 0;          // the wait of a request whose answer never came
  bool failed = false;
};

bool SendNext(LoadConnection& connection, const LoadProtocol& protocol) {
  // The time is taken before the send, so each latency includes the send itself.
  connection.sentAt = Clock::now();
  return SendAll(connection.fd, protocol.requests[connection.next]);
}

void RunWorker(std::vector<LoadConnection>& connections, const LoadProtocol& protocol, Clock::time_point start,
               Clock::time_point end, WorkerResult& result) {
  // Each epoll event carries the index into `connections`, so the vector must not change size
  // while the worker runs. Every request goes out at `start`, so all workers begin together.
  const int epoll = ::epoll_create1(0);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, connections[i].fd, &event);
  }
  std::this_thread::sleep_until(start);
  for (LoadConnection& connection : connections)
    if (!SendNext(connection, protocol)) result.failed = true;
  // Counts connections not yet done; one is done with its first answer at or after `end`, so the
  // round runs past `end` until each such answer has come.
  std::size_t waiting = connections.size();
  std::vector<epoll_event> events(connections.size());
  char buffer[65536];
  while (waiting > 0 && !result.failed) {
    const int ready = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()),
                                   static_cast<int>(std::chrono::milliseconds(kHangGuard).count()));
    // A wait cut short by a signal is retried; an error, or kHangGuard with nothing ready, fails
    // the worker.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.failed = true;  // a hang: its wait still shows as the round's longest
      const auto stalled = Clock::now();
      for (const LoadConnection& connection : connections) {
        result.unansweredNs = std::max<std::int64_t>(
            result.unansweredNs,
            std::chrono::duration_cast<std::chrono::nanoseconds>(stalled - connection.sentAt).count());
      }
      break;
    }
    // One time for the whole batch: each answer taken in this wake-up gets the same `now`.
    const auto now = Clock::now();
    for (int e = 0; e < ready; ++e) {
      LoadConnection& connection = connections[events[static_cast<std::size_t>(e)].data.u64];
      const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      // A zero read means the server closed the connection; that fails the worker, and the break
      // leaves the event loop so the outer condition ends it.
      if (got <= 0) {
        result.failed = true;
        break;
      }
      connection.received.append(buffer, static_cast<std::size_t>(got));
      // Acknowledge at once: a server that writes an answer in several pieces without
      // TCP_NODELAY would otherwise wait for the delayed acknowledgement (40 ms) between them.
      // Linux clears the option after use, so it is set again after every receive.
      ::setsockopt(connection.fd, IPPROTO_TCP, TCP_QUICKACK, &kOn, sizeof kOn);
      // Takes every answer already whole in the buffer, sending the next request after each; once
      // `end` has passed, the connection leaves epoll and sends nothing more.
      while (connection.fd >= 0 && protocol.takeAnswer(connection.received, connection.next)) {
        result.latenciesNs.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - connection.sentAt).count());
        connection.next = (connection.next + 1) % protocol.requests.size();
        if (now >= end) {
          --waiting;  // this connection is done; its answer still counted
          ::epoll_ctl(epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
          break;
        }
        if (!SendNext(connection, protocol)) result.failed = true;
      }
    }
  }
  ::close(epoll);
}

}  // namespace

RoundFigures RunLoad(const std::vector<int>& fds, int seconds, const LoadProtocol& protocol) {
  RoundFigures figures;
  if (fds.empty() || protocol.requests.empty()) {
    figures.failed = true;
    return figures;
  }
  // Half the cores drive the load, so the client side is not the limit and leaves the server
  // the other half.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Example: 8 cores and 100 fds give 4 threads, with connections dealt in turn so thread 0 gets
  // fds 0, 4, 8 and so on; one core gives one thread.
  const std::size_t threads = std::min<std::size_t>(fds.size(), std::max(1u, cores / 2));
  std::vector<std::vector<LoadConnection>> shares(threads);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    LoadConnection connection;
    connection.fd = fds[i];
    shares[i % threads].push_back(std::move(connection));
  }
  std::vector<WorkerResult> results(threads);
  // The start lies 50 ms ahead, so threads made within that time all send at the same moment.
  const auto start = Clock::now() + std::chrono::milliseconds(50);
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t)
    workers.emplace_back(RunWorker, std::ref(shares[t]), std::cref(protocol), start, end, std::ref(results[t]));
  for (std::thread& worker : workers) worker.join();
  // Runs from `start` to the last join, so it includes the tail past `end`.
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<std::int64_t> all;
  std::int64_t unansweredNs = 0;
  for (WorkerResult& result : results) {
    figures.failed = figures.failed || result.failed;
    unansweredNs = std::max(unansweredNs, result.unansweredNs);
    all.insert(all.end(), result.latenciesNs.begin(), result.latenciesNs.end());
  }
  figures.requests = all.size();
  figures.requestsPerSecond = static_cast<double>(all.size()) / figures.seconds;
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    // Nearest rank on the sorted latencies, with the index capped at the last: with 10 samples the
    // median is element 5 and p99 element 9. Nanoseconds become milliseconds.
    auto at = [&](double fraction) {
      return static_cast<double>(
                 all[std::min(all.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(all.size())))]) /
             1e6;
    };
    figures.medianMs = at(0.5);
    figures.p99Ms = at(0.99);
    figures.p999Ms = at(0.999);
    figures.maxMs = static_cast<double>(all.back()) / 1e6;
  }
  // A hang's unanswered wait may exceed every answered one, so it can raise maxMs; with no answers
  // at all maxMs is that wait alone.
  figures.maxMs = std::max(figures.maxMs, static_cast<double>(unansweredNs) / 1e6);
  return figures;
}

}  // namespace gw::bench
