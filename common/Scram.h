// SCRAM-SHA-256 (RFC 5802 with the hash of RFC 7677): the building blocks that the server, the
// client and the setup program share. The primitives (PBKDF2, HMAC, SHA-256, random bytes) are
// OpenSSL's; this file only composes them as the RFC prescribes and parses the exchange's
// "k=value" attributes.
//
// User names travel in the exchange as "saslname" (RFC 5802: "=" written "=3D", "," written
// "=2C"). Names and passwords are used as their UTF-8 bytes without SASLprep normalisation; the
// client and the setup program do the same, so both sides always agree.
//
// Everything here is a pure function of its arguments (RandomBytes reads the system's random
// source) and may be called from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gw::scram {

constexpr std::size_t kKeySize = 32;      // SHA-256 output
constexpr std::size_t kSaltSize = 16;
constexpr int kMinIterations = 4096;      // RFC 7677's floor
constexpr int kMaxIterations = 10000000;  // bounds the work a stored line can ask of a client
constexpr int kDefaultIterations = 16384;
constexpr std::size_t kMaxNameSize = 255;

using Key = std::array<unsigned char, kKeySize>;

// Fills `out` with `size` bytes from a cryptographically secure source. False on failure.
[[nodiscard]] bool RandomBytes(unsigned char* out, std::size_t size);
// `size` random bytes as text without "," (base64), for nonces.
std::optional<std::string> RandomNonce(std::size_t size = 18);

std::string Base64Encode(std::string_view bytes);
// Strict standard base64 with padding; false on any other text.
bool Base64Decode(std::string_view text, std::string& bytes);

std::string KeyBytes(const Key& key);
// False unless `bytes` holds exactly kKeySize bytes.
bool KeyFromBytes(std::string_view bytes, Key& key);

Key Sha256(std::string_view data);
Key HmacSha256(std::string_view key, std::string_view data);
Key HmacSha256(const Key& key, std::string_view data);
// PBKDF2-HMAC-SHA-256 ("Hi" of RFC 5802) with `iterations` rounds.
Key SaltedPassword(std::string_view password, std::string_view salt, int iterations);
// Compares in time that does not depend on where the keys differ.
bool KeysEqual(const Key& a, const Key& b);

// RFC 5802 saslname escaping of a user name and its inverse. Unescape fails on a bare "=",
// an unknown escape or a raw ",".
std::string EscapeName(std::string_view name);
bool UnescapeName(std::string_view saslname, std::string& name);

// What the server keeps of a password: it can check a proof and prove itself, but it is not
// the password and does not log in by itself.
struct Verifier {
  std::string salt;  // raw bytes
  int iterations = 0;
  Key storedKey{};
  Key serverKey{};
};
// StoredKey and ServerKey of `password` with `salt` and `iterations`.
Verifier MakeVerifier(std::string_view password, std::string_view salt, int iterations);

// The value of attribute `name` ("r" for "r=...") among the comma-separated attributes of a
// message; nullopt when it is not there.
std::optional<std::string_view> Attribute(std::string_view message, char name);

// A printable nonce as the RFC allows it: 0x21..0x7E except ",".
bool ValidNonce(std::string_view nonce);

// The client's side of one exchange. Start gives the first message; Finish takes the server's
// challenge and gives the proof message; Verify checks the server's final message
// ("v=..."), so the client knows it spoke to a server that holds the verifier.
class ClientExchange {
 public:
  ClientExchange(std::string name, std::string password);
  // Wipes the password.
  ~ClientExchange();
  ClientExchange(const ClientExchange&) = delete;
  ClientExchange& operator=(const ClientExchange&) = delete;
  // "n,,n=<saslname>,r=<nonce>"; `nonce` empty draws a random one.
  std::string Start(std::string nonce = {});
  // The client-final message for the server-first message, or nullopt when the challenge is
  // malformed, does not continue our nonce, or asks for an iteration count outside the bounds.
  std::optional<std::string> Finish(std::string_view serverFirst);
  bool Verify(std::string_view serverFinal) const;
  // Wipes the password; Finish fails afterwards, Verify still works.
  void ForgetPassword();

 private:
  std::string m_name;
  std::string m_password;
  std::string m_clientFirstBare;
  std::string m_nonce;
  Key m_serverSignature{};
  bool m_finished = false;
  bool m_passwordForgotten = false;
};

}  // namespace gw::scram
