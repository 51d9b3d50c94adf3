#include "ClientService.h"

#include "ClientConnection.h"
#include "ListenSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>
#include <unordered_map>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

namespace {

// The most connections the system lets wait for their accept: after a restart every client
// connects again at once, and a short queue would leave them waiting for SYN retries.
int ListenBacklog() {
  int backlog = SOMAXCONN;
  std::ifstream limit("/proc/sys/net/core/somaxconn");
  int system = 0;
  if (limit >> system && system > backlog) backlog = system;
  return backlog;
}
constexpr int kMessageStyleInformation = 64;
constexpr char kSharedMemoryMessage[] = "TCPIP port test failed.  TCPIP may not be properly initialized.";
constexpr auto kRefusalLogInterval = std::chrono::seconds(10);
// From this many receivers on, a notice is written on several threads at once.
constexpr std::size_t kParallelNoticeWrites = 32;
// Descriptors no connection may take: what the server opens for itself must still open when a
// flood of connections has taken all the others (during a power failure: the event and data
// logs, the profile and the DirtyShutdown state, the process-info library, the shutdown program
// with its pipes; at any time the log-file transfers, up to 34 files and 34 sockets).
constexpr rlim_t kDescriptorReserve = 128;

// The lowest descriptor a connection may not hold. The system gives the lowest free descriptor
// first, so a connection whose descriptor lies below it leaves the reserve above it free.
// An evicted connection keeps its descriptor until its own thread has seen the eviction, which on
// a busy machine lags behind the accept thread: past this many, a flood of connections that are
// evicted as they come would use up the descriptors, and a newcomer (a shutdown client) would be
// closed at once.
constexpr std::ptrdiff_t kMostEvictedOpen = 64;
// Ended connections waiting to be freed that wake the accept thread to free them.
constexpr std::size_t kFinishedBeforeWake = 32;

rlim_t DescriptorCeiling() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return RLIM_INFINITY;
  return limit.rlim_cur > 2 * kDescriptorReserve ? limit.rlim_cur - kDescriptorReserve : limit.rlim_cur / 2;
}

// A connection of the pool (ClientPlaces.h, rule 2) as room is made.
struct PoolEntry {
  CClientConnection* connection;
  std::string host;
  PoolStanding standing;
  LastTurn turn;  // its address's, looked up once room must be made
};

// Of the pool's connections that stand at `standing` (of `host` alone when given), the one that
// makes room first (ClientPlaces.h, rule 4): of the address holding most of the pool (a failed
// login: most failed logins waiting), the last in the turns (a failed login: the one that has
// failed most often, then the newest failure). Null when none stands so.
PoolEntry* RoomMaker(std::vector<PoolEntry>& pool, PoolStanding standing, const std::string* host) {
  const auto eligible = [&](const PoolEntry& entry) {
    return entry.standing == standing && (!host || entry.host == *host);
  };
  std::unordered_map<std::string_view, std::size_t> byAddress;
  for (const PoolEntry& entry : pool) {
    if (standing != PoolStanding::AnswerWaits || eligible(entry)) ++byAddress[entry.host];
  }
  const auto goesFirst = [&](const PoolEntry& a, const PoolEntry& b) {
    const std::size_t heldA = byAddress[a.host];
    const std::size_t heldB = byAddress[b.host];
    if (heldA != heldB) return heldA > heldB;
    if (standing == PoolStanding::AnswerWaits) {
      const auto failedA = std::make_tuple(a.connection->LoginFailures(), a.connection->LoginFailedAt());
      const auto failedB = std::make_tuple(b.connection->LoginFailures(), b.connection->LoginFailedAt());
      if (failedA != failedB) return failedA > failedB;
    }
    return ComesFirstInTurns(b.turn, b.connection->Id(), a.turn, a.connection->Id());
  };
  PoolEntry* chosen = nullptr;
  for (PoolEntry& entry : pool) {
    if (eligible(entry) && (!chosen || goesFirst(entry, *chosen))) chosen = &entry;
  }
  return chosen;
}

int NoticeWriterHelpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

}  // namespace

CClientService::CClientService(ClientServiceHost& host, ClientServiceSettings settings)
    : m_host(host),
      m_settings(std::move(settings)),
      m_dispatcher(host, {m_settings.authFilePath, m_settings.loginFailureDelay, m_settings.loginFailureSpacing}),
      m_link(host),
      m_localClient(*this),
      m_writer(m_settings.sendTimeout, NoticeWriterHelpers(), kParallelNoticeWrites) {
  m_dispatcher.SetDisplacedCloser([this](std::uint64_t asker) {
    // Under the server lock (the dispatch): the connection ends as for an eviction, without its
    // answer; its thread gives its place in the line back, which is gone already.
    for (CClientConnection* connection : m_clients) {
      if (connection->Id() == asker) connection->Evict();
    }
  });
}

CClientService::~CClientService() { Stop(); }

int CClientService::OpenTcpLink(int port) {
  {
    ServerLockGuard lock(m_host);
    if (m_listener) return 1;
    if (m_stopping || m_localMode) return 0;
    auto listener = std::make_unique<CListenSocket>(*this);
    // A client may connect the moment the port listens, and the accept thread takes it on at
    // once: the link is open for it before then (it is listed once this lock is let go).
    m_tcpMode = true;
    {
      std::lock_guard places(m_placesMutex);
      m_accepting = true;
    }
    // Bound even when the system picks the port, for the address reuse that Bind turns on: the
    // connections accepted on the port carry it, and without it the ones a killed server leaves
    // keep the next server from binding the port for a minute.
    errno = 0;  // a check that fails before any system call leaves no error of its own
    const char* failed = !listener->Create(0)                 ? "socket"
                         : !listener->Bind(port)              ? "bind"
                         : !listener->Listen(ListenBacklog()) ? "listen"
                                                              : nullptr;
    if (!failed) {
      m_listeningPort = listener->LocalPort();
      m_listener = std::move(listener);
      if (!m_selfTest.Start([this] { TcpSelfTest(); })) m_host.LogLine("The TCP self-test could not be started");
      return 1;
    }
    const std::string failure = std::string(failed) + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
    m_tcpMode = false;
    {
      std::lock_guard places(m_placesMutex);
      m_accepting = false;
    }
    m_host.LogLine("TCP port " + std::to_string(port) + " cannot be listened on (" + failure +
                   "): clients are served through shared memory");
  }
  UseSharedMemory();
  return 0;
}

int CClientService::UseSharedMemory() {
  {
    ServerLockGuard lock(m_host);
    if (m_localMode) return 1;
    if (m_stopping || !m_clients.empty()) return 0;
    {
      std::lock_guard places(m_placesMutex);
      m_accepting = false;
    }
    m_link.Open(m_settings.requestBlockName, m_settings.replyBlockName, m_settings.sharedMemoryGroup,
                m_settings.sharedMemoryLockTimeout);
    m_localClient.attached = false;
    m_localClient.Session() = ClientSession();
    m_tcpMode = false;
    m_localMode = true;
    // No TCP client may act with the local client's login from now on.
    if (m_listener) m_listener->StopAccepting();
  }
  m_host.OnSharedMemoryMode();
  m_host.ShowMessage(kSharedMemoryMessage, kMessageStyleInformation);
  return 1;
}

void CClientService::ProcessRequests(CClientConnection* connection, const char* text, std::size_t length) {
  if (connection) {
    m_dispatcher.ProcessRequests(*connection, text, length);
  } else {
    m_dispatcher.ProcessRequests(m_localClient, text, length);
  }
}

void CClientService::TakeLocalRequests() {
  {
    ServerLockGuard lock(m_host);
    if (!m_localMode) return;
    if (m_localClient.Session().held && (!m_dispatcher.ResumeHeld(m_localClient) || m_localClient.Session().held)) {
      return;
    }
  }
  // The wait for the request block is no wait of the server's: it runs without the server lock.
  // Only the poll step calls this, so nothing else changes the local client's state meanwhile.
  std::string text;
  if (!m_link.Take(text)) return;
  ServerLockGuard lock(m_host);
  m_dispatcher.ProcessRequests(m_localClient, text.data(), text.size());
}

int CClientService::SendLocalReply(const std::string& text) {
  ServerLockGuard lock(m_host);
  if (m_localClient.attached) m_link.Append(text + "||");
  return 1;
}

void CClientService::NotifyClients(const std::string& text, int code, int key) {
  ServerLockGuard lock(m_host);
  const std::string notice = std::to_string(code) + "," + text;
  if (m_localMode) {
    SendLocalReply(notice);
    return;
  }
  if (!m_tcpMode) return;
  // Queued here, written by the outbox writer once the lock is no longer needed for it.
  std::vector<CClientConnection*> writers;
  for (CClientConnection* connection : m_clients) {
    if (key != CLIENT_CLASS_ALL && connection->ClientClass() != key) continue;
    // A connection in the middle of its own dispatch writes its outbox when that ends.
    if (connection->QueueMessage(notice) && !connection->DefersSends()) writers.push_back(connection);
  }
  m_writer.Post(writers);
}

void CClientService::NotifyAsker(std::uint64_t asker, const std::string& text, int code) {
  ServerLockGuard lock(m_host);
  const std::string message = std::to_string(code) + "," + text;
  if (m_localMode) {
    if (m_localClient.attached && m_localClient.Id() == asker) SendLocalReply(message);
    return;
  }
  if (!m_tcpMode) return;
  for (CClientConnection* connection : m_clients) {
    if (connection->Id() != asker) continue;
    connection->SendReply(message);
    return;
  }
}

void CClientService::AddConnection(std::unique_ptr<CClientConnection> connection) {
  std::vector<std::unique_ptr<CClientConnection>> batch;
  batch.push_back(std::move(connection));
  AddConnections(batch);
}

// The connections as a batch of newcomers finds them: looked at once for the whole batch, so
// that a storm of connects costs one look a batch, not one a connection. A standing is asked
// (which may read the connection's socket) only when it decides something: whether the pool is
// full, whether a silent one of the newcomer's address stands beside it, and whom to close.
struct CClientService::PoolView {
  std::vector<CClientConnection*> live;  // not evicted as the batch began, and the batch's own
  std::vector<CClientConnection*> pool;  // of them, those that had not said hello, oldest first
  std::vector<PoolStanding> standings;   // of the pool, where `known`
  std::vector<bool> known;
  rlim_t descriptorCeiling = DescriptorCeiling();  // asked once a batch

  // Asked once a batch; a waiting hello is asked again (without reading its socket), since it may
  // have been refused and hold a place again.
  PoolStanding StandingOf(std::size_t i) {
    if (!known[i] || standings[i] == PoolStanding::HelloWaits) {
      standings[i] = pool[i]->Standing();
      known[i] = true;
    }
    return standings[i];
  }
  void Add(CClientConnection* connection, bool helloCame) {
    live.push_back(connection);
    pool.push_back(connection);
    standings.push_back(helloCame ? PoolStanding::HelloWaits : PoolStanding::Silent);
    known.push_back(helloCame);
  }
  std::size_t FromHost(const std::string& host) const {
    return static_cast<std::size_t>(std::count_if(live.begin(), live.end(), [&](const CClientConnection* connection) {
      return !connection->Evicted() && connection->PeerHost() == host;
    }));
  }
  // The places of the pool held (rule 2): a whole hello waiting to be answered holds none. The
  // standings are asked only when the count without them reaches `most`.
  std::size_t PlacesHeld(std::size_t most) {
    std::size_t held = 0;
    for (const CClientConnection* connection : pool) held += connection->Evicted() ? 0 : 1;
    if (held < most) return held;
    held = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (!pool[i]->Evicted() && StandingOf(i) != PoolStanding::HelloWaits) ++held;
    }
    return held;
  }
  bool SilentFrom(const std::string& host) {
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (!pool[i]->Evicted() && pool[i]->PeerHost() == host && StandingOf(i) == PoolStanding::Silent) return true;
    }
    return false;
  }
  // Before room is made: only those that hold places are left, every standing known.
  void Settle() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pool.size(); ++i) {
      if (pool[i]->Evicted() || StandingOf(i) == PoolStanding::HelloWaits) continue;
      pool[kept] = pool[i];
      standings[kept] = StandingOf(i);
      known[kept] = true;
      ++kept;
    }
    pool.resize(kept);
    standings.resize(kept);
    known.resize(kept);
  }
};

void CClientService::AddConnections(std::vector<std::unique_ptr<CClientConnection>>& batch) {
  std::vector<std::string> lines;  // written once the places' lock is let go
  {
    std::lock_guard places(m_placesMutex);
    if (!m_accepting.load()) return;  // the connections close as they are freed
    PoolView view;
    for (const auto& live : m_connections) {
      if (live->Evicted()) continue;
      view.live.push_back(live.get());
      if (live->HelloDone()) continue;
      view.pool.push_back(live.get());
    }
    view.standings.resize(view.pool.size(), PoolStanding::Silent);
    view.known.resize(view.pool.size(), false);
    for (auto& connection : batch) AddConnectionLocked(connection, view, lines);
  }
  for (const std::string& line : lines) m_host.LogLine(line);
  // A connection refused closes as the batch is freed, after its log line.
}

void CClientService::AddConnectionLocked(std::unique_ptr<CClientConnection>& connection, PoolView& view,
                                         std::vector<std::string>& lines) {
  if (static_cast<rlim_t>(connection->Handle()) >= view.descriptorCeiling) {
    if (m_descriptorsLog.CountAndDue()) {
      lines.push_back("Connection refused: the remaining descriptors are kept for the server's own files (" +
                      std::to_string(m_descriptorsLog.count) + " refused)");
      m_descriptorsLog.Written();
    }
    return;
  }
  // The pool (ClientPlaces.h, rule 2): the connections that have not said hello.
  // Registered clients, and those whose whole hello waits to be answered, count against their
  // address's connections only. A connection already evicted no longer counts.
  const std::string peer = connection->PeerAddress();
  const std::string host = peer.substr(0, peer.rfind(':'));
  std::string full;
  bool sameHostOnly = false;
  const auto most = static_cast<std::size_t>(std::max(1, m_settings.maxConnections));
  if (view.FromHost(host) >= static_cast<std::size_t>(std::max(1, m_settings.maxConnectionsPerAddress))) {
    full = std::to_string(m_settings.maxConnectionsPerAddress) + " connections from " + host;
    sameHostOnly = true;
  } else if (view.PlacesHeld(most) >= most) {
    full = std::to_string(m_settings.maxConnections) + " connections that have not said hello";
  }
  const bool silentFromHost = full.empty() && view.SilentFrom(host);
  // A newcomer whose whole hello has come already holds no place of the pool either: it needs
  // no room there, and is answered however the pool stands, also when its peer has finished
  // sending behind the hello.
  const bool helloCame = (!full.empty() || silentFromHost) && connection->Standing() == PoolStanding::HelloWaits;
  if (helloCame && !sameHostOnly) full.clear();
  // A connection whose peer has finished sending before it was even accepted, without a whole
  // hello, gets no place that another must make for it, nor one beside others of its address
  // that have said nothing yet: it is closed at once, which costs no thread (a flood of
  // connections that each send their requests and close keeps nobody waiting behind it).
  if (!helloCame && (!full.empty() || silentFromHost) && connection->PeerFinishedSending()) {
    if (m_refusedLog.CountAndDue()) {
      lines.push_back("Connection refused: its client had closed, " +
                      (full.empty() ? "beside others of its address that have not said hello"
                                    : full + " are the most allowed") +
                      " (" + std::to_string(m_refusedLog.count) + " refused)");
      m_refusedLog.Written();
    }
    return;
  }
  bool room = full.empty();
  std::vector<PoolEntry> pool;  // as room is made, in the view's order
  if (!room) {
    view.Settle();
    CTurnsLookedOnce turns(m_placeTurns);
    pool.reserve(view.pool.size());
    for (std::size_t i = 0; i < view.pool.size(); ++i) {
      std::string entryHost = view.pool[i]->PeerHost();
      const LastTurn turn = turns.Of(entryHost);
      pool.push_back({view.pool[i], std::move(entryHost), view.standings[i], turn});
    }
  }
  // Rule 4, in its order: each standing in turn, of the address alone when it is the address
  // that is full. The address of the one closed has had its turn (rule 3).
  for (const PoolStanding standing : {PoolStanding::Silent, PoolStanding::AnswerWaits, PoolStanding::LoginAsked}) {
    while (!room) {
      PoolEntry* chosen = RoomMaker(pool, standing, sameHostOnly ? &host : nullptr);
      if (!chosen) break;
      room = chosen->connection->EvictIfStanding(standing);
      if (room) m_placeTurns.Took(chosen->host, std::chrono::steady_clock::now());
      // Either way it no longer stands so: one that has said more since is looked at no more.
      chosen->standing = PoolStanding::Kept;
      view.standings[static_cast<std::size_t>(chosen - pool.data())] = PoolStanding::Kept;
    }
  }
  if (!room) {
    if (m_refusedLog.CountAndDue()) {
      lines.push_back("Connection refused: " + full + " are the most allowed (" + std::to_string(m_refusedLog.count) +
                      " refused)");
      m_refusedLog.Written();
    }
    return;
  }
  if (!full.empty()) ++m_evictedSinceLog;
  if (!connection->StartReceiving()) {
    std::string line = "Connection refused: no receive thread could be started";
    if (connection->AdmitLogLine(line, std::chrono::steady_clock::now())) lines.push_back(line);
    return;
  }
  view.Add(connection.get(), helloCame);
  m_connections.push_back(std::move(connection));
}

void CClientService::ListClient(CClientConnection* connection) {
  ServerLockGuard lock(m_host);
  if (m_stopping || !m_tcpMode || connection->Evicted()) return;
  m_clients.push_back(connection);
  NoteClientCount();
}

std::shared_ptr<CAddressTurn> CClientService::AddressTurn(const std::string& address) {
  std::lock_guard lock(m_turnsMutex);
  if (m_turns.size() >= 1024) std::erase_if(m_turns, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<CAddressTurn> turn = m_turns[address].lock();
  if (!turn) {
    turn = std::make_shared<CAddressTurn>(m_parker);
    m_turns[address] = turn;
  }
  return turn;
}

bool CClientService::TooManyEvictedOpen() {
  std::lock_guard places(m_placesMutex);
  return std::count_if(m_connections.begin(), m_connections.end(),
                       [](const auto& connection) { return connection->Evicted(); }) >= kMostEvictedOpen;
}

void CClientService::NoteSilentConnectionClosed() {
  ServerLockGuard lock(m_host);
  if (!m_silentLog.CountAndDue()) return;
  m_host.LogLine("Connections closed without a hello: " + std::to_string(m_silentLog.count) + " after the time-out, " +
                 std::to_string(m_evictedSinceLog.exchange(0)) + " to make room for new ones");
  m_silentLog.Written();
}

bool CClientService::HasRoomForHello(const CClientConnection* asking, int clientClass, std::string_view name) {
  const HelloPlace place = HelloPlaceOf(clientClass, asking->LoggedIn() != 0);
  const std::string address = asking->PeerHost();
  PlacesHeld held;
  CClientConnection* sameMachine = nullptr;  // the oldest shutdown client of this address and name
  for (CClientConnection* client : m_clients) {
    if (client == asking || client->Evicted() || !client->Session().helloReceived) continue;
    switch (HelloPlaceOf(client->ClientClass(), client->LoggedIn() != 0)) {
      case HelloPlace::Monitor:
        ++held.monitors;
        break;
      case HelloPlace::LoggedInUser:
        ++held.loggedInUsers;
        break;
      case HelloPlace::ShutdownClient:
        ++held.shutdownClients;
        if (client->PeerHost() != address) break;
        ++held.shutdownClientsFromAddress;
        // Exactly the name it registered with: request 121 lists the names to anyone, and a
        // match in any case would let another client on the address close this one.
        if (!sameMachine && client->ClientName() == name) sameMachine = client;
        break;
    }
  }
  PlaceShare full = FullShare(held, place, m_settings.maxConnections);
  if (full == PlaceShare::AddressShutdownClients && sameMachine) {
    --held.shutdownClients;
    --held.shutdownClientsFromAddress;
    full = FullShare(held, place, m_settings.maxConnections);
    if (full == PlaceShare::None) {
      sameMachine->Evict();
      m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), sameMachine), m_clients.end());
      NoteClientCount();
      return true;
    }
  }
  if (full == PlaceShare::None) return true;
  CountedLogLine& log = m_helloRefusedLog[static_cast<int>(place)];
  if (log.CountAndDue()) {
    m_host.LogLine(NoRoomLogLine(place, full, m_settings.maxConnections, address) + " (" + std::to_string(log.count) +
                   " refused)");
    log.Written();
  }
  return false;
}

ClientAsker::LoginPlace CClientService::AskLoginPlace(const CClientConnection* asking) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  const std::string address = asking->PeerHost();
  const bool askingWaits = asking->Session().loginWaitsForPlace;
  int held = 0;  // registered monitoring clients and logged-in users, and logins before a hello
  int underWay = 0;
  std::map<std::string, std::vector<CClientConnection*>> loginsUnderWay;  // before a hello, by address
  CClientConnection* longestUnproved = nullptr;  // the login under way longest without its proof
  const CClientConnection* next = asking;
  int ownWaiting = 0;
  // The login waiting whose turn it is: the first in the turns (ClientPlaces.h, rule 3).
  CTurnsLookedOnce turns(m_placeTurns);
  LastTurn nextTurn = turns.Of(address);
  for (CClientConnection* client : m_clients) {
    if (client == asking || client->Evicted()) continue;
    const ClientSession& session = client->Session();
    if (session.helloReceived) {
      if (HelloPlaceOf(client->ClientClass(), client->LoggedIn() != 0) != HelloPlace::ShutdownClient) ++held;
      continue;
    }
    if (session.loggedIn) {
      ++held;
    } else if (session.login && session.loginWaitsForPlace) {
      const std::string host = client->PeerHost();
      if (host == address) ++ownWaiting;
      const LastTurn turn = turns.Of(host);
      if (ComesFirstInTurns(turn, client->Id(), nextTurn, next->Id())) {
        next = client;
        nextTurn = turn;
      }
    } else if (session.login && session.login->AwaitingProof()) {
      ++held;
      ++underWay;
      loginsUnderWay[client->PeerHost()].push_back(client);  // in the order they joined the list
      // One whose proof has come (it waits to be handled) has not held its challenge unanswered.
      if ((!longestUnproved || session.loginBegunAt < longestUnproved->Session().loginBegunAt) && !client->MessageWaits()) {
        longestUnproved = client;
      }
    }
  }
  const auto refuse = [&] {
    m_placeTurns.Took(address, now);
    if (m_loginRefusedLog.CountAndDue()) {
      m_host.LogLine("Login refused (" + asking->Description() + "): " +
                     std::to_string(LoginUnderWayPlaces(m_settings.maxConnections)) +
                     " logins under way before a hello are the most allowed, and " +
                     std::to_string(MonitorAndUserPlaces(m_settings.maxConnections)) +
                     " monitoring clients, logged-in users and logins together, the other places are kept for "
                     "shutdown clients (" + std::to_string(m_loginRefusedLog.count) + " refused)");
      m_loginRefusedLog.Written();
    }
    return ClientAsker::LoginPlace::Refused;
  };
  const auto wait = [&] {
    // A login that has waited its hello time-out gives up; an address waits with few at a time.
    if (askingWaits ? now - asking->Session().loginWaitSince >= m_settings.helloTimeout
                    : ownWaiting >= kLoginsWaitingPerAddress) {
      return refuse();
    }
    return ClientAsker::LoginPlace::Wait;
  };
  const auto give = [&] {
    m_placeTurns.Took(address, now);
    return ClientAsker::LoginPlace::Granted;
  };
  const auto close = [&](CClientConnection* login) {
    m_placeTurns.Took(login->PeerHost(), now);
    login->Evict();
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), login), m_clients.end());
    NoteClientCount();
  };
  // The login first in the turns goes first; the others wait.
  if (next != asking) return wait();
  if (held < MonitorAndUserPlaces(m_settings.maxConnections) && underWay < LoginUnderWayPlaces(m_settings.maxConnections)) {
    return give();
  }
  // The address holding most logins under way gives up its newest, while it holds more than the
  // asker's address would.
  const std::size_t own = loginsUnderWay.count(address) ? loginsUnderWay[address].size() : 0;
  const std::vector<CClientConnection*>* most = nullptr;
  for (const auto& [host, logins] : loginsUnderWay) {
    if (!most || logins.size() > most->size()) most = &logins;
  }
  if (most && most->size() >= own + 2) {
    close(most->back());
    return give();
  }
  // Else a login whose proof has not come within the grace gives its place to the first in the
  // turns: a client in its exchange sends its proof as soon as it has the challenge.
  if (longestUnproved && now - longestUnproved->Session().loginBegunAt >= m_settings.loginProofGrace) {
    close(longestUnproved);
    return give();
  }
  return wait();
}

bool CClientService::CountedLogLine::CountAndDue() {
  ++count;
  return lastWritten == std::chrono::steady_clock::time_point() ||
         std::chrono::steady_clock::now() - lastWritten >= kRefusalLogInterval;
}

void CClientService::CountedLogLine::Written() {
  lastWritten = std::chrono::steady_clock::now();
  count = 0;
}

void CClientService::RemoveClient(CClientConnection* connection) {
  ServerLockGuard lock(m_host);
  m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), connection), m_clients.end());
  NoteClientCount();
}

void CClientService::OnReceiveLoopEnded(CClientConnection* connection) {
  ServerLockGuard lock(m_host);
  bool wakeAccept = false;
  if (m_stopping) return;  // Stop owns every connection now and frees it
  // A connection that ended having said nothing has had its address's turn (ClientPlaces.h, rule
  // 3), as one closed to make room has: a storm of connections that close themselves comes last.
  if (!connection->SaidSomething()) m_placeTurns.Took(connection->PeerHost(), std::chrono::steady_clock::now());
  connection->ForgetHandle();
  m_writer.Forget(connection);  // before its socket closes: the writer may be writing to it
  m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), connection), m_clients.end());
  {
    // Closed under the places' lock, which the room-making (which may shut it down) and the
    // accept thread's freeing (ReapFinished) both take: once closed, its descriptor's number may
    // be another socket's at once, which nobody may then shut down or write to in its name.
    std::lock_guard places(m_placesMutex);
    connection->Close();
    const auto owned = std::find_if(m_connections.begin(), m_connections.end(),
                                    [connection](const auto& item) { return item.get() == connection; });
    if (owned != m_connections.end()) {
      m_finished.push_back(std::move(*owned));
      m_connections.erase(owned);
    }
    wakeAccept = connection->Evicted() || m_finished.size() >= kFinishedBeforeWake;
  }
  NoteClientCount();
  // The accept thread frees it (the thread calling this has then ended), with its next
  // connections or within a second; it is woken at once only when it may be waiting for an
  // evicted connection's descriptor (TooManyEvictedOpen), or when many wait to be freed.
  if (m_listener && wakeAccept) m_listener->Wake();
}

void CClientService::ReapFinished() {
  std::vector<std::unique_ptr<CClientConnection>> done;
  {
    std::lock_guard places(m_placesMutex);
    done.swap(m_finished);
  }
  done.clear();  // joins each receive thread, which has left its loop already
}

void CClientService::Stop() {
  std::unique_ptr<CListenSocket> listener;
  std::vector<std::unique_ptr<CClientConnection>> connections;
  {
    ServerLockGuard lock(m_host);
    m_stopping = true;
    listener = std::move(m_listener);
    std::lock_guard places(m_placesMutex);
    m_accepting = false;
    connections = std::move(m_connections);
    for (auto& finished : m_finished) connections.push_back(std::move(finished));
    m_connections.clear();
    m_finished.clear();
    for (auto& connection : connections) connection->ForgetHandle();
    m_clients.clear();
    NoteClientCount();
  }
  {
    std::lock_guard lock(m_stateMutex);
    m_stopRequested = true;
  }
  m_stateChanged.notify_all();
  m_parker.Stop();  // parked connections stay parked until each is stopped below
  m_intake.Stop();  // likewise the connections that have not spoken
  listener.reset();
  // The last notices (the server's exit) go out to every client at once, and behind writes
  // still under way; clients that do not read cost the stop no more than the send time-out or
  // the time for the last writes, whichever is shorter, all together.
  const auto lastWrites = std::chrono::steady_clock::now() + std::min(m_settings.sendTimeout, m_settings.lastWritesTime);
  m_writer.Drain(lastWrites);
  m_writer.Stop();
  for (auto& connection : connections) connection->StopAndJoin(lastWrites);
  connections.clear();
  m_selfTest.Join();
}

bool CClientService::WaitForClientCount(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_stateMutex);
  return m_stateChanged.wait_for(lock, timeout, [&] { return m_clientCount == count; });
}

void CClientService::WaitForSelfTest() { m_selfTest.Join(); }

void CClientService::NoteClientCount() {
  {
    std::lock_guard lock(m_stateMutex);
    m_clientCount = m_clients.size();
  }
  m_stateChanged.notify_all();
}

bool CClientService::StopRequestedWithin(std::chrono::milliseconds delay) {
  std::unique_lock lock(m_stateMutex);
  return m_stateChanged.wait_for(lock, delay, [this] { return m_stopRequested; });
}

void CClientService::TcpSelfTest() {
  // Connecting to the loopback address shows that the stack and the listening socket work,
  // without a name lookup that might wait on a resolver.
  CSocket probe;
  if (!probe.Create(0)) {
    UseSharedMemory();
    return;
  }
  if (StopRequestedWithin(m_settings.selfTestDelay)) return;
  const int port = m_listeningPort;
  if (!probe.ConnectTo("127.0.0.1", port)) {
    if (StopRequestedWithin(m_settings.selfTestRetry)) return;
    if (!probe.Create(0) || !probe.ConnectTo("127.0.0.1", port)) {
      m_host.LogLine("TCP self-test: port " + std::to_string(port) + " does not accept connections");
      UseSharedMemory();
      return;
    }
  }
  StopRequestedWithin(m_settings.selfTestHold);
  probe.Close();
}
