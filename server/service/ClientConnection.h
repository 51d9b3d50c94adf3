// One TCP client: its socket, its protocol state (ClientAsker's session) and, while it needs one,
// its own receive thread. Until its first message has come whole the service's intake watches it
// without a thread (ConnectionIntake.h); then the parker's workers handle that message
// (ConnectionParker.h), joining what came into whole messages (CMessageAssembler) and handing
// each run of them to the dispatcher, which takes the server lock; a connection that has not
// said hello after them goes back to the intake until its next message. A client that has said
// hello is served by the workers from then on (Serve: what has come is read without waiting,
// dispatched and answered without waiting; a client whose address's turn is taken, or that takes
// its replies slowly, is not read meanwhile, and no worker waits for it). It is resumed on a
// receive thread of its own only when it needs one: after a failed login it waits out the delay
// there without the lock, then resumes (a peer that has gone meanwhile ends the connection at
// once); and a client alone that keeps asking is served by its thread's receive until another
// client is parked. The thread parks it again when it may. The connection ends when the peer
// closes, on an error, after request 103, after 64 KiB without a terminator, when no hello was
// completed within the service's hello time-out, or when the service stops (or evicts) the
// connection; it then tells the service, which takes the connection out of the client list and
// reaps it.
//
// Sending: SendReply runs under the server lock (dispatcher and notices) and queues the message
// in the connection's outbox, in the order of the calls; no socket call is made under the lock.
// The replies to a buffer of requests are written by the thread that dispatched it after the
// dispatch has released the server lock, all in one write; a message queued from anywhere else
// (a notice, a delayed login answer, a transfer's report) is handed to the service's outbox
// writer (OutboxWriter.h), which writes it without waiting. Writes are serialised per
// connection, so messages never interleave and leave in queue order.
//
// Owned by the CClientService.
#pragma once

#include "AddressTurn.h"
#include "ClientAsker.h"
#include "ClientPlaces.h"
#include "MessageAssembler.h"
#include "SmallStackThread.h"
#include "Socket.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class CClientService;

class CClientConnection : public CSocket, public ClientAsker {
 public:
  static constexpr int kReceiveSize = 1024;
  // The most that may wait in the outbox. Far above the replies to one received buffer; only a
  // client that has stopped taking its messages while notices keep coming reaches it.
  static constexpr std::size_t kMaxOutbox = 8 * 1024 * 1024;

  explicit CClientConnection(CClientService& server);
  ~CClientConnection() override;

  // Sets the socket options of an accepted connection (no delay, so a reply is not held back
  // waiting for an acknowledgement) and reads what has come: a whole first message goes to the
  // parker's workers at once, which list the connection first; else the connection goes to the
  // service's intake, where it waits without a thread until its first message is whole (or,
  // when neither can take it, it starts its receive thread). 1 on success.
  int StartReceiving();
  // The intake's calls (ConnectionIntake.h), on its thread. JoinClientList puts the connection
  // into the client list. ReadFirstMessage reads what has come, without waiting: Nothing while no
  // message is whole; Whole when one is (the workers, HandToWorkers, or else the receive thread,
  // which StartReceiveThread starts, handle it first); Ended when the peer closed or reset the connection, it was evicted or
  // stopped, or it sent 64 KiB without a terminator (logged). EndWithoutThread ends a connection
  // that never had a thread (`helloTimedOut`: its hello time-out ran out) as its receive thread
  // would.
  enum class FirstRead { Nothing, Whole, Ended };
  void JoinClientList();
  FirstRead ReadFirstMessage();
  bool StartReceiveThread();
  void EndWithoutThread(bool helloTimedOut);
  // Handles `count` bytes just received into the buffer; true when whole messages were handed
  // to the dispatcher. `intake`, when held (the read of a connection without a hello), is let go
  // once the bytes are joined and a hello among them is marked.
  bool OnReceive(int count, std::unique_lock<std::mutex>& intake);

  // Queues `text` + "||" and, unless the receive thread is dispatching this connection's own
  // requests, hands the connection to the outbox writer. A client that does not take its
  // messages within the service's send time-out, or has gone, or lets more than kMaxOutbox pile
  // up, is dropped: its socket is shut down, its receive loop ends, and later sends return -1
  // at once. Returns the bytes queued.
  int SendReply(const std::string& text) override;
  // The two halves of SendReply, for a notice to many connections: queue it on each (false
  // when the connection is, or is now, dropped), then have the outboxes written.
  bool QueueMessage(const std::string& text);
  // Writes the outbox, waiting for room at most the send time-out. Returns false when this
  // call dropped the client; it does not log (the caller then calls LogDropped). It leaves the
  // outbox to a write already under way, unless told to wait for that write to end.
  bool WriteOutbox(bool waitForWriter = false);
  // Writes what the socket takes now, never waiting (the outbox writer's half). Written:
  // nothing is left for the caller (all went out, another thread is writing and takes the rest,
  // or another thread dropped the client); Blocked: the socket is full; Dropped: this call
  // dropped the client (the caller then calls LogDropped).
  enum class WriteResult { Written, Blocked, Dropped };
  WriteResult WriteOutboxWithoutWaiting();
  // Drops the client because it has not taken what was sent to it in time (the outbox writer
  // calls it when the send time-out has run out); no log line (LogDropped). False when it was
  // dropped already.
  bool DropNotTaking();
  // The log line of a drop: that the client left (it sent 103, or its peer had closed the
  // connection), or that it does not take what is sent to it. Within its address's budget of
  // lines (RefusalLog.h) unless the client is logged in. Without the server lock or with it.
  void LogDropped();
  // Under the server lock: the receive thread is dispatching this connection's own requests
  // and writes its outbox afterwards.
  bool DefersSends() const { return m_deferSends; }
  bool IsLocal() const override { return false; }
  void Leave() override;
  std::string Description() const override;
  std::string Address() const override { return PeerHost(); }
  // Its address's turn (AddressTurn.h), shared by the address's connections; null before it has
  // a peer.
  CAddressTurn* Turn() const { return m_turn.get(); }
  bool AdmitLogLine(std::string& line, std::chrono::steady_clock::time_point now) override;
  std::shared_ptr<RefusalLogBudgets> LogBudgets() const override;
  bool HasRoomForHello(int clientClass, std::string_view name) override;
  LoginPlace AskLoginPlace() override;
  // Whether the peer has gone (it reset or closed the connection so that it takes nothing more,
  // or the connection was dropped, evicted or stopped): what it sent and the server has not yet
  // handled gets no more work.
  bool Gone() const override;
  void BetweenTurns() override;
  void DispatchBegins() override;
  void DispatchEnds() override;

  // The intake's hand-over of a connection whose first messages have come whole (CClientConnection
  // keeps them): the parker's workers handle them, no thread is made. False when it cannot be
  // handed over (the caller then starts its receive thread).
  bool HandToWorkers();

  // The parker's calls, on one of its workers. Serve, when a parked client has sent something
  // or closed, or its first messages wait: takes its address's turn or, when another connection
  // holds it, queues `waiter` on the turn and returns WaitTurn at once (AddressTurn.h); then
  // handles what waits, reads what has come without waiting, dispatches it and writes the
  // replies without waiting. Stay: the parker watches the socket again; WaitRoom: the replies
  // wait for room in the socket, and the client is not read until the outbox writer has written
  // them (AwaitRoom, then PostToWriter; the writer's OutboxWritten tells the parker);
  // WaitRoomThenEnd: likewise, and it ends then; OnThread: the connection is to be resumed on
  // its receive thread (Resume), which goes on after the dispatch (a failed login's wait);
  // Intake: it has not said hello, and goes back to the intake until its next message
  // (ReturnToIntake); Ended: what was queued has gone out and the connection is to end
  // (EndParked). Resume, ReturnToIntake and EndParked are called once the parker no longer
  // watches the socket. EndWithoutReading ends a parked connection that reads no more (its peer
  // has gone, or it was dropped): Ended, or WaitRoom when what is left must wait for room.
  enum class Served { Stay, WaitTurn, WaitRoom, WaitRoomThenEnd, OnThread, Intake, Ended };
  Served Serve(std::uint64_t waiter);
  Served EndWithoutReading();
  void AwaitRoom() { m_waitsForRoom.store(true); }
  void PostToWriter();
  // The outbox writer's call once it has written all that was queued (or another thread takes
  // the rest): a client whose reading waited for it is watched again.
  void OutboxWritten();
  void Resume();
  void ReturnToIntake();
  void EndParked();
  // The parker's call after the thread that parked the connection has ended: frees that thread
  // (its stack) unless the connection was resumed meanwhile.
  void JoinParkedThread();

  // Ends the receive loop from another thread (the service's stop) and waits for it. What is
  // queued still goes out, behind a write under way, until `lastWrites` at the latest.
  void StopAndJoin(std::chrono::steady_clock::time_point lastWrites);

  // Under the server lock: closes a connection that has not completed its hello to make room
  // for a new one. Its receive loop then ends as for a peer that closed; it no longer counts
  // against the connection caps.
  void Evict();
  // Where the connection stands in the pool of connections that have not said hello, for making
  // room for a new one (ClientPlaces.h): Kept once it has said hello or begun a login (under way
  // or done); HelloWaits while a whole hello waits (read, or still in the socket); LoginAsked while a login's first
  // message waits for its dispatch or the login waits for its place; AnswerWaits while a failed
  // login's answer waits (booked, waiting its turn, or given and not yet written); else Silent.
  // Needs no server lock (the accept thread's call).
  PoolStanding Standing();
  // Evicts the connection (as Evict) when it stands no higher than `standing` (it may have said
  // more since it was looked at); false when it was kept. Needs no server lock.
  bool EvictIfStanding(PoolStanding standing);
  // When the login whose answer waits failed, as of its last dispatch. Any thread.
  std::chrono::steady_clock::time_point LoginFailedAt() const { return m_loginFailedAt.load(); }
  // How many logins have failed on this connection, as of its last dispatch. Any thread.
  int LoginFailures() const { return m_loginFailures.load(); }
  bool Evicted() const { return m_evicted.load(); }
  // Whether a hello was accepted, or a login begun (under way or done), as of its last
  // dispatch. Any thread.
  bool HelloDone() const { return m_helloDone.load(); }
  bool LoginBegun() const { return m_loginBegun.load(); }
  // Whether a whole message has come on the connection. Any thread.
  bool SaidSomething() const { return m_saidSomething.load(); }
  // Whether a whole message has come that is not yet handled (read and waiting for its dispatch,
  // or still in the socket). Any thread.
  bool MessageWaits() const;
  // Whether the peer has closed its end (or reset the connection) already. Any thread.
  bool PeerFinishedSending() const;
  // The peer's address without its port ("127.0.0.1"); fixed once receiving has started.
  const std::string& PeerHost() const { return m_host; }

  int ClientClass() const { return Session().clientClass; }
  const std::string& ClientName() const { return Session().name; }
  int LoggedIn() const { return Session().loggedIn; }

 private:
  // Starts the receive thread (`list`: which first puts the connection into the client list).
  bool StartThread(bool list);
  // The receive loop; `dispatched`: resumed after a dispatch on the parker, whose replies, held
  // answer or end it goes on with.
  void ReceiveThread(bool dispatched);
  // Serve's work once the address's turn is held.
  Served ServeInTurn();
  // After a dispatch on a worker: what comes next for the connection, or Stay to read on.
  Served AfterServedDispatch();
  // Starts the receive thread again (`dispatched`: after a dispatch on a worker, whose replies,
  // held answer or end it goes on with); a connection without one ends.
  void StartOwnThread(bool dispatched);
  // Gives the address's turn back, and the connections queued for it to the parker.
  void GiveTurnBack();
  // Takes the address's turn and hands whole messages to the dispatcher; false when the peer
  // had gone and they were dropped unhandled.
  bool DispatchMessages(const std::string& complete);
  // Whether the connection was dropped, evicted or stopped (what Gone tells without asking the
  // socket).
  bool Ended() const;
  // The next receive into the buffer (waiting at most until the hello time-out for a
  // connection that has not said hello; such a connection's read takes `intake`, and returns
  // holding it, so that no eviction comes between the read and the mark of its hello).
  int ReceiveNext(std::unique_lock<std::mutex>& intake);
  // The receive thread's end once its client has been answered: hands the connection to the
  // parker. False, the thread going on, when the connection may not park (not registered, a
  // login parked, leaving or stopping) or the parker cannot take it.
  bool Park();
  // Waits out a parked failed login and resumes it, repeatedly; false when stopped meanwhile
  // or the peer has gone.
  bool WaitOutHeldLogin();
  // Waits until `until` unless the peer closes or resets its end, or the connection is stopped
  // or evicted (then false).
  bool PeerStaysUntil(std::chrono::steady_clock::time_point until);
  // Writes what the outbox holds, unless another thread is writing it already (that thread
  // then writes what was added too). Without the server lock or with it.
  void FlushOutbox();
  // Under m_writeMutex: moves the outbox behind what is left of m_sending; false when nothing
  // is left to write.
  bool TakeOutbox();
  // Under m_writeMutex: writes what is left of m_sending, waiting for room until `deadline`
  // (none: not at all). Returns Written, Blocked (only without a deadline) or Dropped.
  WriteResult WriteSending(const std::chrono::steady_clock::time_point* deadline);
  // Marks the connection dropped (`peerGone`: its peer had closed it) and shuts it down; false
  // when it was dropped already.
  bool Drop(bool peerGone);
  // Writes `line`, a line the peer caused: within its address's budget unless it is logged in.
  void LogPeerLine(std::string line);
  // After a dispatch, under the server lock: copies the session's state for the receive thread
  // and the lock-free readers.
  void CopySessionState();

  CClientService& m_server;
  std::mutex m_threadMutex;  // guards m_thread: started and joined by the intake, the parker and the stop
  CSmallStackThread m_thread;
  CMessageAssembler m_assembler;
  char m_buffer[kReceiveSize + 1] = {};
  std::string m_peer;
  std::string m_host;  // m_peer without its port
  std::atomic<bool> m_leaving{false};  // set under the server lock on the receive thread (request 103)
  bool m_held = false;     // the serving thread only: a failed login is held (copied under the lock)
  bool m_registered = false;  // the serving thread only: the hello was accepted (copied under the lock)
  std::chrono::steady_clock::time_point m_helloDeadline{};  // set before the receive thread starts
  std::atomic<bool> m_evicted{false};
  bool m_deferSends = false;  // under the server lock: the receive thread writes after its dispatch
  std::atomic<bool> m_broken{false};  // dropped after a failed send
  std::atomic<bool> m_peerGone{false};  // the failed send found the peer had closed
  // The session's login, copied under the server lock after each dispatch, for the lines that
  // are written without that lock.
  std::atomic<bool> m_loggedIn{false};

  std::mutex m_outboxMutex;  // guards m_outbox
  std::string m_outbox;      // messages queued and not yet written
  std::timed_mutex m_writeMutex;  // held by the one thread writing the outbox; guards m_sending
  std::string m_sending;     // taken from the outbox, written up to m_sent
  std::size_t m_sent = 0;

  // The whole first messages the intake read, for the receive thread it starts.
  std::string m_intakeMessages;
  // Read whole as the connection was accepted: the worker that takes it lists it first.
  bool m_listOnWorker = false;
  std::mutex m_intakeMutex;  // guards m_helloWaits, and m_assembler against EvictIfStanding
  // A hello of the hello's form, or a login's first message, has been read and not yet handled.
  enum class Waiting { Nothing, Hello, Login };
  Waiting m_helloWaits = Waiting::Nothing;
  // What waits for its dispatch, as read or still in the socket. Under m_intakeMutex.
  Waiting WaitingMessageLocked();
  PoolStanding StandingLocked();
  std::atomic<bool> m_helloDone{false};   // stored before m_helloWaits is cleared
  std::atomic<bool> m_loginBegun{false};  // likewise (under way or done, not waiting for a place)
  std::atomic<bool> m_saidSomething{false};
  std::atomic<bool> m_messageRead{false};  // a whole message read, its dispatch not yet ended
  std::atomic<bool> m_loginWaitsForPlace{false};  // likewise
  std::atomic<bool> m_loginAnswerWaits{false};  // likewise, and until an answer given is written
  std::atomic<bool> m_answerWaitsAsOfDispatch{false};  // as the last dispatch left it
  std::atomic<std::chrono::steady_clock::time_point> m_loginFailedAt{};  // stored before m_loginAnswerWaits
  std::atomic<int> m_loginFailures{0};                                   // stored before m_loginAnswerWaits
  // The dispatch turn of the connection's address: one connection of an address at a time
  // dispatches, so that the connections of one address compete for the server lock as one.
  std::shared_ptr<CAddressTurn> m_turn;
  // The serving thread only: a worker serves the connection and holds its address's turn.
  bool m_onWorker = false;
  // The parker waits for the outbox writer to write this connection's replies.
  std::atomic<bool> m_waitsForRoom{false};
  // A thread's take of the address's turn, unless the connection is gone meanwhile (then false);
  // `waited`: whether another connection held it first.
  bool TakeTurn(bool& waited);
  std::mutex m_stopMutex;  // also guards m_parked
  std::atomic<bool> m_stop{false};
  bool m_parked = false;  // the receive thread has ended (or is ending), the parker serves the connection
};
