/*
 * Turns SIGTERM, SIGINT and SIGHUP into single bytes on the self-pipe g_pipe, so the handler only
 * writes. The constructor makes the pipe and installs the handler. Wait blocks on the read end and
 * calls back on SIGHUP, while Descriptor and Take let an event loop poll the pipe instead. AskStop
 * writes kStopAsked through the same handler. The destructor restores the signal actions and
 * closes both ends.
 */
#include "StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int signal) {
  // errno is saved and restored because write may change it under the code the signal interrupted.
  const int saved = errno;
  // Signal numbers and kStopAsked (255) all fit in the one byte sent.
  const unsigned char number = static_cast<unsigned char>(signal);
  // Non-blocking: a full pipe already holds a stop request.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

CStopSignals::CStopSignals() {
  // Without a pipe no handler is installed, and m_installed stays false.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets most system calls that the signal interrupted resume rather than fail with
  // EINTR.
  action.sa_flags = SA_RESTART;
  m_installed = ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0 &&
                ::sigaction(SIGHUP, &action, nullptr) == 0;
}

CStopSignals::~CStopSignals() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  // Whatever is left of the program's end is never cut short by a hangup either.
  ::signal(SIGHUP, SIG_IGN);
  // Setting both ends to -1 makes a later AskStop do nothing.
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int CStopSignals::Wait(const std::function<void()>& onHangup) {
  if (!m_installed) return -1;
  for (;;) {
    pollfd wait{g_pipe[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    unsigned char number = 0;
    const ssize_t n = ::read(g_pipe[0], &number, 1);
    if (n == 1 && number == SIGHUP) {
      if (onHangup) onHangup();
      continue;
    }
    if (n == 1) return number;
    // EAGAIN means the non-blocking pipe was empty when read, so the wait goes on.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return -1;
  }
}

void CStopSignals::AskStop() {
  if (g_pipe[1] >= 0) OnStopSignal(kStopAsked);
}

int CStopSignals::Descriptor() const { return m_installed ? g_pipe[0] : -1; }

int CStopSignals::Take() {
  if (!m_installed) return 0;
  unsigned char number = 0;
  for (;;) {
    // Because the pipe is non-blocking, an empty pipe gives 0 at once rather than waiting.
    const ssize_t n = ::read(g_pipe[0], &number, 1);
    if (n == 1) return number;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

std::string StopSignalLine(int signal) {
  // sigabbrev_np gives the name without "SIG", such as "TERM". A number without a name gives the
  // plain line.
  const char* name = signal > 0 ? sigabbrev_np(signal) : nullptr;
  return std::string("Gridwarden Server stopping") + (name != nullptr ? std::string(" on SIG") + name : std::string()) +
         ".";
}

std::string HangupLine(bool logFileReopened) {
  return logFileReopened ? "Gridwarden Server received SIGHUP: its log file was reopened; it runs on."
                         : "Gridwarden Server received SIGHUP and runs on.";
}
