// The client service: everything through which the server talks to its clients. It owns the
// request dispatcher, the listening socket with its accept thread, the TCP client connections
// (the client list, in order of acceptance), the self-test thread and the shared-memory link
// with its one local client, and it sends notices (ClientNotifier).
//
// The server object owns one and plugs in through ClientServiceHost (the server lock, the UPS
// mode, logging, the operator message) and RequestHandler (the requests beyond the
// dispatcher's own). At start it calls OpenTcpLink, or UseSharedMemory when TCP/IP is not
// usable; the poll step calls TakeLocalRequests; the server's stop calls Stop.
//
// Threads: the accept thread, the intake thread (connections until their hello), the parker's
// workers (every connection's requests, from its first message on), a receive thread only for a
// connection that needs one (a failed login's wait, a client alone), the outbox writer and the
// self-test thread run here. The client list and every dispatch are guarded by the server lock;
// no socket is written under it (notices are queued there and written by the outbox writer).
// Stop must be called without holding the server lock (it waits for the threads, which take
// it).
//
// The listener binds with address reuse whatever its port (0 too), so the connections a killed
// server left on the port do not keep the next server from it. A port that cannot be listened
// on all the same (another program has it) is not tried again: the server serves its one local
// client through shared memory from then on, and says so in the log.
#pragma once

#include "AddressTurn.h"
#include "ClientAsker.h"
#include "ClientPlaces.h"
#include "server/interfaces/ClientNotifier.h"
#include "ClientServiceHost.h"
#include "ClientServiceSettings.h"
#include "ConnectionIntake.h"
#include "ConnectionParker.h"
#include "OutboxWriter.h"
#include "PlaceTurns.h"
#include "RequestDispatcher.h"
#include "SharedMemoryLink.h"
#include "SmallStackThread.h"

#include <atomic>
#include <chrono>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CClientConnection;
class CListenSocket;

class CClientService : public ClientNotifier {
 public:
  CClientService(ClientServiceHost& host, ClientServiceSettings settings);
  ~CClientService() override;
  CClientService(const CClientService&) = delete;
  CClientService& operator=(const CClientService&) = delete;

  // Not owned; set before the link opens.
  void SetRequestHandler(RequestHandler* handler) { m_dispatcher.SetRequestHandler(handler); }

  // Opens the TCP link: the listening socket on `port` (0: any free port), its accept thread and
  // the self-test. When the socket cannot be created, bound or listened on, switches to the
  // shared-memory link instead. 1 when listening, 0 when it fell back.
  int OpenTcpLink(int port);

  // Switches to the shared-memory link: refused (0) while any TCP client is connected. Opens
  // both blocks, clears the local client's state, closes the listening socket so no TCP client
  // can act with the local client's login, tells the host and shows the operator message.
  // 1 when the server is (now) in shared-memory mode.
  int UseSharedMemory();

  // Dispatches one buffer: from `connection`, or from the local client when null.
  void ProcessRequests(CClientConnection* connection, const char* text, std::size_t length);

  // The poll step's intake in shared-memory mode: takes the request block and dispatches it.
  // While the local client waits out a failed login, its requests stay in the block. Call it
  // without the server lock: the wait for the block runs without it.
  void TakeLocalRequests();

  // Appends `text` + "||" to the reply block while a local client is attached. 1 always.
  int SendLocalReply(const std::string& text);

  void NotifyClients(const std::string& text, int code, int key) override;
  void NotifyAsker(std::uint64_t asker, const std::string& text, int code) override;

  // Stops accepting, gives the last notices and the writes under way at most the send time-out
  // or the settings' time for the last writes, whichever is shorter, to reach their clients (all
  // at once), ends and frees every connection (after waiting for its thread) and ends the
  // self-test. The shared-memory blocks stay until destruction. Without the server lock.
  void Stop();

  // Waits (at most `timeout`) until the client list holds `count` connections.
  bool WaitForClientCount(std::size_t count, std::chrono::milliseconds timeout);
  // Waits for the self-test thread to end (for an orderly stop and for tests).
  void WaitForSelfTest();

  // Under the server lock:
  bool TcpMode() const { return m_tcpMode; }
  bool LocalMode() const { return m_localMode; }
  const std::vector<CClientConnection*>& Clients() const { return m_clients; }
  ClientAsker& LocalClient() { return m_localClient; }
  bool LocalClientAttached() const { return m_localClient.attached; }
  // Whether a line that a connection from `address` could repeat at will may be written now: the
  // connections of one address share one budget, and those without a login one more with all
  // addresses (RefusalLog.h). Any thread, any lock.
  bool AdmitLogLine(const std::string& address, std::string& line, std::chrono::steady_clock::time_point now,
                    bool withoutLogin) {
    return m_refusalBudgets->Admit(address, line, now, withoutLogin);
  }
  // Those budgets, for lines about a connection that come after it has gone.
  const std::shared_ptr<RefusalLogBudgets>& LogBudgets() const { return m_refusalBudgets; }

  int ListeningPort() const { return m_listeningPort; }
  ClientServiceHost& Host() { return m_host; }
  CRequestDispatcher& Dispatcher() { return m_dispatcher; }
  const ClientServiceSettings& Settings() const { return m_settings; }
  // Writes what is queued for connections outside their own dispatch.
  COutboxWriter& Writer() { return m_writer; }
  // Watches idle connections that have no thread.
  CConnectionParker& Parker() { return m_parker; }
  // Watches new connections until their first message is whole.
  CConnectionIntake& Intake() { return m_intake; }
  // The addresses' turns at the places of the pool (ClientPlaces.h, rule 3).
  CPlaceTurns& PlaceTurns() { return m_placeTurns; }

  // For the listener and the connections. AddConnection gives a new connection a place in the
  // pool of connections that have not said hello, making room there by the order of
  // ClientPlaces.h, and closes one at once whose descriptor lies in the reserve kept for the
  // server's own files and programs. Neither it nor
  // TooManyEvictedOpen takes the server lock: the accept never waits for another connection's
  // requests (the places have a lock of their own, taken after the server lock where both are).
  void AddConnection(std::unique_ptr<CClientConnection> connection);
  // The same for a batch of connections accepted one after another (the pool is looked at once
  // for all of them); those refused are left in `batch`, to be closed by the caller.
  void AddConnections(std::vector<std::unique_ptr<CClientConnection>>& batch);
  // Whether so many evicted connections still hold their descriptors that new ones are to wait
  // in the backlog until their threads have closed them (each such close wakes the listener).
  bool TooManyEvictedOpen();
  // The intake's thread as it takes a new connection (or the connection's receive thread, first,
  // when the intake could not take it): the connection joins the client list (unless it has been
  // evicted or the service stops meanwhile).
  void ListClient(CClientConnection* connection);
  // The dispatch turn shared by the connections of `address` (CClientConnection). Any thread.
  std::shared_ptr<CAddressTurn> AddressTurn(const std::string& address);
  void RemoveClient(CClientConnection* connection);
  void OnReceiveLoopEnded(CClientConnection* connection);
  void ReapFinished();
  // A connection closed for want of a hello within the time-out (logged at most every ten
  // seconds, with the count).
  void NoteSilentConnectionClosed();
  // Under the server lock, at a hello of `clientClass` naming `name` on `asking`: whether the
  // share of the places it asks for has room for it (ClientPlaces.h), the registered clients
  // but `asking` counted. A shutdown client without login whose address holds its share, one
  // of them by the same name, takes the place of the oldest of that name (the same machine
  // connecting again while its old connection lingers); that one is closed. A refusal is logged
  // at most every ten seconds for each place, with the count.
  bool HasRoomForHello(const CClientConnection* asking, int clientClass, std::string_view name);
  // Under the server lock, at the first message of a login on `asking`, which has not said
  // hello, and again while that login waits: whether it may begin its login now. Logins under way
  // before a hello have a share of their own (LoginUnderWayPlaces), and count with the registered
  // monitoring clients and logged-in users against theirs (MonitorAndUserPlaces), so that they
  // keep the places of shutdown clients (ClientPlaces.h). A login waits while another waiting
  // login comes before it in the turns, or while the places are full (at most
  // kLoginsWaitingPerAddress of an address, for the hello time-out; a refusal is logged at most
  // every ten seconds). When it is first and the places are full, a login under way gives way to
  // it as ClientPlaces.h, rule 5, says.
  ClientAsker::LoginPlace AskLoginPlace(const CClientConnection* asking);
  static constexpr int kLoginsWaitingPerAddress = 2;


 private:
  class CLocalClient : public ClientAsker {
   public:
    explicit CLocalClient(CClientService& service) : m_service(service) {}
    int SendReply(const std::string& text) override { return m_service.SendLocalReply(text); }
    bool IsLocal() const override { return true; }
    void Leave() override { attached = false; }
    void Attach() override {
      if (!attached) RenewId();  // a client attaching anew is not the one that left
      attached = true;
    }
    std::string Description() const override { return "local client"; }
    bool attached = false;

   private:
    CClientService& m_service;
  };

  struct PoolView;
  // Under m_placesMutex: AddConnection's work, with the pool as `view` shows it (which it
  // updates); the log lines it writes go to `lines`. Takes `connection` when it gets a place;
  // else leaves it to the caller, which closes it.
  void AddConnectionLocked(std::unique_ptr<CClientConnection>& connection, PoolView& view,
                           std::vector<std::string>& lines);
  void TcpSelfTest();
  // Waits `delay` unless the service stops meanwhile (then true).
  bool StopRequestedWithin(std::chrono::milliseconds delay);
  void NoteClientCount();

  ClientServiceHost& m_host;
  ClientServiceSettings m_settings;
  CRequestDispatcher m_dispatcher;
  CSharedMemoryLink m_link;
  CLocalClient m_localClient;
  COutboxWriter m_writer;       // outlives the connections (declared before them)
  CConnectionParker m_parker;   // likewise
  CConnectionIntake m_intake;   // likewise

  // Under the server lock.
  std::unique_ptr<CListenSocket> m_listener;
  std::vector<CClientConnection*> m_clients;  // the client list
  // The turns of the addresses at the places of the pool (ClientPlaces.h, rule 3).
  CPlaceTurns m_placeTurns;
  // Under m_placesMutex (taken after the server lock where both are held).
  std::mutex m_placesMutex;
  std::vector<std::unique_ptr<CClientConnection>> m_connections;  // all live connections
  std::vector<std::unique_ptr<CClientConnection>> m_finished;     // loops ended, to be reaped
  std::atomic<bool> m_accepting{false};  // set under both locks
  std::atomic<int> m_evictedSinceLog{0};
  std::mutex m_turnsMutex;
  std::map<std::string, std::weak_ptr<CAddressTurn>> m_turns;  // by client address
  bool m_tcpMode = false;
  bool m_localMode = false;
  bool m_stopping = false;
  int m_listeningPort = 0;
  // A line that a flood of connections could repeat: written at most every ten seconds, with
  // how often it happened since the last one.
  struct CountedLogLine {
    std::chrono::steady_clock::time_point lastWritten{};
    int count = 0;
    // Counts one more; true when the line is to be written now (the caller then reads count
    // and calls Written).
    bool CountAndDue();
    void Written();
  };
  CountedLogLine m_refusedLog;       // under m_placesMutex
  CountedLogLine m_descriptorsLog;   // likewise; refused to keep the descriptors' reserve
  CountedLogLine m_silentLog;
  CountedLogLine m_loginRefusedLog;  // logins refused for want of a place
  CountedLogLine m_helloRefusedLog[3];  // by HelloPlace
  std::shared_ptr<RefusalLogBudgets> m_refusalBudgets = std::make_shared<RefusalLogBudgets>();

  CSmallStackThread m_selfTest;

  std::mutex m_stateMutex;  // the stop flag for waits and the mirrored client count
  std::condition_variable m_stateChanged;
  bool m_stopRequested = false;
  std::size_t m_clientCount = 0;
};
