// The one who sent a request: a TCP connection, or the one local client of the shared-memory
// link. The dispatcher answers it through SendReply and keeps the protocol state of each asker
// in its ClientSession. Every operation runs under the server lock.
#pragma once

#include "LoginExchange.h"
#include "RefusalLog.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Protocol state of one asker. Starts empty: class 0, no hello, not logged in.
struct ClientSession {
  std::string name;          // from the hello; empty until a hello names it
  int clientClass = 0;       // CLIENT_CLASS_*, from the hello
  int loggedIn = 0;          // 1 after a successful login, until 107 (or the connection ends)
  int helloReceived = 0;
  int major = 0;
  int minor = 0;
  std::string userName;      // who logged in, for the log
  std::unique_ptr<CLoginExchange> login;  // a login exchange waiting for its proof
  // A login begun before the hello that found every place held: its challenge is held (`held`)
  // until it gets a place in its address's turn. Since when it waits, and since when the
  // exchange holds its place.
  bool loginWaitsForPlace = false;
  std::chrono::steady_clock::time_point loginWaitSince{};
  std::chrono::steady_clock::time_point loginBegunAt{};
  RefusalLogBudget refusalLog;            // the local client's budget of refusal lines

  // After a failed login, or a request refused for want of room, the asker's answer and the rest
  // of its buffer wait until `resumeAt`; the caller waits without the server lock and then calls
  // CRequestDispatcher::ResumeHeld.
  bool held = false;
  bool heldLoginAnswer = false;  // the held answer is a failed login's, booked with the login throttle
  std::chrono::steady_clock::time_point loginFailedAt{};  // when the login whose answer is held failed
  int loginFailures = 0;  // failed logins on this connection (a guesser's run up; an operator's one)
  // A failed login's answer waiting for its turn to be booked, under this ticket (0: none).
  std::uint64_t loginAnswerTurn = 0;
  std::chrono::steady_clock::time_point resumeAt{};
  std::string heldReply;
  std::string heldRest;

  // Holds `reply`, and what the asker sent after the request it answers, until `at`; without
  // `at` (no answer may be booked for it: CLoginThrottle) the asker gets no answer and is closed
  // at once (closeAtOnce).
  void HoldAnswer(std::string reply, std::optional<std::chrono::steady_clock::time_point> at) {
    if (!at) {
      closeAtOnce = true;
      return;
    }
    held = true;
    heldLoginAnswer = false;
    loginAnswerTurn = 0;
    resumeAt = *at;
    heldReply = std::move(reply);
    heldRest.clear();
  }

  // A request that may not even wait for its answer: the asker leaves at once, and the rest of
  // its buffer is not handled.
  bool closeAtOnce = false;
};

class ClientAsker;

// How work that outlives a dispatch (a log-file transfer) answers its asker later. Read and
// cleared under the server lock only: Asker() is the asker while it may still be answered, null
// once its connection has ended (the asker may be freed after that).
class ClientAskerHandle {
 public:
  explicit ClientAskerHandle(ClientAsker* asker) : m_asker(asker) {}
  ClientAsker* Asker() const { return m_asker; }
  void Forget() { m_asker = nullptr; }

 private:
  ClientAsker* m_asker;
};

class ClientAsker {
 public:
  virtual ~ClientAsker() {
    if (m_askerHandle) m_askerHandle->Forget();
  }

  // The handle of this asker (made at the first call). Under the server lock.
  const std::shared_ptr<ClientAskerHandle>& AskerHandle() {
    if (!m_askerHandle) m_askerHandle = std::make_shared<ClientAskerHandle>(this);
    return m_askerHandle;
  }
  // Under the server lock, before the asker may be freed: later answers through the handle
  // are dropped.
  void ForgetHandle() {
    if (m_askerHandle) m_askerHandle->Forget();
  }

  // Sends one message: `text` plus "||". Returns the bytes sent or -1; callers may ignore it.
  virtual int SendReply(const std::string& text) = 0;
  // True for the local client of the shared-memory link.
  virtual bool IsLocal() const = 0;
  // Request 103: a connection leaves the client list (its receive thread closes it when the
  // current buffer is done); the local client is detached.
  virtual void Leave() = 0;
  // A hello attaches the local client: an accepted one before its reply, a refused one after it
  // (so a refused first hello gets no reply). Connections need nothing.
  virtual void Attach() {}
  // Under the server lock, at a hello of `clientClass` naming `name`: whether the share of the
  // places it asks for (ClientPlaces.h) has room for it (a connection asks its service; the one
  // local client always has its place).
  virtual bool HasRoomForHello(int /*clientClass*/, std::string_view /*name*/) { return true; }
  // Under the server lock, at the first message of a login before the hello (and again while it
  // waits): whether the places that logged-in users' clients and logins under way may hold have
  // room for one more now (a connection asks its service, which may close another login under way
  // to make it), whether it is to wait for one, or whether it is refused. The local client always
  // has its place.
  enum class LoginPlace { Granted, Wait, Refused };
  virtual LoginPlace AskLoginPlace() { return LoginPlace::Granted; }
  // Under the server lock, before and after the dispatcher handles a buffer of the asker's (or
  // resumes a parked one): a connection writes the replies itself once the dispatch is over, and
  // takes a copy of its session's state for its lock-free readers.
  virtual void DispatchBegins() {}
  virtual void DispatchEnds() {}
  // Whether the asker has gone (a connection whose peer has reset or closed it, or which was
  // dropped or evicted): the rest of its buffer is not handled. Any thread.
  virtual bool Gone() const { return false; }
  // Between two turns of a long buffer, without the server lock: a connection whose peer has
  // finished sending writes the replies so far, so that a peer that has closed altogether shows
  // it (its system refuses them) before more of its requests are handled.
  virtual void BetweenTurns() {}
  // "127.0.0.1:40112" or "local client", for log lines.
  virtual std::string Description() const = 0;
  // Who the asker is for limits that count per client machine: the peer's address without its
  // port for a connection.
  virtual std::string Address() const { return Description(); }
  // Whether a line about the asker that it could repeat at will (RefusalLog.h) may be written
  // now; appends the count of those left out before it. A connection shares the budget of its
  // address (any thread); the local client has its own (under the server lock).
  virtual bool AdmitLogLine(std::string& line, std::chrono::steady_clock::time_point now) {
    return AdmitToBudget(m_session.refusalLog, line, now);
  }
  // The budgets AdmitLogLine uses, kept by work that outlives the asker (a log-file transfer
  // that ends after its connection), so that its lines count where the asker's would; null for
  // the local client, which has its own budget and stays.
  virtual std::shared_ptr<RefusalLogBudgets> LogBudgets() const { return nullptr; }

  ClientSession& Session() { return m_session; }
  const ClientSession& Session() const { return m_session; }

  // The asker's id, never 0 and never given twice in the server's life: what a request that is
  // answered later (a UPS control the UPS refuses) keeps instead of the asker itself, which may
  // be gone by then.
  std::uint64_t Id() const { return m_id; }

 protected:
  // A new client behind the same asker (the local client attached anew) gets a new id.
  void RenewId() { m_id = NextId(); }

 private:
  static std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
  }

  ClientSession m_session;
  std::uint64_t m_id = NextId();
  std::shared_ptr<ClientAskerHandle> m_askerHandle;
};
