// A bare server in a process of its own, for measuring what one reply costs this machine's
// kernel: it answers each request it receives with one canned reply, one receive and one send a
// request, doing nothing else. Its CPU time per reply is the floor under any server that serves
// a connection with a blocking receive and a send, whatever its own code does.
#pragma once

#include <sys/types.h>

#include <string>

namespace gw::bench {

// What the floor answers: `reply` to every request, but `otherReply` to one that begins with
// `otherPrefix` (when it is not empty).
struct EchoAnswers {
  std::string reply;
  std::string otherPrefix;
  std::string otherReply;
};

class EchoFloor {
 public:
  EchoFloor() = default;
  EchoFloor(const EchoFloor&) = delete;
  EchoFloor& operator=(const EchoFloor&) = delete;
  ~EchoFloor() { Stop(); }

  // Listens on a free loopback port and forks the process that answers every request as
  // `answers` says, one connection at a time. `lookAhead`: it polls for the next request instead
  // of sleeping in its receive. False when the port or the process could not be made.
  bool Start(const EchoAnswers& answers, bool lookAhead = false);
  // Ends the process this object started (by its own PID) and reaps it.
  void Stop();

  int Port() const { return m_port; }
  pid_t Pid() const { return m_pid; }

 private:
  int m_port = 0;
  pid_t m_pid = -1;
};

}  // namespace gw::bench
