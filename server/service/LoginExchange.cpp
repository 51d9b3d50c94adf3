#include "LoginExchange.h"

#include "platform/TextFile.h"
#include "server/model/AuthFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace gw;

namespace {

constexpr std::size_t kMaxMessageSize = 1024;
constexpr std::size_t kMaxNonceSize = 256;

}  // namespace

bool FindUserVerifier(const std::string& authFilePath, const std::string& userName, scram::Verifier& verifier,
                      std::string_view secret, StandInShape* standIn) {
  std::vector<std::string> lines;
  if (!ReadTextLines(authFilePath, lines)) return false;
  bool found = false;
  bool ranked = false;
  scram::Key bestRank{};
  // Every line is read and ranked whatever the name: where in the list a name stands, or whether
  // it is in it at all, must not show in how long the answer takes.
  for (const std::string& line : lines) {
    std::string name;
    scram::Verifier parsed;
    if (!ParseAuthLine(line, name, parsed)) continue;
    if (standIn) {
      // A line end cannot be part of a listed name, so no two pairs give the same text.
      const scram::Key rank = scram::HmacSha256(secret, "shape:" + userName + "\n" + name);
      if (!ranked || rank > bestRank) {
        bestRank = rank;
        standIn->iterations = parsed.iterations;
        standIn->saltSize = parsed.salt.size();
        ranked = true;
      }
    }
    if (!found && name == userName) {
      verifier = std::move(parsed);
      found = true;
    }
  }
  return found;
}

std::string StandInSalt(std::string_view secret, const std::string& userName, std::size_t size) {
  std::string salt = scram::KeyBytes(scram::HmacSha256(secret, "salt:" + userName));
  for (int block = 1; salt.size() < size; ++block) {
    salt += scram::KeyBytes(scram::HmacSha256(secret, "salt:" + userName + "\n" + std::to_string(block)));
  }
  salt.resize(size);
  return salt;
}

std::string LoadStandInSecret(const std::string& path) {
  std::string secret;
  if (ReadTextFile(path, secret) && secret.size() >= scram::kKeySize) return secret;
  secret.assign(scram::kKeySize, '\0');
  // Without random bytes the stand-in salts are still per-name; they only become predictable, so
  // such a key is used for this run and never kept.
  if (!scram::RandomBytes(reinterpret_cast<unsigned char*>(secret.data()), secret.size())) return secret;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return secret;
  const bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  if (!written) ::unlink(path.c_str());  // a short key would be read as none next time
  return secret;
}

CLoginExchange::Result CLoginExchange::Start(std::string_view clientFirst, const std::string& authFilePath,
                                             const std::string& secret, std::string& reply) {
  *this = CLoginExchange();
  if (clientFirst.size() > kMaxMessageSize) return Result::Refused;

  // gs2-header: "n,," (no channel binding) or "y,," (client could bind, thinks we cannot).
  // "p=..." asks for channel binding and "a=..." for an authorisation identity: neither is offered.
  if (clientFirst.substr(0, 3) != "n,," && clientFirst.substr(0, 3) != "y,,") return Result::Refused;
  m_gs2Header = std::string(clientFirst.substr(0, 3));
  const std::string_view bare = clientFirst.substr(3);

  // client-first-message-bare: n=<saslname>,r=<nonce>[,extensions]; "m=" is a mandatory
  // extension this server does not know.
  if (bare.substr(0, 2) != "n=") return Result::Refused;
  const std::size_t nameEnd = bare.find(',');
  if (nameEnd == std::string_view::npos || bare.substr(nameEnd + 1, 2) != "r=") return Result::Refused;
  std::string userName;
  if (!scram::UnescapeName(bare.substr(2, nameEnd - 2), userName) || !ValidAuthUserName(userName)) {
    return Result::Refused;
  }
  std::string_view clientNonce = bare.substr(nameEnd + 3);
  clientNonce = clientNonce.substr(0, clientNonce.find(','));
  if (!scram::ValidNonce(clientNonce) || clientNonce.size() > kMaxNonceSize) return Result::Refused;

  const auto serverNonce = scram::RandomNonce(24);
  if (!serverNonce) return Result::Refused;

  StandInShape shape;
  scram::Verifier listed;
  m_knownUser = FindUserVerifier(authFilePath, userName, listed, secret, &shape);
  // The stand-in of an unknown user is made for every name, known or not, so that both answers
  // cost the same: the same salt for the same name in every run, the iteration count and salt
  // length of the listed user the key picks for the name, keys nobody can prove. Keys that are
  // not fresh random bytes could be keys of an earlier exchange: no exchange then.
  scram::Verifier standIn;
  standIn.salt = StandInSalt(secret, userName, shape.saltSize);
  standIn.iterations = shape.iterations;
  const bool drawn = scram::RandomBytes(standIn.storedKey.data(), standIn.storedKey.size()) &&
                     scram::RandomBytes(standIn.serverKey.data(), standIn.serverKey.size());
  if (!drawn) return Result::Refused;
  m_verifier = m_knownUser ? std::move(listed) : std::move(standIn);

  m_userName = std::move(userName);
  m_clientFirstBare = std::string(bare);
  m_nonce = std::string(clientNonce) + *serverNonce;
  m_serverFirst = "r=" + m_nonce + ",s=" + scram::Base64Encode(m_verifier.salt) +
                  ",i=" + std::to_string(m_verifier.iterations);
  m_awaitingProof = true;
  reply = m_serverFirst;
  return Result::Challenge;
}

CLoginExchange::Result CLoginExchange::Finish(std::string_view clientFinal, std::string& reply) {
  if (!m_awaitingProof) return Result::Refused;
  m_awaitingProof = false;
  if (clientFinal.size() > kMaxMessageSize) return Result::Refused;

  // client-final-message: c=<base64 gs2-header>,r=<nonce>[,extensions],p=<proof>; the proof is last.
  const std::size_t proofAt = clientFinal.rfind(",p=");
  if (proofAt == std::string_view::npos || clientFinal.substr(0, 2) != "c=") return Result::Refused;
  const std::string_view withoutProof = clientFinal.substr(0, proofAt);
  const std::string_view proofText = clientFinal.substr(proofAt + 3);

  const std::size_t bindingEnd = withoutProof.find(',');
  if (bindingEnd == std::string_view::npos) return Result::Refused;
  const std::string_view binding = withoutProof.substr(2, bindingEnd - 2);
  const auto nonce = scram::Attribute(withoutProof, 'r');
  if (binding != scram::Base64Encode(m_gs2Header) || withoutProof.substr(bindingEnd + 1, 2) != "r=" || !nonce ||
      *nonce != m_nonce) {
    return Result::Refused;
  }
  std::string proofBytes;
  scram::Key proof{};
  if (!scram::Base64Decode(proofText, proofBytes) || !scram::KeyFromBytes(proofBytes, proof)) return Result::Refused;

  const std::string authMessage = m_clientFirstBare + "," + m_serverFirst + "," + std::string(withoutProof);
  const scram::Key signature = scram::HmacSha256(m_verifier.storedKey, authMessage);
  scram::Key clientKey{};
  for (std::size_t i = 0; i < clientKey.size(); ++i) clientKey[i] = proof[i] ^ signature[i];
  const bool proven = scram::KeysEqual(scram::Sha256(scram::KeyBytes(clientKey)), m_verifier.storedKey);
  if (!proven || !m_knownUser) return Result::Refused;

  reply = "v=" + scram::Base64Encode(scram::KeyBytes(scram::HmacSha256(m_verifier.serverKey, authMessage)));
  return Result::Accepted;
}
