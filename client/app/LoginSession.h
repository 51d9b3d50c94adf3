// The client's side of one login (a SCRAM-SHA-256 exchange, docs/protocol.md "Login"):
//
//   client  104,n,,n={user},r={client nonce}          Start
//   server  108,r=...,s=...,i=...                     TakeChallenge
//   client  104,c=biws,r=...,p={proof}                ProveOnWorker, then Proof
//   server  105,v={server signature}                  Verify
//
// The key derivation (PBKDF2 with the server's iteration count) is slow by design, so the proof
// is made on a worker (ProveOnWorker) while the GUI thread goes on; the password is wiped as
// soon as the proof is made, or when the session goes.
//
// A session belongs to the GUI thread; only ProveOnWorker runs on the worker, and the GUI
// thread touches the session only through Proof() after the worker has finished. Not copyable.
#pragma once

#include "common/Scram.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

class LoginSession {
 public:
  enum class State { Started, Challenged, Proved, Verified, Failed };

  LoginSession(std::string name, std::string password);
  LoginSession(const LoginSession&) = delete;
  LoginSession& operator=(const LoginSession&) = delete;

  // The first request, "104,n,,n=<name>,r=<nonce>"; `nonce` empty draws a random one. "" when
  // no random nonce could be had.
  std::string Start(std::string nonce = {});
  // Reply 108 with `body`; false (and the session failed) when it comes out of turn.
  bool TakeChallenge(std::string_view body);
  // Derives the proof for the challenge; the worker's part. False when the challenge was
  // malformed, does not continue our nonce or asks for too much work.
  bool ProveOnWorker();
  // The second request, "104,c=biws,r=...,p=..." once proved; nullopt otherwise.
  std::optional<std::string> Proof() const;
  // Reply 105 with `body`: true only when it carries the signature of a server that holds this
  // user's verifier, and only once per proof.
  bool Verify(std::string_view body);

  State CurrentState() const;
  const std::string& Name() const { return m_name; }

 private:
  mutable std::mutex m_mutex;  // the worker writes the proof and the state
  std::string m_name;
  scram::ClientExchange m_exchange;
  std::string m_challenge;
  std::string m_proof;
  State m_state = State::Started;
  bool m_started = false;
};

}  // namespace gw
