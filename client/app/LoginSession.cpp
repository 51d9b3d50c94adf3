#include "client/app/LoginSession.h"

#include <utility>

namespace gw {

LoginSession::LoginSession(std::string name, std::string password)
    : m_name(name), m_exchange(std::move(name), std::move(password)) {}

std::string LoginSession::Start(std::string nonce) {
  std::lock_guard lock(m_mutex);
  const std::string first = m_exchange.Start(std::move(nonce));
  // A first message without a nonce cannot be continued: there was no random source.
  if (first.size() <= 3 || first.substr(first.size() - 2) == "r=") {
    m_state = State::Failed;
    m_exchange.ForgetPassword();
    return {};
  }
  m_started = true;
  return "104," + first;
}

bool LoginSession::TakeChallenge(std::string_view body) {
  std::lock_guard lock(m_mutex);
  if (!m_started || m_state != State::Started) {
    // While a proof is being made the worker owns the exchange: it wipes the password itself.
    if (m_state != State::Challenged) m_exchange.ForgetPassword();
    m_state = State::Failed;
    return false;
  }
  m_challenge.assign(body);
  m_state = State::Challenged;
  return true;
}

bool LoginSession::ProveOnWorker() {
  std::string challenge;
  {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Challenged) return false;
    challenge = m_challenge;
  }
  // The slow part runs without the lock; only this worker touches the exchange meanwhile.
  std::optional<std::string> proof = m_exchange.Finish(challenge);
  m_exchange.ForgetPassword();
  std::lock_guard lock(m_mutex);
  if (m_state != State::Challenged) return false;  // failed meanwhile (a second challenge)
  if (!proof) {
    m_state = State::Failed;
    return false;
  }
  m_proof = "104," + *proof;
  m_state = State::Proved;
  return true;
}

std::optional<std::string> LoginSession::Proof() const {
  std::lock_guard lock(m_mutex);
  if (m_state != State::Proved) return std::nullopt;
  return m_proof;
}

bool LoginSession::Verify(std::string_view body) {
  std::lock_guard lock(m_mutex);
  if (m_state != State::Proved) return false;
  const bool verified = m_exchange.Verify(body);
  m_state = verified ? State::Verified : State::Failed;  // one verdict per proof
  return verified;
}

LoginSession::State LoginSession::CurrentState() const {
  std::lock_guard lock(m_mutex);
  return m_state;
}

}  // namespace gw
