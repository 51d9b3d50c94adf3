// The client's side of the login exchange against a server side computed here from the user's
// verifier, as the server computes it.
#include <gtest/gtest.h>

#include "client/app/LoginSession.h"
#include "common/Scram.h"

#include <string>

namespace {

namespace scram = gw::scram;
using State = gw::LoginSession::State;

// The nonces are fixed so that ServerSide can build the combined nonce the client expects, which
// is the client's nonce followed by the server's.
constexpr const char* kClientNonce = "cLiEnTnOnCe";
constexpr const char* kServerNonce = "SeRvErNoNcE";
// The salt is raw here; the challenge carries it Base64-encoded in its s= field, and the verifier
// is made from it unencoded.
const std::string kSalt = "0123456789abcdef";

// Challenge must run before Final: it keeps the client-first-bare and server-first texts, and
// Final joins them into the auth message that both the proof and the server's signature are
// computed over.
struct ServerSide {
  // Only a session given the password "secret" can make a proof that Final accepts, because the
  // stored and server keys come from this verifier.
  scram::Verifier verifier = scram::MakeVerifier("secret", kSalt, 4096);
  std::string clientFirstBare;
  std::string serverFirst;

  std::string Challenge(const std::string& request) {
    // "104,n,,n=...,r=..."
    clientFirstBare = request.substr(std::string("104,n,,").size());
    serverFirst = std::string("r=") + kClientNonce + kServerNonce + ",s=" + scram::Base64Encode(kSalt) + ",i=4096";
    return serverFirst;
  }
  // The proof checks out, and then the server's signature; "" when the proof is wrong.
  std::string Final(const std::string& proofRequest) {
    // substr(4) drops the "104," that the session puts before its final message.
    const std::string proofMessage = proofRequest.substr(4);  // "c=biws,r=...,p=..."
    const std::string withoutProof = proofMessage.substr(0, proofMessage.find(",p="));
    // The auth message is client-first-bare, server-first and the final message without its proof,
    // joined by commas, on both sides alike.
    const std::string authMessage = clientFirstBare + "," + serverFirst + "," + withoutProof;
    std::string proofBytes;
    if (!scram::Base64Decode(proofMessage.substr(proofMessage.find(",p=") + 3), proofBytes)) return {};
    // The proof is the client key XORed with this signature, so XORing again gives the client key
    // back; a proof of any other length than a key is refused first.
    const scram::Key signature = scram::HmacSha256(verifier.storedKey, authMessage);
    scram::Key clientKey{};
    if (proofBytes.size() != clientKey.size()) return {};
    for (std::size_t i = 0; i < clientKey.size(); ++i) {
      clientKey[i] = static_cast<unsigned char>(proofBytes[i]) ^ signature[i];
    }
    if (!scram::KeysEqual(scram::Sha256(scram::KeyBytes(clientKey)), verifier.storedKey)) return {};
    // The reply's signature comes from the server key, which the client can check only when its
    // password gives the same keys.
    return "v=" + scram::Base64Encode(scram::KeyBytes(scram::HmacSha256(verifier.serverKey, authMessage)));
  }
};

TEST(LoginSession, TheRightPasswordIsVerifiedOnceAndTheServerIsChecked) {
  ServerSide server;
  gw::LoginSession session("op=er,1", "secret");
  const std::string first = session.Start(kClientNonce);
  // '=' in the user name becomes "=3D" and ',' becomes "=2C", so "op=er,1" is sent as
  // "op=3Der=2C1".
  EXPECT_EQ(first, std::string("104,n,,n=op=3Der=2C1,r=") + kClientNonce);
  ASSERT_TRUE(session.TakeChallenge(server.Challenge(first)));
  EXPECT_EQ(session.CurrentState(), State::Challenged);
  // The proof exists only after ProveOnWorker has run.
  EXPECT_FALSE(session.Proof().has_value());
  ASSERT_TRUE(session.ProveOnWorker());
  const auto proof = session.Proof();
  ASSERT_TRUE(proof.has_value());
  EXPECT_EQ(proof->rfind(std::string("104,c=biws,r=") + kClientNonce + kServerNonce + ",p=", 0), 0u) << *proof;
  const std::string final = server.Final(*proof);
  ASSERT_FALSE(final.empty());
  EXPECT_TRUE(session.Verify(final));
  EXPECT_EQ(session.CurrentState(), State::Verified);
  // The first Verify settles the session, so the same correct final is refused the second time.
  EXPECT_FALSE(session.Verify(final));  // one verdict per proof
}

TEST(LoginSession, AWrongPasswordMakesAProofTheServerRefuses) {
  ServerSide server;
  gw::LoginSession session("operator", "wrong");
  const std::string first = session.Start(kClientNonce);
  ASSERT_TRUE(session.TakeChallenge(server.Challenge(first)));
  ASSERT_TRUE(session.ProveOnWorker());
  EXPECT_EQ(server.Final(*session.Proof()), "");
}

TEST(LoginSession, AServerFinalThatDoesNotProveTheVerifierIsNotBelieved) {
  ServerSide server;
  // 32 bytes of 'x' have the length of a signature but are not the server's.
  const std::string wrongSignature = "v=" + scram::Base64Encode(std::string(32, 'x'));
  for (const std::string& final : {wrongSignature, std::string("v="), std::string("v=!!"), std::string(""),
                                   std::string("e=invalid-proof")}) {
    gw::LoginSession session("operator", "secret");
    ASSERT_TRUE(session.TakeChallenge(server.Challenge(session.Start(kClientNonce))));
    ASSERT_TRUE(session.ProveOnWorker());
    EXPECT_FALSE(session.Verify(final)) << final;
    EXPECT_EQ(session.CurrentState(), State::Failed);
  }
}

TEST(LoginSession, RepliesOutOfTurnOrChallengesWeCannotAnswerFail) {
  ServerSide server;
  {
    gw::LoginSession session("operator", "secret");
    EXPECT_FALSE(session.TakeChallenge("r=x,s=eA==,i=4096"));  // before the first request
    EXPECT_EQ(session.CurrentState(), State::Failed);
  }
  {
    gw::LoginSession session("operator", "secret");
    session.Start(kClientNonce);
    // A final reply that comes before any proof is refused.
    EXPECT_FALSE(session.Verify("v=abc"));  // 105 before any proof
  }
  {
    gw::LoginSession session("operator", "secret");
    const std::string first = session.Start(kClientNonce);
    ASSERT_TRUE(session.TakeChallenge(server.Challenge(first)));
    // Once the session is Challenged, it refuses a further challenge.
    EXPECT_FALSE(session.TakeChallenge(server.serverFirst));  // a second challenge
  }
  const std::string salt = scram::Base64Encode(kSalt);
  // TakeChallenge accepts each of these; only ProveOnWorker refuses them: a nonce not beginning
  // with ours, an iteration count of 100 or of 999999999, a salt that is not Base64, or a text
  // without fields.
  for (const std::string& challenge :
       {std::string("r=otherNonceXYZ,s=") + salt + ",i=4096",                  // not our nonce
        std::string("r=") + kClientNonce + "X,s=" + salt + ",i=100",            // too little work
        std::string("r=") + kClientNonce + "X,s=" + salt + ",i=999999999",      // too much work
        std::string("r=") + kClientNonce + "X,s=***,i=4096", std::string("garbage")}) {
    gw::LoginSession session("operator", "secret");
    session.Start(kClientNonce);
    ASSERT_TRUE(session.TakeChallenge(challenge));
    EXPECT_FALSE(session.ProveOnWorker()) << challenge;
    EXPECT_FALSE(session.Proof().has_value());
    EXPECT_EQ(session.CurrentState(), State::Failed);
  }
}

TEST(LoginSession, ARandomNonceIsDrawnWhenNoneIsGiven) {
  gw::LoginSession a("operator", "secret");
  gw::LoginSession b("operator", "secret");
  const std::string first = a.Start();
  EXPECT_EQ(first.rfind("104,n,,n=operator,r=", 0), 0u);
  // More than 16 characters follow "r=", so a drawn nonce is longer than this test's fixed one.
  EXPECT_GT(first.size(), std::string("104,n,,n=operator,r=").size() + 16);
  EXPECT_NE(first, b.Start());
}

// ClientExchange's first message lacks the "104," prefix that LoginSession adds, so it is put back
// before Challenge strips it.
TEST(ClientExchange, ThePasswordIsForgottenOnceTheProofIsMade) {
  ServerSide server;
  scram::ClientExchange exchange("operator", "secret");
  const std::string first = exchange.Start(kClientNonce);
  server.Challenge("104," + first);
  exchange.ForgetPassword();
  EXPECT_FALSE(exchange.Finish(server.serverFirst).has_value());  // nothing left to prove with
}

}  // namespace
