// The login: the request side of the exchange (LoginSession.h) and the server's verdicts.
#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"

#include "client/app/LoginSession.h"
#include "client/app/Registration.h"
#include "client/app/Translate.h"
#include "client/framework/Dialog.h"
#include "platform/gui/Window.h"

#include <system_error>
#include <utility>

namespace {

// Posted by the proof worker when the proof is made; the message carries the login's serial.
class LoginProofNotifier final : public CNotifyObject {
 public:
  void OnReadable(gw::MParam value) override {
    if (CApplication* app = CApplication::Instance()) app->OnLoginProofReady(static_cast<std::uint32_t>(value));
  }
};

}  // namespace

CNotifyObject& CApplication::LoginNotifier() {
  static LoginProofNotifier notifier;
  return notifier;
}

bool CApplication::Login(const std::string& name, std::string password) {
  auto session = std::make_shared<gw::LoginSession>(name, std::move(password));
  const std::string first = session->Start();
  if (first.empty()) return false;
  // The connection whose hello found no room is closed; a new one logs in before its hello
  // (the server gives it no more time for the login than for a hello).
  if (m_bTcpMode && m_loginBeforeHello && !ConnectLink(SystemName(), m_nPort, true)) return false;
  m_login = std::move(session);
  ++m_loginSerial;
  return SendRequest(first) >= 0;
}

void CApplication::LogOut() {
  m_login.reset();
  ++m_loginSerial;
  m_bLoggedIn = false;
  m_tables.status.bLoggedIn = 0;
  // The server keeps a login per connection, and one for the local client: tell it either way.
  SendRequest("107");
  ReplyTarget().UpdateMenu();
  ReplyTarget().RefreshStatusBar(0);
}

void CApplication::OnLoginChallenge(std::string_view body) {
  if (!m_login || !m_login->TakeChallenge(body)) return;  // no exchange waits for one
  const std::shared_ptr<gw::LoginSession> session = m_login;
  const std::uint32_t serial = m_loginSerial;
  QWidget* window = MainWindow();
  if (m_loginWorker.joinable()) m_loginWorker.join();  // an earlier proof, long finished or nearly
  if (window) {
    // The key derivation is slow by design: it runs on a worker, and the answer comes back as
    // a posted notification. The worker keeps the session alive by itself.
    try {
      m_loginWorker = std::thread([session, serial, window] {
        session->ProveOnWorker();
        gw::PostMsg(window, WM_NOTIFYOBJECT, gw::MpFromPtr(&LoginNotifier()), static_cast<gw::MParam>(serial));
      });
      return;
    } catch (const std::system_error&) {
    }
  }
  session->ProveOnWorker();  // no window to come back to, or no thread: here, then
  OnLoginProofReady(serial);
}

void CApplication::OnLoginProofReady(std::uint32_t serial) {
  if (m_loginWorker.joinable() && m_loginWorker.get_id() != std::this_thread::get_id()) m_loginWorker.join();
  if (serial != m_loginSerial || !m_login) return;  // logged out or reconnected meanwhile
  const std::optional<std::string> proof = m_login->Proof();
  if (!proof) {
    // A challenge we cannot answer (malformed, not our nonce, too much work asked): as refused.
    OnLoginRefused();
    return;
  }
  SendRequest(*proof);
}

void CApplication::OnLoginAccepted(std::string_view body) {
  const bool verified = m_login && m_login->Verify(body);
  m_login.reset();
  if (!verified) {
    // A "logged in" that does not prove the server holds our verifier is not believed: the
    // server is told to drop whatever it granted, and the user is asked again.
    SendRequest("107");
    OnLoginRefused();
    return;
  }
  m_bLoggedIn = true;
  m_tables.status.bLoggedIn = 1;
  if (m_bTcpMode && m_loginBeforeHello) {
    // Logged in: the hello now asks for a place kept for users who logged in.
    m_loginBeforeHello = false;
    SendRequest(gw::TcpHello(SystemName(), ComputerName()));
  }
  ReplyTarget().UpdateMenu();
  if (m_hooks.loggedIn) m_hooks.loggedIn();
  ReplyTarget().RefreshStatusBar(0);
}

void CApplication::OnLoginRefused() {
  m_login.reset();
  ++m_loginSerial;
  m_bLoggedIn = false;
  m_tables.status.bLoggedIn = 0;
  ReplyTarget().UpdateMenu();
  if (m_hooks.loginPrompt) {
    m_hooks.loginPrompt(gw::TranslateClientText(gw::kRefusedLoginPrompt));
    // The connection made for this login says no hello without one: given up, it is no system.
    if (m_bTcpMode && m_loginBeforeHello && !m_login) {
      OnLoginBeforeHelloAbandoned();
      return;
    }
  }
  ReplyTarget().RefreshStatusBar(0);
}
