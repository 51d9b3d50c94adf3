// upssim: a simulated UPS on a pseudo-terminal, for development and demonstrations without a
// real unit. Prints the terminal's path on the first line of standard output, then answers on
// it in the chosen protocol while the operator changes the state through commands on standard
// input or the control socket. Ends on "quit", SIGINT, SIGTERM or SIGHUP (not at the end of
// standard input, so it can run in the background). The variant options (UpsVariant.h) make it
// answer as some real units do, late and with pauses inside answers among them.
#include "ControlCommands.h"
#include "ControlSocket.h"
#include "LineSplitter.h"
#include "LineWindowOptions.h"
#include "Options.h"
#include "PtyPort.h"
#include "UpsSimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Blocks the ending signals and returns a descriptor on which they arrive instead.
int EndingSignalsFd() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// A missing standard descriptor would be handed to the next open() (the pseudo-terminal, say)
// and then read as commands or written with replies: fill each gap with /dev/null.
void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd) std::abort();
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// What the UPS sends, held back as a late or pausing unit would: each piece goes out at its time,
// in order.
class Outbox {
 public:
  Outbox(int lateMs, int pauseMs, int pauseBeforeEndMs)
      : m_late(lateMs), m_pause(pauseMs), m_pauseBeforeEnd(pauseBeforeEndMs) {}

  void Add(std::string bytes, Clock::time_point now) {
    if (bytes.empty()) return;
    Clock::time_point at = now + m_late;
    if (!m_pieces.empty()) at = std::max(at, m_pieces.back().at);
    if (m_pause.count() > 0 && bytes.size() >= 2) {
      const std::size_t half = bytes.size() / 2;
      m_pieces.push_back({at, bytes.substr(0, half)});
      at += m_pause;
      bytes.erase(0, half);
    }
    if (m_pauseBeforeEnd.count() > 0 && bytes.size() >= 2) {
      m_pieces.push_back({at, bytes.substr(0, bytes.size() - 1)});
      at += m_pauseBeforeEnd;
      bytes.erase(0, bytes.size() - 1);
    }
    m_pieces.push_back({at, std::move(bytes)});
  }
  // The pieces due at `now`, joined.
  std::string TakeDue(Clock::time_point now) {
    std::string due;
    while (!m_pieces.empty() && m_pieces.front().at <= now) {
      due += m_pieces.front().bytes;
      m_pieces.pop_front();
    }
    return due;
  }
  // When the next piece is due; `otherwise` when none waits.
  Clock::time_point NextDue(Clock::time_point otherwise) const {
    return m_pieces.empty() ? otherwise : std::min(otherwise, m_pieces.front().at);
  }

 private:
  struct Piece {
    Clock::time_point at;
    std::string bytes;
  };
  std::chrono::milliseconds m_late;
  std::chrono::milliseconds m_pause;
  std::chrono::milliseconds m_pauseBeforeEnd;
  std::deque<Piece> m_pieces;
};

}  // namespace

int main(int argc, char** argv) {
  EnsureStandardDescriptors();
  UpsSimOptions options;
  std::string error;
  if (!ParseUpsSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "upssim: %s\n%s%s", error.c_str(), kUpsSimUsage, kLineWindowUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUpsSimUsage, stdout);
    std::fputs(kLineWindowUsage, stdout);
    return 0;
  }

  std::signal(SIGPIPE, SIG_IGN);
  // Reading a terminal from the background fails instead of stopping the program.
  std::signal(SIGTTIN, SIG_IGN);
  const Descriptor signals(EndingSignalsFd());
  if (signals.Get() < 0) {
    std::perror("upssim: signalfd");
    return 1;
  }

  PtyPort port;
  if (!port.Open(error)) {
    std::fprintf(stderr, "upssim: %s\n", error.c_str());
    return 1;
  }
  ControlSocket control;
  if (!options.controlPath.empty() && !control.Listen(options.controlPath, error)) {
    std::fprintf(stderr, "upssim: %s\n", error.c_str());
    return 1;
  }

  std::printf("%s\n", port.SlavePath().c_str());
  std::fflush(stdout);

  UpsSimulator simulator(options.protocol, options.seed, options.variant);
  Outbox outbox(options.variant.lateMs, options.variant.pauseMs, options.variant.pauseBeforeEndMs);
  bool quit = false;
  const ControlSocket::Handler runCommand = [&simulator](std::string_view line, bool& quitRequested) {
    ControlReply reply = RunControlCommand(simulator, line);
    if (reply.quit) quitRequested = true;
    return reply.text;
  };

  bool watchStdin = true;
  LineSplitter stdinLines;
  Clock::time_point lastAdvance = Clock::now();
  Clock::time_point nextTick = lastAdvance + std::chrono::seconds(1);

  while (!quit) {
    std::vector<pollfd> fds;
    fds.push_back({port.MasterFd(), POLLIN, 0});
    fds.push_back({signals.Get(), POLLIN, 0});
    if (watchStdin) fds.push_back({STDIN_FILENO, POLLIN, 0});
    control.AppendPollFds(fds);

    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(outbox.NextDue(nextTick) - Clock::now()).count();
    if (poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0))) < 0 && errno != EINTR) {
      std::perror("upssim: poll");
      return 1;
    }

    // Time first, so every request sees the state of this moment.
    const Clock::time_point now = Clock::now();
    simulator.Advance(std::chrono::duration<double>(now - lastAdvance).count());
    lastAdvance = now;
    if (now >= nextTick) nextTick = now + std::chrono::seconds(1);

    if (fds[0].revents & POLLIN) simulator.Receive(port.Read());
    if (fds[1].revents & POLLIN) quit = true;
    if (watchStdin && (fds[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      char buffer[1024];
      const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
      if (count > 0) {
        for (const std::string& line : stdinLines.Feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
          const std::string reply = runCommand(line, quit);
          if (!reply.empty()) std::printf("%s\n", reply.c_str());
        }
        std::fflush(stdout);
      } else if (count == 0 || errno != EINTR) {
        watchStdin = false;  // end of input (or not readable): the control socket still works
      }
    }
    if (control.Serve(fds, runCommand)) quit = true;
    outbox.Add(simulator.TakeOutput(), now);
    port.Send(outbox.TakeDue(Clock::now()));
  }
  return 0;
}
