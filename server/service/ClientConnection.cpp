#include "ClientConnection.h"

#include "ClientService.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolCodes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string_view>
#include <thread>

namespace {

// Whether `text`, what a connection has sent and the server not yet handled, begins with a
// whole hello of the hello's form, or with the first message of a login (the client that logs
// in before its hello, to reach the places kept for users who logged in).
enum class Kept { Nothing, Hello, Login };
Kept BeginsWithKeptMessage(std::string_view text) {
  const std::size_t end = text.find("||");
  if (end == std::string_view::npos) return Kept::Nothing;
  const std::string_view message = text.substr(0, end);
  if (CRequestDispatcher::IsValidHello(message)) return Kept::Hello;
  const std::size_t comma = message.find(',');
  return comma != std::string_view::npos && LenientInt(message.substr(0, comma)) == gw::protocol::kLogin &&
                 message.substr(comma + 1, 2) != "c="
             ? Kept::Login
             : Kept::Nothing;
}

}  // namespace

CClientConnection::CClientConnection(CClientService& server) : m_server(server) {}

CClientConnection::~CClientConnection() { StopAndJoin(std::chrono::steady_clock::now()); }

int CClientConnection::StartReceiving() {
  if (m_handle < 0) return 0;
  const int on = 1;
  ::setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  m_peer = PeerAddress();
  m_host = m_peer.substr(0, m_peer.rfind(':'));
  m_helloDeadline = std::chrono::steady_clock::now() + m_server.Settings().helloTimeout;
  m_turn = m_server.AddressTurn(PeerHost());
  // A client mostly sends its hello as soon as it has connected: what has come whole by now goes
  // straight to the workers, which list the connection before they handle it, and no other
  // thread wakes for it.
  if (ReadFirstMessage() == FirstRead::Whole) {
    m_listOnWorker = true;
    if (HandToWorkers()) return 1;
    m_listOnWorker = false;
    return StartThread(true) ? 1 : 0;
  }
  // Until its first message is whole it waits without a thread (ConnectionIntake.h), which
  // lists it; else its own thread lists it, so that the accept never waits for that lock.
  if (m_server.Intake().Take(this, m_helloDeadline)) return 1;
  return StartThread(true) ? 1 : 0;
}

bool CClientConnection::StartReceiveThread() { return StartThread(false); }

bool CClientConnection::StartThread(bool list) {
  std::lock_guard threadLock(m_threadMutex);
  return m_thread.Start([this, list] {
    if (list) m_server.ListClient(this);
    ReceiveThread(false);
  });
}

void CClientConnection::JoinClientList() { m_server.ListClient(this); }

CClientConnection::FirstRead CClientConnection::ReadFirstMessage() {
  std::unique_lock intake(m_intakeMutex);
  if (m_evicted.load() || m_stop.load()) return FirstRead::Ended;
  const int count = Receive(m_buffer, kReceiveSize, MSG_DONTWAIT);
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return FirstRead::Nothing;
  // Closed, reset or failed before a whole message: the connection ends here.
  if (count <= 0) return FirstRead::Ended;
  m_buffer[count] = '\0';
  std::string complete;
  switch (m_assembler.Append(m_buffer, static_cast<std::size_t>(count), complete)) {
    case CMessageAssembler::Result::Waiting:
      return FirstRead::Nothing;
    case CMessageAssembler::Result::Overflow:
      intake.unlock();
      LogPeerLine("Client " + Description() + " closed: " + std::to_string(CMessageAssembler::kMaxUnterminated) +
                  " bytes without a terminator");
      return FirstRead::Ended;
    case CMessageAssembler::Result::Ready:
      break;
  }
  // Marked before the eviction's lock is let go, as for a read on the receive thread.
  m_saidSomething.store(true);
  m_messageRead.store(true);
  const Kept kept = BeginsWithKeptMessage(complete);
  m_helloWaits = kept == Kept::Hello ? Waiting::Hello : kept == Kept::Login ? Waiting::Login : Waiting::Nothing;
  m_intakeMessages = std::move(complete);
  return FirstRead::Whole;
}

void CClientConnection::EndWithoutThread(bool helloTimedOut) {
  if (helloTimedOut) m_server.NoteSilentConnectionClosed();
  // A notice meant for all may wait for it: what the socket takes now still goes out.
  if (WriteOutboxWithoutWaiting() == WriteResult::Dropped) LogDropped();
  ShutDown();
  m_server.OnReceiveLoopEnded(this);
}

namespace {

// ReceiveNext's result when the hello time-out ran out before the client said hello.
constexpr int kHelloTimedOut = -2;

}  // namespace

int CClientConnection::ReceiveNext(std::unique_lock<std::mutex>& intake) {
  // A registered client is parked between its requests (Park); its thread sleeps in the receive
  // only when the parker keeps it alone on its thread or could not take it.
  if (!m_registered) {
    // Until its hello a connection holds a place it may not have earned: it gets the hello
    // time-out in all, however slowly its bytes come.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_helloDeadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return kHelloTimedOut;
    pollfd ready{m_handle, POLLIN, 0};
    int polled;
    do {
      polled = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 3600000)));
    } while (polled < 0 && errno == EINTR);
    if (polled == 0) return kHelloTimedOut;
    // From the read until the hello (or login) it may bring is marked, an eviction waits
    // (EvictIfStanding).
    intake.lock();
    if (m_evicted.load()) return 0;
  }
  for (;;) {
    const int count = Receive(m_buffer, kReceiveSize, m_registered ? 0 : MSG_DONTWAIT);
    if (count >= 0 || errno != EINTR) return count;
  }
}

bool CClientConnection::Park() {
  std::lock_guard lock(m_stopMutex);
  // Only a registered client with nothing under way waits without its thread.
  if (m_stop.load() || m_leaving || m_held || !m_registered) return false;
  m_parked = true;
  if (!m_server.Parker().Park(this)) m_parked = false;
  return m_parked;
}

void CClientConnection::JoinParkedThread() {
  std::lock_guard threadLock(m_threadMutex);
  {
    std::lock_guard lock(m_stopMutex);
    if (!m_parked) return;
  }
  m_thread.Join();  // it parked the connection: it has ended, or is about to
}

bool CClientConnection::HandToWorkers() {
  {
    std::lock_guard lock(m_stopMutex);
    if (m_stop.load()) return false;
    m_parked = true;
  }
  if (m_server.Parker().Adopt(this)) return true;
  std::lock_guard lock(m_stopMutex);
  m_parked = false;
  return false;
}

void CClientConnection::Resume() {
  {
    std::lock_guard lock(m_stopMutex);
    if (!m_parked) return;
    m_parked = false;
  }
  StartOwnThread(true);
}

void CClientConnection::StartOwnThread(bool dispatched) {
  {
    std::lock_guard threadLock(m_threadMutex);
    m_thread.Join();  // a thread that parked has ended, or is about to
    if (m_thread.Start([this, dispatched] { ReceiveThread(dispatched); })) return;
  }
  // No thread to serve it: the connection ends as for a client that closed.
  ShutDown();
  m_server.OnReceiveLoopEnded(this);
}

void CClientConnection::ReturnToIntake() {
  {
    std::lock_guard lock(m_stopMutex);
    m_parked = false;
  }
  // The intake watches it again until its next message has come whole, within its hello
  // time-out; it is in the client list already.
  if (m_server.Intake().Take(this, m_helloDeadline, false)) return;
  StartOwnThread(false);
}

void CClientConnection::GiveTurnBack() { m_turn->unlock(); }

CClientConnection::Served CClientConnection::Serve(std::uint64_t waiter) {
  // Listed before anything of it is handled, and whether or not its address's turn is free.
  if (m_listOnWorker) {
    m_listOnWorker = false;
    JoinClientList();
  }
  // A worker never waits for the turn: while another connection of the address holds it, this
  // one is served again once it is given back.
  if (!m_turn->TakeOrQueue(waiter)) return Served::WaitTurn;
  m_onWorker = true;
  const Served served = ServeInTurn();
  m_onWorker = false;
  GiveTurnBack();
  return served;
}

CClientConnection::Served CClientConnection::ServeInTurn() {
  // The first messages the intake read are handled first; a connection that has not said hello
  // after them goes back to the intake before anything more is read.
  if (!m_intakeMessages.empty()) {
    std::string complete;
    complete.swap(m_intakeMessages);
    DispatchMessages(complete);
    // What came after them is reported by the watch (it reports what waits unread), not asked
    // for here: a client that says hello and waits costs no receive more.
    return AfterServedDispatch();
  }
  // Before its hello a connection is read by the intake alone, within its hello time-out.
  if (!m_registered) return Served::Intake;
  // A client that sends a long run of requests is served a few buffers at a time, the others
  // ready with it in between.
  constexpr int kBuffersATurn = 8;
  for (int buffers = 0; buffers < kBuffersATurn; ++buffers) {
    int count;
    do {
      count = Receive(m_buffer, kReceiveSize, MSG_DONTWAIT);
    } while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Served::Stay;
    if (count <= 0) return EndWithoutReading();  // closed, reset or failed
    std::unique_lock intake(m_intakeMutex, std::defer_lock);
    OnReceive(count, intake);
    const Served next = AfterServedDispatch();
    if (next != Served::Stay) return next;
    // A buffer not filled has taken all that had come: the socket is watched again rather than
    // asked once more (what came since is reported at once).
    if (count < kReceiveSize) return Served::Stay;
  }
  return Served::Stay;
}

CClientConnection::Served CClientConnection::AfterServedDispatch() {
  const bool ending = m_leaving || m_stop.load() || Ended();
  switch (WriteOutboxWithoutWaiting()) {
    case WriteResult::Written:
      break;
    case WriteResult::Blocked:
      // A failed login's answer is waited out on the thread, which writes the rest first.
      if (m_held) return Served::OnThread;
      // The client takes its replies slowly: it is not read until the outbox writer has written
      // them (at most the send time-out).
      return ending ? Served::WaitRoomThenEnd : Served::WaitRoom;
    case WriteResult::Dropped:
      LogDropped();
      break;
  }
  // A failed login's answer is waited out on the thread; nothing else is left to do for a
  // client that leaves, has gone or is stopped.
  if (m_held) return Served::OnThread;
  if (m_leaving || m_stop.load() || Ended()) return EndWithoutReading();
  if (!m_registered) return Served::Intake;
  return Served::Stay;
}

CClientConnection::Served CClientConnection::EndWithoutReading() {
  // What is still queued goes out as the receive loop's end writes it: what the socket takes
  // now, the rest by the outbox writer as the client takes it.
  switch (WriteOutboxWithoutWaiting()) {
    case WriteResult::Written:
      return Served::Ended;
    case WriteResult::Blocked:
      return Served::WaitRoom;
    case WriteResult::Dropped:
      LogDropped();
      return Served::Ended;
  }
  return Served::Ended;
}

void CClientConnection::PostToWriter() { m_server.Writer().Post(this); }

void CClientConnection::OutboxWritten() {
  if (m_waitsForRoom.exchange(false)) m_server.Parker().RoomAgain(this);
}

void CClientConnection::EndParked() {
  {
    std::lock_guard lock(m_stopMutex);
    m_parked = false;
  }
  m_server.OnReceiveLoopEnded(this);
}

void CClientConnection::ReceiveThread(bool dispatched) {
  // The first messages the intake read (ConnectionIntake.h) are handled first.
  bool taken = !m_intakeMessages.empty();
  for (;;) {
    if (dispatched) {
      // Resumed after a parked buffer's dispatch: its replies, a held answer or the end follow.
      dispatched = false;
    } else if (taken) {
      taken = false;
      std::string complete;
      complete.swap(m_intakeMessages);
      DispatchMessages(complete);
    } else {
      // Parked, this thread ends here and touches the connection no more: the parker serves it
      // from now on.
      if (Park()) return;
      std::unique_lock intake(m_intakeMutex, std::defer_lock);
      const int count = ReceiveNext(intake);
      if (count == kHelloTimedOut) m_server.NoteSilentConnectionClosed();
      if (count <= 0) break;
      OnReceive(count, intake);
    }
    FlushOutbox();
    if (m_held && !WaitOutHeldLogin()) break;
    // A peer that has gone since is told by the next receive (its end, or the reset).
    if (m_leaving || m_stop.load() || Ended()) break;
  }
  // What was queued for the outbox writer and not yet written still goes to a client that has
  // only finished sending.
  FlushOutbox();
  m_server.OnReceiveLoopEnded(this);
}

bool CClientConnection::OnReceive(int count, std::unique_lock<std::mutex>& intake) {
  if (count < 1) return false;
  m_buffer[count] = '\0';
  std::string complete;
  const CMessageAssembler::Result assembled = m_assembler.Append(m_buffer, static_cast<std::size_t>(count), complete);
  if (assembled == CMessageAssembler::Result::Ready) {
    m_saidSomething.store(true);
    m_messageRead.store(true);
  }
  if (intake.owns_lock()) {
    const Kept kept = assembled == CMessageAssembler::Result::Ready ? BeginsWithKeptMessage(complete) : Kept::Nothing;
    m_helloWaits = kept == Kept::Hello ? Waiting::Hello : kept == Kept::Login ? Waiting::Login : Waiting::Nothing;
    intake.unlock();
  }
  switch (assembled) {
    case CMessageAssembler::Result::Waiting:
      return false;
    case CMessageAssembler::Result::Overflow:
      LogPeerLine("Client " + Description() + " closed: " + std::to_string(CMessageAssembler::kMaxUnterminated) +
                  " bytes without a terminator");
      m_leaving = true;
      return false;
    case CMessageAssembler::Result::Ready:
      return DispatchMessages(complete);
  }
  return false;
}

bool CClientConnection::DispatchMessages(const std::string& complete) {
  // One connection of the address at a time; the dispatcher lets go of the server lock between
  // runs of a few requests, so a long buffer holds it for nobody. A worker holds the turn
  // already (Serve); a thread of its own takes it here, waiting if it must.
  const bool own = !m_onWorker;
  bool waited = false;
  const bool turn = !own || TakeTurn(waited);
  // A peer that has gone (meanwhile) gets no more work: what it sent is dropped unhandled. Its
  // socket is asked only when there was a meanwhile (a wait for the turn), or for a first
  // message (a connection that may be one of a storm that sends and resets); else the receive
  // that brought the buffer has just found the peer there.
  if (!turn || ((waited || !m_registered) ? Gone() : Ended())) {
    if (own && turn) GiveTurnBack();
    m_leaving = true;
    std::lock_guard handled(m_intakeMutex);
    m_helloWaits = Waiting::Nothing;
    return false;
  }
  // The dispatcher calls DispatchBegins and DispatchEnds under the server lock it takes.
  m_server.ProcessRequests(this, complete.data(), complete.size());
  if (own) GiveTurnBack();
  return true;
}

void CClientConnection::DispatchBegins() { m_deferSends = true; }

void CClientConnection::DispatchEnds() {
  m_deferSends = false;
  CopySessionState();
}

bool CClientConnection::MessageWaits() const {
  if (m_messageRead.load()) return true;
  char next[512];
  const ssize_t peeked = m_handle < 0 ? -1 : ::recv(m_handle, next, sizeof next, MSG_PEEK | MSG_DONTWAIT);
  return peeked > 0 && std::string_view(next, static_cast<std::size_t>(peeked)).find("||") != std::string_view::npos;
}

void CClientConnection::CopySessionState() {
  m_messageRead.store(false);  // what was read has been handled
  // A client that has proved a password stands in the turns as one whose address has had none.
  if (Session().loggedIn == 0) {
    m_loggedIn.store(false);
  } else if (!m_loggedIn.exchange(true)) {
    m_server.PlaceTurns().Forget(PeerHost());
  }
  m_held = Session().held;
  m_registered = Session().helloReceived != 0;
  m_helloDone.store(m_registered);
  // Where the connection stands when room is made (ClientPlaces.h): stored before the mark of a
  // waiting message is cleared, and a failed login's before the login that failed is told gone,
  // so that an eviction between the two finds one or the other.
  m_loginFailedAt.store(Session().loginFailedAt);
  m_loginFailures.store(Session().loginFailures);
  // An answer given in this dispatch still waits until it is written (FlushOutbox): until then
  // the connection is not one that has said nothing, and making room must not cut the answer off.
  const bool answerWaits = Session().held && Session().heldLoginAnswer;
  m_answerWaitsAsOfDispatch.store(answerWaits);
  if (answerWaits) m_loginAnswerWaits.store(true);
  // A login waiting for its place has asked only.
  const bool waitsForPlace = Session().login && Session().loginWaitsForPlace;
  m_loginWaitsForPlace.store(waitsForPlace);
  m_loginBegun.store(Session().loggedIn != 0 || (Session().login && Session().login->AwaitingProof() && !waitsForPlace));
  std::lock_guard handled(m_intakeMutex);
  m_helloWaits = Waiting::Nothing;  // registered, or in a login, now; or refused
}

bool CClientConnection::Gone() const {
  if (Ended()) return true;
  // A peer that has reset the connection, or closed it while the server's replies came (which
  // its system answers with a reset), takes nothing more. One that has only finished sending
  // (a half close) still reads its answers.
  pollfd state{m_handle, 0, 0};
  return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

bool CClientConnection::Ended() const { return m_evicted.load() || m_broken.load() || m_stop.load() || m_handle < 0; }

bool CClientConnection::TakeTurn(bool& waited) {
  // A connection evicted, or whose peer has gone, while it waits gives up its wait: it holds a
  // descriptor the accept may be waiting for.
  return m_turn->Take([this] { return Gone(); }, waited);
}

bool CClientConnection::PeerFinishedSending() const {
  if (m_handle < 0) return true;
  pollfd state{m_handle, POLLRDHUP, 0};
  return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void CClientConnection::BetweenTurns() {
  if (m_handle < 0 || !PeerFinishedSending()) return;
  // A worker never waits for room: what the socket does not take now goes out after the buffer.
  if (!m_onWorker) {
    FlushOutbox();
  } else if (WriteOutboxWithoutWaiting() == WriteResult::Dropped) {
    LogDropped();
  }
}

bool CClientConnection::WaitOutHeldLogin() {
  for (;;) {
    std::chrono::steady_clock::time_point resumeAt;
    {
      ServerLockGuard lock(m_server.Host());
      m_held = Session().held;
      if (!m_held) return true;
      resumeAt = Session().resumeAt;
    }
    if (!PeerStaysUntil(resumeAt)) {
      // Nobody to answer: the answer's turn goes to the next failure.
      m_server.Dispatcher().DropHeld(*this);
      return false;
    }
    {
      // The parked answer and the replies to the rest of the buffer are this thread's to write.
      bool waited = false;
      if (!TakeTurn(waited)) {
        m_server.Dispatcher().DropHeld(*this);
        return false;
      }
      m_server.Dispatcher().ResumeHeld(*this);  // with DispatchBegins and DispatchEnds
      GiveTurnBack();
    }
    FlushOutbox();
  }
}

bool CClientConnection::PeerStaysUntil(std::chrono::steady_clock::time_point until) {
  // A held answer keeps this thread and the socket: a peer that has gone meanwhile (closed or
  // reset its end) frees both at once instead of when the answer falls due. The socket is
  // watched for the peer's end only, so requests sent behind the held one wait unread; the
  // service's stop and an eviction shut the socket down, which ends the wait too.
  for (;;) {
    if (m_stop.load()) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd watch{m_handle, POLLRDHUP, 0};
    const int polled = ::poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 3600000)));
    if (polled > 0) return false;
    if (polled < 0 && errno != EINTR) return false;
  }
}

int CClientConnection::SendReply(const std::string& text) {
  if (!QueueMessage(text)) return -1;
  // Written by the receive thread when its dispatch ends, else by the outbox writer: never here,
  // under the server lock.
  if (!m_deferSends) m_server.Writer().Post(this);
  return static_cast<int>(text.size() + 2);
}

bool CClientConnection::QueueMessage(const std::string& text) {
  if (m_handle < 0 || m_broken.load()) return false;
  {
    std::lock_guard lock(m_outboxMutex);
    if (m_outbox.size() + text.size() + 2 <= kMaxOutbox) {
      m_outbox.append(text).append("||");
      return true;
    }
    m_outbox.clear();
  }
  // Messages pile up behind a write that the client does not take: drop it rather than hold
  // ever more of them.
  if (Drop(false)) LogDropped();
  return false;
}

void CClientConnection::FlushOutbox() {
  // Logged once the write lock is free, so the log line's own work never delays a writer.
  if (!WriteOutbox()) LogDropped();
  if (!m_answerWaitsAsOfDispatch.load()) m_loginAnswerWaits.store(false);  // its answer is out
}

bool CClientConnection::TakeOutbox() {
  if (m_sent < m_sending.size()) return true;
  m_sending.clear();
  m_sent = 0;
  std::lock_guard lock(m_outboxMutex);
  m_sending.swap(m_outbox);
  return !m_sending.empty();
}

CClientConnection::WriteResult CClientConnection::WriteSending(const std::chrono::steady_clock::time_point* deadline) {
  while (m_sent < m_sending.size()) {
    if (m_broken.load()) {
      // Dropped by another thread meanwhile (which logs it): what is left is discarded.
      m_sending.clear();
      m_sent = 0;
      return WriteResult::Written;
    }
    const int count = Send(m_sending.data() + m_sent, static_cast<int>(m_sending.size() - m_sent), MSG_DONTWAIT);
    if (count > 0) {
      m_sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!deadline) return WriteResult::Blocked;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Drop(false) ? WriteResult::Dropped : WriteResult::Written;
      pollfd room{m_handle, POLLOUT, 0};
      ::poll(&room, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 3600000)));
      continue;
    }
    // The peer has gone (it closed or reset the connection), or the socket failed.
    return Drop(count < 0 && (errno == EPIPE || errno == ECONNRESET)) ? WriteResult::Dropped : WriteResult::Written;
  }
  return WriteResult::Written;
}

bool CClientConnection::WriteOutbox(bool waitForWriter) {
  const auto deadline = std::chrono::steady_clock::now() + m_server.Settings().sendTimeout;
  bool dropped = false;
  for (;;) {
    {
      std::unique_lock writing(m_writeMutex, std::defer_lock);
      // Whoever holds the write lock takes what was queued meanwhile before letting go.
      if (waitForWriter) {
        writing.lock();
      } else if (!writing.try_lock()) {
        break;
      }
      while (TakeOutbox()) {
        if (m_broken.load()) {
          m_sending.clear();  // dropped: what is queued is discarded
          m_sent = 0;
          continue;
        }
        if (WriteSending(&deadline) == WriteResult::Dropped) dropped = true;
      }
    }
    // A message queued between the last look and the unlock would otherwise wait for the
    // next write.
    std::lock_guard lock(m_outboxMutex);
    if (m_outbox.empty()) break;
  }
  return !dropped;
}

CClientConnection::WriteResult CClientConnection::WriteOutboxWithoutWaiting() {
  for (;;) {
    {
      std::unique_lock writing(m_writeMutex, std::try_to_lock);
      // A thread already writing takes what was queued meanwhile (the receive thread after its
      // dispatch, which waits for room itself); should it drop the client, it logs that itself.
      if (!writing.owns_lock()) return WriteResult::Written;
      while (TakeOutbox()) {
        if (m_broken.load()) {
          m_sending.clear();
          m_sent = 0;
          continue;
        }
        const WriteResult result = WriteSending(nullptr);
        if (result != WriteResult::Written) return result;
      }
    }
    // A client dropped by another call meanwhile was logged by that call: one line a drop.
    std::lock_guard lock(m_outboxMutex);
    if (m_outbox.empty()) return WriteResult::Written;
  }
}

bool CClientConnection::DropNotTaking() { return Drop(false); }

bool CClientConnection::Drop(bool peerGone) {
  if (peerGone) m_peerGone.store(true);
  if (m_broken.exchange(true)) return false;
  ShutDown();
  return true;
}

void CClientConnection::LogDropped() {
  // A client that said goodbye (103) or closed its end is leaving, not failing to read.
  if (m_leaving.load() || m_peerGone.load()) {
    LogPeerLine("Client " + Description() + " left");
    return;
  }
  LogPeerLine("Client " + Description() + " dropped: it does not take what is sent to it");
}

void CClientConnection::LogPeerLine(std::string line) {
  // A peer without a login may repeat these with every connection it opens.
  if (!m_loggedIn.load() && !AdmitLogLine(line, std::chrono::steady_clock::now())) return;
  m_server.Host().LogLine(line);
}

void CClientConnection::Leave() {
  m_leaving = true;
  m_server.RemoveClient(this);
}

bool CClientConnection::HasRoomForHello(int clientClass, std::string_view name) {
  return m_server.HasRoomForHello(this, clientClass, name);
}

void CClientConnection::Evict() {
  m_evicted.store(true);
  ShutDown();
}

ClientAsker::LoginPlace CClientConnection::AskLoginPlace() { return m_server.AskLoginPlace(this); }

CClientConnection::Waiting CClientConnection::WaitingMessageLocked() {
  if (m_helloWaits == Waiting::Hello) return Waiting::Hello;
  // A hello may still wait in the socket, or be completed there after the part already read.
  char next[512];
  const ssize_t peeked = m_handle < 0 ? -1 : ::recv(m_handle, next, sizeof next, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) {
    std::string text(m_assembler.Pending());
    text.append(next, static_cast<std::size_t>(peeked));
    const Kept kept = BeginsWithKeptMessage(text);
    if (kept == Kept::Hello) return Waiting::Hello;
    if (kept == Kept::Login) return Waiting::Login;
  }
  return m_helloWaits;
}

PoolStanding CClientConnection::StandingLocked() {
  // A login under way (or done) is not silence: the client is in its exchange, and says hello
  // once it is accepted. Both are stored before the mark of a waiting message is cleared.
  if (m_helloDone.load() || m_loginBegun.load()) return PoolStanding::Kept;
  if (m_loginAnswerWaits.load()) return PoolStanding::AnswerWaits;
  if (m_loginWaitsForPlace.load()) return PoolStanding::LoginAsked;
  switch (WaitingMessageLocked()) {
    case Waiting::Hello:
      return PoolStanding::HelloWaits;
    case Waiting::Login:
      return PoolStanding::LoginAsked;
    case Waiting::Nothing:
      break;
  }
  return PoolStanding::Silent;
}

PoolStanding CClientConnection::Standing() {
  std::lock_guard intake(m_intakeMutex);
  return StandingLocked();
}

bool CClientConnection::EvictIfStanding(PoolStanding standing) {
  std::lock_guard intake(m_intakeMutex);
  if (StandingLocked() > standing) return false;
  Evict();
  return true;
}

bool CClientConnection::AdmitLogLine(std::string& line, std::chrono::steady_clock::time_point now) {
  return m_server.AdmitLogLine(PeerHost(), line, now, !m_loggedIn.load());
}

std::shared_ptr<RefusalLogBudgets> CClientConnection::LogBudgets() const { return m_server.LogBudgets(); }

std::string CClientConnection::Description() const { return m_peer.empty() ? "(unknown address)" : m_peer; }

void CClientConnection::StopAndJoin(std::chrono::steady_clock::time_point lastWrites) {
  {
    std::lock_guard lock(m_stopMutex);
    m_stop = true;
  }
  m_server.Parker().Forget(this);  // a parked connection has no thread to stop
  m_server.Intake().Forget(this);  // nor one that has not said anything yet
  m_server.Parker().Forget(this);  // handed from the intake to the workers meanwhile
  // What was queued last (the server's exit notice) may wait behind a write still under way on
  // the receive thread: until `lastWrites` that write may end and the rest follow it. A client
  // that does not take it by then is cut off with the shutdown, which also ends that write.
  if (m_handle >= 0) {
    std::unique_lock writing(m_writeMutex, std::defer_lock);
    if (writing.try_lock_until(lastWrites)) {
      while (TakeOutbox()) {
        if (m_broken.load() || WriteSending(&lastWrites) != WriteResult::Written) {
          m_sending.clear();
          m_sent = 0;
          break;
        }
      }
    }
  }
  ShutDown();
  std::lock_guard threadLock(m_threadMutex);
  m_thread.Join();
}
