// The server's side of one login: a SCRAM-SHA-256 exchange over request 104.
//
//   client  104,n,,n=<user>,r=<client nonce>
//   server  108,r=<client nonce><server nonce>,s=<salt>,i=<iterations>
//   client  104,c=biws,r=<both nonces>,p=<proof>
//   server  105,v=<server signature>      or   106,Invalid username/password
//
// The user list is read when an exchange starts, so a changed list counts from the next login.
// An unknown user gets a stand-in challenge, so the answer to the first message does not tell
// which names exist, not even across restarts: its salt is derived from the name and a key kept
// beside the user list, and its iteration count and salt length are those of a listed user that
// the key picks for the name (StandInShape), so unknown names show the counts of the list in
// the shares the listed users show them; the proof then fails as for a wrong password. Nor does
// its time: the whole list is read and the stand-in made for every name, known or not. Every
// exchange draws a fresh server nonce, so a captured exchange replayed later fails.
// One object per asker; used under the server lock.
#pragma once

#include "common/Scram.h"

#include <string>
#include <string_view>

class CLoginExchange {
 public:
  enum class Result { Challenge, Accepted, Refused };

  // Takes the client's first message. Challenge: `reply` holds the server-first message and the
  // exchange waits for the proof. Refused: the message was malformed (or asked for channel
  // binding or an authorisation identity, which this server does not offer).
  Result Start(std::string_view clientFirst, const std::string& authFilePath, const std::string& secret,
               std::string& reply);

  // Takes the client's final message. Accepted: `reply` holds "v=<server signature>" and
  // UserName() the user. Refused otherwise. The exchange is over either way.
  Result Finish(std::string_view clientFinal, std::string& reply);

  bool AwaitingProof() const { return m_awaitingProof; }
  const std::string& UserName() const { return m_userName; }

 private:
  bool m_awaitingProof = false;
  bool m_knownUser = false;
  std::string m_userName;
  std::string m_gs2Header;
  std::string m_clientFirstBare;
  std::string m_serverFirst;
  std::string m_nonce;
  gw::scram::Verifier m_verifier;
};

// What an unknown name's stand-in challenge shows besides its salt's bytes.
struct StandInShape {
  int iterations = gw::scram::kDefaultIterations;
  std::size_t saltSize = gw::scram::kSaltSize;
};

// Finds the first line of the user list at `authFilePath` for `userName`, reading every line
// whatever the name. False when the list cannot be read or holds no well-formed line for that
// name. `standIn`, when given, receives the shape of the stand-in challenge for `userName`:
// the iteration count and salt length of the well-formed line whose user ranks first for that
// name under the key `secret` (left as it is when the list has none). The ranking is of each
// pair of name and listed user, so the same name keeps its shape while its line stays in the
// list, lines added or removed change only the names they rank first for, and nobody without
// the key can tell which listed user an unknown name mirrors.
bool FindUserVerifier(const std::string& authFilePath, const std::string& userName, gw::scram::Verifier& verifier,
                      std::string_view secret = {}, StandInShape* standIn = nullptr);

// The stand-in salt of `userName`: `size` bytes derived from the name under the key `secret`,
// the same for the same name and key, and unrelated between names. Its first 16 bytes are those
// stand-ins have always had, so a name's stand-in salt of the usual size stays what it was.
std::string StandInSalt(std::string_view secret, const std::string& userName, std::size_t size);

// The key of the stand-in challenges, kept in the file `path` (created 0600 with fresh random
// bytes when missing), so that an unknown name's challenge is the same in every run. When the
// file can be neither read nor created, a key for this run alone.
std::string LoadStandInSecret(const std::string& path);
