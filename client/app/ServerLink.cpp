/*
 * Implements CServerLink on POSIX sockets. Create binds an IPv4 TCP socket to port 0, and Connect
 * resolves the name and connects within one deadline. Send frames each request with "||" under a
 * lock, and Receive reads on the owning thread. A reader thread, armed by PostEvent, polls the
 * socket and an eventfd and posts one WM_NOTIFYOBJECT at a time, carrying the link's serial and
 * the poll result in one parameter. LinkNotifier hands that message only to the application's
 * current link.
 */
#include "client/app/ServerLink.h"

#include "client/app/Application.h"
#include "platform/gui/Window.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// PackNotification puts the serial in the upper 32 bits, so a narrower parameter would lose it.
static_assert(sizeof(gw::MParam) >= 8, "a notification packs a serial and a result into one parameter");

using Clock = std::chrono::steady_clock;

// Each constructed link takes the next value, starting at 1.
std::atomic<std::uint32_t> g_nextSerial{1};

// A notification reaches the application's current link when it names that link, and nothing
// otherwise: a link that is no longer current may be gone, or held only by a worker.
class LinkNotifier final : public CNotifyObject {
 public:
  void OnReadable(gw::MParam value) override {
    CApplication* app = CApplication::Instance();
    // The current link is read at delivery time, so a link replaced after the post no longer
    // matches and the message is dropped.
    CServerLink* link = app ? app->Link() : nullptr;
    if (link && link->Serial() == CServerLink::NotificationSerial(value)) link->OnReadable(value);
  }
};

void SetSendTimeout(int socket) {
  timeval timeout{};
  // SO_SNDTIMEO makes a stalled send fail with EAGAIN; 10000 ms splits into 10 s and 0
  // microseconds.
  timeout.tv_sec = CServerLink::kSendTimeoutMs / 1000;
  timeout.tv_usec = (CServerLink::kSendTimeoutMs % 1000) * 1000;
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A host name's first IPv4 address. The look-up runs on a thread of its own, so that a resolver
// that hangs costs the caller no more than `limit`; the thread finishes by itself later.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int error = 0;
  in_addr address{};
};

bool LookUpHost(const std::string& name, Clock::time_point until, in_addr& address, int& error) {
  auto lookup = std::make_shared<Lookup>();
  try {
    // The thread holds its own shared_ptr to the Lookup and its own copy of the name. A caller
    // that gave up at the time limit therefore leaves both alive until getaddrinfo returns.
    std::thread([lookup, name] {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
      std::lock_guard lock(lookup->mutex);
      if (rc == 0 && found) {
        lookup->address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      } else {
        // A success with no result still counts as a failure, reported as EAI_NONAME.
        lookup->error = rc != 0 ? rc : EAI_NONAME;
      }
      if (found) ::freeaddrinfo(found);
      lookup->finished = true;
      lookup->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread could be started, so no look-up ran.
    error = EAGAIN;
    return false;
  }
  std::unique_lock lock(lookup->mutex);
  // The thread sets finished under this same mutex, so the address and error are read only after
  // the thread has written them.
  if (!lookup->done.wait_until(lock, until, [&] { return lookup->finished; })) {
    error = ETIMEDOUT;
    return false;
  }
  if (lookup->error != 0) {
    error = lookup->error;
    return false;
  }
  address = lookup->address;
  return true;
}

int MillisecondsLeft(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  // Zero once the deadline has passed, so poll then returns at once; a negative time-out would
  // make it wait for ever.
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

CServerLink::CServerLink() : m_serial(g_nextSerial.fetch_add(1)) {}

CServerLink::~CServerLink() {
  StopReader();
  CloseSocket();
}

CNotifyObject& CServerLink::Notifier() {
  static LinkNotifier notifier;
  return notifier;
}

gw::MParam CServerLink::PackNotification(std::uint32_t serial, int result) {
  return static_cast<gw::MParam>((static_cast<std::uint64_t>(serial) << 32) | static_cast<std::uint32_t>(result));
}

std::uint32_t CServerLink::NotificationSerial(gw::MParam value) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32);
}

int CServerLink::NotificationResult(gw::MParam value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu));
}

void CServerLink::OnReadable(gw::MParam value) {
  if (CApplication* app = CApplication::Instance()) app->OnLinkReadable(*this, value);
}

void CServerLink::PostEvent() {
  std::lock_guard lock(m_readerMutex);
  m_armed = true;
  m_readerWake.notify_all();
}

bool CServerLink::Create() {
  // A repeated Create first stops the old reader and closes the old socket before a new socket
  // replaces it.
  Close();
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    m_lastError = errno;
    return false;
  }
  m_socketCopy = socket;
  m_socket = socket;
  SetSendTimeout(socket);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the system choose a free port; getsockname reads back which one.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    m_lastError = errno;
    // The new socket is closed on failure, and m_socket returns to -1.
    CloseSocket();
    return false;
  }
  m_localPort = ntohs(address.sin_port);
  return true;
}

bool CServerLink::Connect(const std::string& name, int port) {
  const int socket = m_socket.load();
  if (socket < 0) {
    m_lastError = EBADF;
    return false;
  }
  if (port < 0 || port > 65535) {
    m_lastError = EINVAL;
    return false;
  }
  const auto until = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // A dotted address needs no look-up; anything else goes to LookUpHost, which shares the deadline
  // with the connect wait below.
  if (::inet_pton(AF_INET, name.c_str(), &address.sin_addr) != 1) {
    int error = 0;
    if (name.empty() || !LookUpHost(name, until, address.sin_addr, error)) {
      m_lastError = name.empty() ? EINVAL : error;
      return false;
    }
  }

  // Connected without blocking, so that the attempt keeps to the time limit.
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    m_lastError = errno;
    return false;
  }
  int error = 0;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = errno;
    // EINPROGRESS means the connection goes on in the background. POLLOUT reports that it ended,
    // and SO_ERROR reports whether it succeeded.
    if (error == EINPROGRESS) {
      pollfd wait{socket, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&wait, 1, MillisecondsLeft(until));
      } while (ready < 0 && errno == EINTR);
      socklen_t length = sizeof error;
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0) {
        error = errno;
      } else if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) {
    m_lastError = error;
    return false;
  }
  // Puts back the flags as they were, so later sends and receives block and the send time-out
  // applies.
  if (::fcntl(socket, F_SETFL, flags) != 0) {
    m_lastError = errno;
    return false;
  }
  return true;
}

int CServerLink::Send(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 2);
  message.append(text);
  message.append("||");
  // The lock is taken before m_socket is read, so CloseSocket, which takes the same lock, cannot
  // close the descriptor in the middle of a send.
  std::lock_guard lock(m_sendMutex);
  const int socket = m_socket.load();
  if (socket < 0) {
    m_lastError = EBADF;
    return -1;
  }
  std::size_t sent = 0;
  // send may take only part of the message; the loop goes on from `sent` until the text and "||"
  // have all left.
  while (sent < message.size()) {
    // MSG_NOSIGNAL: a peer that has gone gives EPIPE here instead of a signal that ends us.
    const ssize_t n = ::send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      m_lastError = errno;  // EAGAIN: the send time-out ran out
      return -1;
    }
    sent += static_cast<std::size_t>(n);
  }
  return static_cast<int>(sent);
}

int CServerLink::Receive(char* buffer, int room) {
  const int socket = m_socket.load();
  if (socket < 0 || room <= 0) {
    m_lastError = socket < 0 ? EBADF : EINVAL;
    return -1;
  }
  ssize_t n;
  do {
    n = ::recv(socket, buffer, static_cast<std::size_t>(room), 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    // Only a count above 0 arms the reader for another wait.
    PostEvent();
    return static_cast<int>(n);
  }
  if (n < 0) m_lastError = errno;
  // The end of the data, or an error: the socket would stay readable for ever, so watching it
  // again would only spin. The reader ends.
  {
    std::lock_guard lock(m_readerMutex);
    m_stopReader = true;
    m_readerWake.notify_all();
  }
  return n < 0 ? -1 : 0;
}

bool CServerLink::Listen(int backlog) {
  const int socket = m_socket.load();
  if (socket < 0 || ::listen(socket, backlog) != 0) {
    m_lastError = socket < 0 ? EBADF : errno;
    return false;
  }
  return true;
}

void CServerLink::Close() {
  StopReader();
  CloseSocket();
}

bool CServerLink::Accept(CServerLink& other) {
  const int socket = m_socket.load();
  // The target must hold no socket, so an accept never overwrites one.
  if (socket < 0 || other.Socket() >= 0) return false;
  int accepted;
  do {
    accepted = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) {
    m_lastError = errno;
    return false;
  }
  SetSendTimeout(accepted);
  other.m_socketCopy = accepted;
  other.m_socket = accepted;
  return true;
}

void CServerLink::StartReader() {
  StopReader();
  // The eventfd gives StopReader a way to end a poll that would otherwise wait without limit.
  const int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) {
    m_lastError = errno;
    return;
  }
  {
    std::lock_guard lock(m_readerMutex);
    m_wakeFd = wake;
    m_armed = true;  // the first wait needs no receive before it
    m_stopReader = false;
  }
  // Set before the thread starts, so ReaderRunning stays true until ReaderLoop clears it.
  m_readerRunning = true;
  try {
    m_reader = std::thread([this] { ReaderLoop(); });
  } catch (const std::system_error& error) {
    m_readerRunning = false;
    m_lastError = error.code().value();
  }
}

void CServerLink::StopReader() {
  int wake = -1;
  {
    std::lock_guard lock(m_readerMutex);
    // The flag ends a reader that waits on m_readerWake, and the eventfd write below ends one that
    // sits in poll. Both are needed because the reader may be in either place.
    m_stopReader = true;
    wake = m_wakeFd;
    m_readerWake.notify_all();
  }
  if (wake >= 0) {
    const std::uint64_t one = 1;
    static_cast<void>(::write(wake, &one, sizeof one));
  }
  // The join comes before the eventfd is closed, so the reader never polls a closed or reused
  // descriptor.
  if (m_reader.joinable()) m_reader.join();
  std::lock_guard lock(m_readerMutex);
  if (m_wakeFd >= 0) ::close(m_wakeFd);
  m_wakeFd = -1;
}

void CServerLink::ReaderLoop() {
  int wake;
  {
    std::lock_guard lock(m_readerMutex);
    wake = m_wakeFd;
  }
  // The socket is read once; the reader watches that descriptor for its whole run.
  const int socket = m_socket.load();
  for (;;) {
    {
      std::unique_lock lock(m_readerMutex);
      // The reader waits for a receive's PostEvent or for a stop; StartReader arms the first pass.
      m_readerWake.wait(lock, [this] { return m_armed || m_stopReader; });
      if (m_stopReader) break;
      m_armed = false;
    }
    // poll, not select: a descriptor above 1023 would overflow a select set.
    pollfd watch[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready;
    do {
      ready = ::poll(watch, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (watch[1].revents != 0) break;  // told to stop
    // With the wake descriptor quiet, poll gives 1 for a readable, closed or failed socket, or -1
    // when poll itself failed.
    const int result = ready < 0 ? -1 : ready;
    if (m_notifyWindow) {
      gw::PostMsg(m_notifyWindow, WM_NOTIFYOBJECT, gw::MpFromPtr(&Notifier()), PackNotification(m_serial, result));
    }
    // After a failed poll the reader posts that one notification and ends.
    if (result < 0) break;
  }
  m_readerRunning = false;
}

void CServerLink::CloseSocket() {
  const int socket = m_socket.load();
  if (socket < 0) return;
  // Wakes a worker that waits in a send on this socket, then waits for it to leave.
  ::shutdown(socket, SHUT_RDWR);
  std::lock_guard lock(m_sendMutex);
  ::close(socket);
  // Once m_socket is -1, Send, Receive, Listen and Accept all report EBADF or refuse, and a second
  // CloseSocket does nothing.
  m_socket = -1;
}
