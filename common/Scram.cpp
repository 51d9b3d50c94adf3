/*
 * Composes SCRAM-SHA-256 from OpenSSL primitives: base64, hashing, PBKDF2, saslname escaping,
 * attribute parsing and the client state machine. ClientExchange needs calls in order: Start
 * records the bare first message and the nonce, Finish derives the proof and stores the expected
 * server signature, and Verify compares the server's final message with it. Finish refuses before
 * Start or after ForgetPassword, and Verify refuses before a successful Finish.
 */
#include "common/Scram.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace gw::scram {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// strchr would also match the alphabet's terminating NUL, so '\0' is excluded explicitly.
bool IsBase64Char(char c) { return c != '\0' && std::strchr(kBase64Alphabet, c) != nullptr; }

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

bool RandomBytes(unsigned char* out, std::size_t size) {
  if (size == 0) return true;
  // Requests above 1 MiB are refused, which also keeps the size within the int that RAND_bytes
  // takes.
  if (size > static_cast<std::size_t>(1) << 20) return false;
  return RAND_bytes(out, static_cast<int>(size)) == 1;
}

// 18 raw bytes by default encode to 24 base64 characters, and the base64 alphabet has no comma.
std::optional<std::string> RandomNonce(std::size_t size) {
  std::string raw(size, '\0');
  if (!RandomBytes(reinterpret_cast<unsigned char*>(raw.data()), raw.size())) return std::nullopt;
  return Base64Encode(raw);
}

std::string Base64Encode(std::string_view bytes) {
  // Every 3 input bytes become 4 characters, plus room for the NUL that EVP_EncodeBlock writes;
  // the resize drops it. For 5 bytes: 4*((5+2)/3)+1 = 9, giving 8 characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(bytes),
                                      static_cast<int>(bytes.size()));
  out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  // The length must be a multiple of 4 and at most 1 MiB, which keeps it within EVP_DecodeBlock's
  // int.
  if (text.size() % 4 != 0 || text.size() > (static_cast<std::size_t>(1) << 20)) return false;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // Padding only at the end, at most two characters.
      if (i + 2 < text.size()) return false;
      ++padding;
    } else if (padding > 0 || !IsBase64Char(c)) {
      return false;
    }
  }
  // The decoder yields 3 bytes per 4 characters. For example, "QQ==" decodes to 3 bytes, and the
  // resize below drops the 2 padding bytes, leaving 1.
  std::string out(text.size() / 4 * 3, '\0');
  if (!text.empty()) {
    const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), Bytes(text),
                                        static_cast<int>(text.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) != out.size()) return false;
  }
  // EVP_DecodeBlock counts the padding as zero bytes.
  out.resize(out.size() - padding);
  bytes = std::move(out);
  return true;
}

std::string KeyBytes(const Key& key) { return std::string(reinterpret_cast<const char*>(key.data()), key.size()); }

bool KeyFromBytes(std::string_view bytes, Key& key) {
  if (bytes.size() != key.size()) return false;
  std::memcpy(key.data(), bytes.data(), key.size());
  return true;
}

Key Sha256(std::string_view data) {
  Key out{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr);
  return out;
}

Key HmacSha256(std::string_view key, std::string_view data) {
  Key out{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(data), data.size(), out.data(), &size);
  return out;
}

Key HmacSha256(const Key& key, std::string_view data) { return HmacSha256(KeyBytes(key), data); }

Key SaltedPassword(std::string_view password, std::string_view salt, int iterations) {
  Key out{};
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), Bytes(salt), static_cast<int>(salt.size()),
                    iterations, EVP_sha256(), static_cast<int>(out.size()), out.data());
  return out;
}

bool KeysEqual(const Key& a, const Key& b) { return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0; }

std::string EscapeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '=') {
      out += "=3D";
    } else if (c == ',') {
      out += "=2C";
    } else {
      out += c;
    }
  }
  return out;
}

bool UnescapeName(std::string_view saslname, std::string& name) {
  std::string out;
  // A raw ',' is refused, and each '=' must begin one of the two three-character escapes. The loop
  // then skips the two characters it consumed, and a trailing "=3" fails because substr yields
  // only two characters.
  for (std::size_t i = 0; i < saslname.size(); ++i) {
    const char c = saslname[i];
    if (c == ',') return false;
    if (c != '=') {
      out += c;
      continue;
    }
    const std::string_view escape = saslname.substr(i, 3);
    if (escape == "=3D") {
      out += '=';
    } else if (escape == "=2C") {
      out += ',';
    } else {
      return false;
    }
    i += 2;
  }
  name = std::move(out);
  return true;
}

// Gives the same StoredKey and ServerKey that Finish derives from the same password, salt and
// iteration count.
Verifier MakeVerifier(std::string_view password, std::string_view salt, int iterations) {
  Verifier verifier;
  verifier.salt = std::string(salt);
  verifier.iterations = iterations;
  const Key salted = SaltedPassword(password, salt, iterations);
  verifier.storedKey = Sha256(KeyBytes(HmacSha256(salted, "Client Key")));
  verifier.serverKey = HmacSha256(salted, "Server Key");
  return verifier;
}

std::optional<std::string_view> Attribute(std::string_view message, char name) {
  std::size_t start = 0;
  // Walks the comma-separated items, including an empty last one; start passes the end after the
  // final item. Only the first matching item counts: in "r=a,s=b", 's' gives "b".
  while (start <= message.size()) {
    std::size_t end = message.find(',', start);
    if (end == std::string_view::npos) end = message.size();
    const std::string_view item = message.substr(start, end - start);
    if (item.size() >= 2 && item[0] == name && item[1] == '=') return item.substr(2);
    start = end + 1;
  }
  return std::nullopt;
}

bool ValidNonce(std::string_view nonce) {
  if (nonce.empty()) return false;
  for (char c : nonce) {
    // Bytes outside printable ASCII fail whether char is signed (below 0x21) or unsigned (above
    // 0x7E).
    if (c < 0x21 || c > 0x7E || c == ',') return false;
  }
  return true;
}

ClientExchange::ClientExchange(std::string name, std::string password)
    : m_name(std::move(name)), m_password(std::move(password)) {}

ClientExchange::~ClientExchange() { ForgetPassword(); }

void ClientExchange::ForgetPassword() {
  // Overwritten where it lies, so that no copy of it lingers in freed memory.
  if (!m_password.empty()) OPENSSL_cleanse(m_password.data(), m_password.size());
  m_password.clear();
  m_passwordForgotten = true;
}

std::string ClientExchange::Start(std::string nonce) {
  // A failed random draw leaves the nonce empty, which makes Finish refuse later.
  if (nonce.empty()) nonce = RandomNonce().value_or(std::string());
  m_nonce = nonce;
  m_finished = false;
  // The bare part, without the "n,," header, is kept for the auth message that Finish builds.
  m_clientFirstBare = "n=" + EscapeName(m_name) + ",r=" + m_nonce;
  return "n,," + m_clientFirstBare;
}

std::optional<std::string> ClientExchange::Finish(std::string_view serverFirst) {
  if (m_clientFirstBare.empty() || m_nonce.empty() || m_passwordForgotten) return std::nullopt;
  const auto nonce = Attribute(serverFirst, 'r');
  const auto salt64 = Attribute(serverFirst, 's');
  const auto iterText = Attribute(serverFirst, 'i');
  if (!nonce || !salt64 || !iterText || serverFirst.substr(0, 2) != "r=") return std::nullopt;
  // The server's nonce must extend ours by at least one character, so a reply that only echoes our
  // nonce is refused.
  if (!ValidNonce(*nonce) || nonce->size() <= m_nonce.size() || nonce->substr(0, m_nonce.size()) != m_nonce) {
    return std::nullopt;
  }
  int iterations = 0;
  const auto [end, ec] = std::from_chars(iterText->data(), iterText->data() + iterText->size(), iterations);
  // from_chars must consume the whole text, so "4096x" or a count outside the bounds is refused.
  if (ec != std::errc() || end != iterText->data() + iterText->size() || iterations < kMinIterations ||
      iterations > kMaxIterations) {
    return std::nullopt;
  }
  std::string salt;
  if (!Base64Decode(*salt64, salt) || salt.empty()) return std::nullopt;

  const std::string withoutProof = "c=biws,r=" + std::string(*nonce);  // "biws" = base64("n,,")
  // Joins the client-first bare, the server-first and the client-final without proof, in that
  // order; both sides must build it byte for byte alike.
  const std::string authMessage = m_clientFirstBare + "," + std::string(serverFirst) + "," + withoutProof;
  const Key salted = SaltedPassword(m_password, salt, iterations);
  const Key clientKey = HmacSha256(salted, "Client Key");
  const Key storedKey = Sha256(KeyBytes(clientKey));
  const Key clientSignature = HmacSha256(storedKey, authMessage);
  Key proof{};
  // The proof is ClientKey XOR ClientSignature, taken byte by byte over the 32 bytes.
  for (std::size_t i = 0; i < proof.size(); ++i) proof[i] = clientKey[i] ^ clientSignature[i];
  // Kept so that Verify can still check the server's reply after ForgetPassword.
  m_serverSignature = HmacSha256(HmacSha256(salted, "Server Key"), authMessage);
  m_finished = true;
  return withoutProof + ",p=" + Base64Encode(KeyBytes(proof));
}

bool ClientExchange::Verify(std::string_view serverFinal) const {
  if (!m_finished || serverFinal.substr(0, 2) != "v=") return false;
  // The signature runs to the first ',' or to the end, and any attributes after it are ignored.
  const std::string_view value = serverFinal.substr(2, serverFinal.find(',') == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : serverFinal.find(',') - 2);
  std::string bytes;
  Key signature{};
  return Base64Decode(value, bytes) && KeyFromBytes(bytes, signature) &&
         KeysEqual(signature, m_serverSignature);
}

}  // namespace gw::scram
