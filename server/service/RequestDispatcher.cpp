#include "RequestDispatcher.h"
#include "common/ProtocolCodes.h"

#include "ClientPlaces.h"
#include "RequestTable.h"
#include "handlers/ProtocolValues.h"

#include <algorithm>
#include <sched.h>
#include "server/model/IniSectionReader.h"
#include "common/Scram.h"
#include "server/interfaces/ClientNotifier.h"

namespace {

constexpr int kServerMajor = 10;
constexpr int kServerMinor = 1;
constexpr char kLoginRefused[] = "106,Invalid username/password";
// The longest host name (a fully qualified one).
constexpr std::size_t kMaxClientName = 253;
// How many requests of one buffer are handled in one hold of the server lock: a client that
// pipelines many holds it no longer than a few requests take before others get their turn.
constexpr int kRequestsPerTurn = 16;
// How often a login waiting for its place, or a failed login's answer waiting for its turn to be
// booked, looks whether its turn has come.
constexpr std::chrono::milliseconds kLoginPlaceLook{50};

// A user name for the log: the client's text, quoted (a refused login's name is whatever the
// client sent).
std::string LoggedUserName(std::string_view name) { return LogQuote(name, kMostLoggedUserName); }

}  // namespace

bool RequestContext::LocalMode() const { return m_asker.IsLocal(); }
bool RequestContext::LoggedIn() const { return m_asker.Session().loggedIn != 0; }
void RequestContext::Reply(const std::string& text) { m_asker.SendReply(text); }
void RequestContext::RefuseNotLoggedIn() { m_asker.SendReply("904"); }

CRequestDispatcher::CRequestDispatcher(ClientServiceHost& host, Settings settings)
    : m_host(host),
      m_settings(std::move(settings)),
      m_throttle(m_settings.loginFailureDelay, m_settings.loginFailureSpacing, CLoginThrottle::kMostHeldPerAddress,
                 CLoginThrottle::kMostHeldInAll) {}

const std::string& CRequestDispatcher::StandInSecret() {
  if (m_secret.empty()) m_secret = LoadStandInSecret(m_settings.authFilePath + ".key");
  return m_secret;
}

void CRequestDispatcher::SetRequestHandler(RequestHandler* handler) {
  ServerLockGuard lock(m_host);
  m_handler = handler;
}

void CRequestDispatcher::ProcessRequests(ClientAsker& asker, const char* text, std::size_t length) {
  if (!text || length == 0) return;
  const std::string buffer(text, length);
  ServerLockGuard lock(m_host);
  asker.DispatchBegins();
  RunBuffer(asker, buffer, false);
  asker.DispatchEnds();
}

bool CRequestDispatcher::ResumeHeld(ClientAsker& asker) {
  ServerLockGuard lock(m_host);
  asker.DispatchBegins();
  const bool resumed = ResumeHeldLocked(asker);
  asker.DispatchEnds();
  return resumed;
}

bool CRequestDispatcher::ResumeHeldLocked(ClientAsker& asker) {
  ClientSession& session = asker.Session();
  const auto now = std::chrono::steady_clock::now();
  if (!session.held || now < session.resumeAt) return false;
  if (session.loginAnswerTurn != 0) {
    // A failed login's answer waiting for its turn: booked once its turn has come, then it waits
    // out its time like any other.
    const CLoginThrottle::Turn turn = m_throttle.TakeTurn(session.loginAnswerTurn, now);
    if (turn.kind == CLoginThrottle::Turn::Kind::Waits) {
      session.resumeAt = now + kLoginPlaceLook;
      return false;
    }
    session.loginAnswerTurn = 0;
    if (turn.kind == CLoginThrottle::Turn::Kind::None) {  // displaced from the line: no answer
      session.held = false;
      session.heldLoginAnswer = false;
      session.heldReply.clear();
      session.heldRest.clear();
      asker.Leave();
      return true;
    }
    session.resumeAt = turn.answer;
    if (now < session.resumeAt) return false;
  }
  if (session.loginWaitsForPlace) {
    // A login waiting for its place looks again for its turn, until its wait runs out.
    const ClientAsker::LoginPlace place = asker.AskLoginPlace();
    if (place == ClientAsker::LoginPlace::Wait) {
      session.resumeAt = now + kLoginPlaceLook;
      return false;
    }
    session.loginWaitsForPlace = false;
    if (place == ClientAsker::LoginPlace::Refused) {
      session.held = false;
      session.heldReply.clear();
      session.heldRest.clear();
      session.login.reset();
      asker.SendReply(NoRoomReply(HelloPlace::LoggedInUser));
      asker.Leave();
      return true;
    }
    session.loginBegunAt = now;
  }
  session.held = false;
  session.heldLoginAnswer = false;
  const std::string reply = std::move(session.heldReply);
  const std::string rest = std::move(session.heldRest);
  session.heldReply.clear();
  session.heldRest.clear();
  asker.SendReply(reply);
  RunBuffer(asker, rest, true);
  return true;
}

void CRequestDispatcher::DropHeld(ClientAsker& asker) {
  ServerLockGuard lock(m_host);
  ClientSession& session = asker.Session();
  if (!session.held) return;
  session.loginWaitsForPlace = false;
  const auto now = std::chrono::steady_clock::now();
  if (session.loginAnswerTurn != 0) {
    m_throttle.Withdraw(session.loginAnswerTurn, now);
  } else if (session.heldLoginAnswer) {
    m_throttle.Release(asker.Address(), session.resumeAt, now);
  }
  session.loginAnswerTurn = 0;
  session.held = false;
  session.heldLoginAnswer = false;
  session.heldReply.clear();
  session.heldRest.clear();
}

void CRequestDispatcher::RunBuffer(ClientAsker& asker, std::string_view buffer, bool continuation) {
  std::size_t start = 0;
  std::size_t end = buffer.find("||");
  // A buffer without any terminator is one message; a continuation is always after one.
  std::string_view message =
      end != std::string_view::npos ? buffer.substr(0, end) : (continuation ? std::string_view() : buffer);
  int handled = 0;
  while (!message.empty()) {
    if (handled > 0 && handled % kRequestsPerTurn == 0) {
      // Others take their turn at the server lock (the caller holds it once, so it is free
      // now); an asker that has gone meanwhile gets no more of its requests handled.
      m_host.UnlockServer();
      asker.BetweenTurns();
      sched_yield();
      m_host.LockServer();
      if (asker.Gone()) return;
    }
    ++handled;
    DispatchMessage(asker, message, buffer.substr(start));
    if (asker.Session().closeAtOnce) {
      asker.Session().closeAtOnce = false;
      asker.Leave();
      return;
    }
    if (asker.Session().held) {
      asker.Session().heldRest = end == std::string_view::npos ? std::string() : std::string(buffer.substr(end + 2));
      return;
    }
    if (end == std::string_view::npos) return;
    start = end + 2;
    end = buffer.find("||", start);
    message = end == std::string_view::npos ? std::string_view() : buffer.substr(start, end - start);
  }
}

void CRequestDispatcher::DispatchMessage(ClientAsker& asker, std::string_view message, std::string_view rest) {
  const std::size_t comma = message.find(',');
  const int code = LenientInt(message.substr(0, comma));
  const std::string_view fields = comma == std::string_view::npos ? std::string_view() : message.substr(comma + 1);
  ClientSession& session = asker.Session();

  if (IsIgnoredCode(code)) return;
  const RequestRule* rule = FindRequestRule(code);
  if (m_refusingChanges && rule && rule->login != LoginRule::None && code != 500 && code != 501) {
    asker.SendReply("900," + std::string(rest));
    return;
  }
  if (rule && rule->login == LoginRule::First && !session.loggedIn) {
    asker.SendReply("904");
    return;
  }

  switch (code) {
    case gw::protocol::kHello: {
      asker.SendReply(OnHello(fields, asker));
      asker.Attach();
      return;
    }
    case gw::protocol::kLeave:
      asker.Leave();
      return;
    case gw::protocol::kLogin:
      OnLogin(asker, fields);
      return;
    case gw::protocol::kLogout:
      if (session.loggedIn) {
        m_host.LogLine("User \"" + LoggedUserName(session.userName) + "\" logged out (" + asker.Description() + ")");
      }
      session.loggedIn = 0;
      session.userName.clear();
      session.login.reset();
      return;
    case gw::protocol::kKeepAlive:
      asker.SendReply("191");
      return;
    case gw::protocol::kLoginCheck:
    case gw::protocol::kLoginCheckToo:
      return;  // logged in (the rule above refused the others): nothing to say
    default:
      break;
  }

  if (rule && m_handler) {
    RequestContext context(asker);
    if (m_handler->HandleRequest(code, fields, context)) return;
  }
  if (!asker.IsLocal()) asker.SendReply("900," + std::string(rest));
}

std::optional<CRequestDispatcher::HelloRequest> CRequestDispatcher::ParseHello(std::string_view fields) {
  const std::size_t majorEnd = fields.find(',');
  const std::size_t minorEnd = majorEnd == std::string_view::npos ? majorEnd : fields.find(',', majorEnd + 1);
  if (minorEnd == std::string_view::npos) return std::nullopt;  // fewer than three fields
  HelloRequest hello;
  hello.major = LenientInt(fields.substr(0, majorEnd));
  if (hello.major < kServerMajor) return std::nullopt;
  hello.minor = LenientInt(fields.substr(majorEnd + 1, minorEnd - majorEnd - 1));
  const std::size_t classEnd = fields.find(',', minorEnd + 1);
  hello.clientClass = LenientInt(fields.substr(minorEnd + 1, classEnd - (minorEnd + 1)));
  if (classEnd != std::string_view::npos) {
    hello.name = fields.substr(classEnd + 1);
    if (!IsClientName(*hello.name, hello.clientClass)) return std::nullopt;
  }
  return hello;
}

bool CRequestDispatcher::IsValidHello(std::string_view message) {
  const std::size_t comma = message.find(',');
  return comma != std::string_view::npos && LenientInt(message.substr(0, comma)) == gw::protocol::kHello &&
         ParseHello(message.substr(comma + 1)).has_value();
}

std::string CRequestDispatcher::OnHello(std::string_view fields, ClientAsker& asker) {
  const std::optional<HelloRequest> hello = ParseHello(fields);
  if (!hello) return "102,100";
  // No class may take the places kept for the others: a hello beyond its share is refused, and
  // the connection closes after this buffer.
  if (!asker.HasRoomForHello(hello->clientClass, hello->name.value_or(std::string_view()))) {
    asker.Leave();
    return NoRoomReply(HelloPlaceOf(hello->clientClass, asker.Session().loggedIn != 0));
  }

  if (asker.IsLocal()) {
    asker.Attach();
  } else {
    ClientSession& session = asker.Session();
    session.helloReceived = 1;
    session.major = hello->major;
    session.minor = hello->minor;
    session.clientClass = hello->clientClass;
    if (hello->name) session.name = std::string(*hello->name);
  }
  return "101," + std::to_string(kServerMajor) + "," + std::to_string(kServerMinor) + "," +
         std::to_string(m_host.ServerMode());
}

namespace {

bool HostNameCharacters(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

}  // namespace

bool CRequestDispatcher::IsClientName(std::string_view name, int clientClass) {
  if (clientClass == CLIENT_CLASS_SHUTDOWN) {
    return !name.empty() && name.size() <= kMaxClientName && HostNameCharacters(name);
  }
  const std::size_t comma = name.find(',');
  const std::string_view system = name.substr(0, comma);
  const std::string_view computer = comma == std::string_view::npos ? std::string_view() : name.substr(comma + 1);
  return system.size() <= kMaxClientName && computer.size() <= kMaxClientName && HostNameCharacters(system) &&
         HostNameCharacters(computer);
}

void CRequestDispatcher::OnLogin(ClientAsker& asker, std::string_view token) {
  ClientSession& session = asker.Session();
  std::string reply;
  // "c=..." is the proof of the exchange under way; anything else starts a new exchange.
  if (token.substr(0, 2) == "c=") {
    std::unique_ptr<CLoginExchange> exchange = std::move(session.login);
    if (!exchange || !exchange->AwaitingProof()) {
      RefuseLogin(asker, "a proof without a challenge");
      return;
    }
    if (exchange->Finish(token, reply) != CLoginExchange::Result::Accepted) {
      RefuseLogin(asker, "user \"" + LoggedUserName(exchange->UserName()) + "\"");
      return;
    }
    session.loggedIn = 1;
    session.userName = exchange->UserName();
    m_host.LogLine("User \"" + LoggedUserName(session.userName) + "\" logged in (" + asker.Description() + ")");
    asker.SendReply("105," + reply);
    return;
  }

  // A login begun before the hello holds its place as a logged-in user's client would: within
  // the share of those places, which keeps the places of shutdown clients. One that finds them
  // held waits for its turn, its challenge held meanwhile.
  ClientAsker::LoginPlace place = ClientAsker::LoginPlace::Granted;
  bool asked = false;  // else it keeps the place its exchange under way holds, and that one's time
  if (!asker.IsLocal() && !session.helloReceived && !session.loggedIn && !(session.login && session.login->AwaitingProof())) {
    session.loginWaitSince = std::chrono::steady_clock::now();  // its place in the turns, should it wait
    place = asker.AskLoginPlace();
    asked = true;
  }
  if (place == ClientAsker::LoginPlace::Refused) {
    session.login.reset();
    asker.SendReply(NoRoomReply(HelloPlace::LoggedInUser));
    asker.Leave();
    return;
  }
  auto exchange = std::make_unique<CLoginExchange>();
  if (exchange->Start(token, m_settings.authFilePath, StandInSecret(), reply) != CLoginExchange::Result::Challenge) {
    session.login.reset();
    RefuseLogin(asker, "a malformed login message");
    return;
  }
  session.login = std::move(exchange);
  const std::string challenge = std::to_string(LOGIN_CHALLENGE_REPLY) + "," + reply;
  const auto now = std::chrono::steady_clock::now();
  if (place == ClientAsker::LoginPlace::Wait) {
    session.HoldAnswer(challenge, now + kLoginPlaceLook);
    session.loginWaitsForPlace = true;
    session.loginWaitSince = now;
    return;
  }
  session.loginWaitsForPlace = false;
  if (asked) session.loginBegunAt = now;
  asker.SendReply(challenge);
}

void CRequestDispatcher::RefuseLogin(ClientAsker& asker, const std::string& why) {
  std::string line = "Login refused (" + asker.Description() + "): " + why;
  if (AdmitRefusalLine(asker, line)) m_host.LogLine(line);
  ClientSession& session = asker.Session();
  const auto now = std::chrono::steady_clock::now();
  session.loginFailedAt = now;
  ++session.loginFailures;
  const CLoginThrottle::Turn turn = m_throttle.FailedLogin(asker.Address(), asker.Id(), now);
  if (turn.displaced != 0 && m_closeDisplaced) m_closeDisplaced(turn.displaced);
  switch (turn.kind) {
    case CLoginThrottle::Turn::Kind::Booked:
      session.HoldAnswer(kLoginRefused, turn.answer);
      break;
    case CLoginThrottle::Turn::Kind::Waits:
      session.HoldAnswer(kLoginRefused, now + kLoginPlaceLook);
      session.loginAnswerTurn = asker.Id();
      break;
    case CLoginThrottle::Turn::Kind::None:
      session.HoldAnswer(kLoginRefused, std::nullopt);
      break;
  }
  session.heldLoginAnswer = session.held;
}
