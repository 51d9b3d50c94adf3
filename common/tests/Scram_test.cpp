/*
 * Checks the SCRAM-SHA-256 helpers against the published example exchange. The client builds its
 * first and final messages and then verifies the server's signature. It must refuse server-first
 * messages it cannot answer safely. A verifier built from the same password, salt and iteration
 * count must match the example's proof. Strict Base64, SASL name escaping, attribute lookup and
 * nonce rules are covered too.
 */
#include "common/Scram.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::scram;

// The published SCRAM-SHA-256 example exchange (user "user", password "pencil").
constexpr char kClientNonce[] = "rOprNGfwEbeRWgbNEkqO";
// The server nonce continues the client nonce and adds to it; the salt and the iteration count
// follow.
constexpr char kServerFirst[] =
    "r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096";
constexpr char kClientFinal[] =
    "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,"
    "p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=";
constexpr char kServerFinal[] = "v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=";

// Verify accepts only the "v=" signature that matches; a wrong signature and an "e=" error both
// fail.
TEST(ScramTest, ClientReproducesThePublishedExchange) {
  ClientExchange client("user", "pencil");
  EXPECT_EQ(client.Start(kClientNonce), std::string("n,,n=user,r=") + kClientNonce);
  const auto final = client.Finish(kServerFirst);
  ASSERT_TRUE(final.has_value());
  EXPECT_EQ(*final, kClientFinal);
  EXPECT_TRUE(client.Verify(kServerFinal));
  EXPECT_FALSE(client.Verify("v=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="));
  EXPECT_FALSE(client.Verify("e=invalid-proof"));
}

TEST(ScramTest, ClientRefusesChallengesItMustNotAnswer) {
  const struct {
    const char* serverFirst;
    const char* why;
  } cases[] = {
      {"r=someoneElse123,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096", "nonce does not continue ours"},
      {"r=rOprNGfwEbeRWgbNEkqO,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096", "server added no nonce"},
      {"r=rOprNGfwEbeRWgbNEkqOx,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=1", "too few iterations"},
      {"r=rOprNGfwEbeRWgbNEkqOx,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=999999999", "too many iterations"},
      {"r=rOprNGfwEbeRWgbNEkqOx,s=not*base64,i=4096", "bad salt"},
      {"r=rOprNGfwEbeRWgbNEkqOx,i=4096", "no salt"},
      {"s=W22ZaJ0SNY7soEsUEjb6gQ==,r=rOprNGfwEbeRWgbNEkqOx,i=4096", "nonce not first"},
  };
  // After a refused Finish, Verify must also fail, so a refused exchange can never be completed.
  for (const auto& c : cases) {
    ClientExchange client("user", "pencil");
    client.Start(kClientNonce);
    EXPECT_FALSE(client.Finish(c.serverFirst).has_value()) << c.why;
    EXPECT_FALSE(client.Verify(kServerFinal)) << c.why;
  }
}

TEST(ScramTest, VerifierMatchesWhatTheClientProves) {
  // The server keeps StoredKey = H(HMAC(salted, "Client Key")); the proof of the example must
  // recover a ClientKey that hashes to it.
  std::string salt;
  ASSERT_TRUE(Base64Decode("W22ZaJ0SNY7soEsUEjb6gQ==", salt));
  const Verifier verifier = MakeVerifier("pencil", salt, 4096);
  // AuthMessage is client-first without its "n,," header, then server-first, then client-final
  // without its proof, joined by commas.
  const std::string authMessage = std::string("n=user,r=") + kClientNonce + "," + kServerFirst + "," +
                                  "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0";
  std::string proofBytes;
  ASSERT_TRUE(Base64Decode("dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=", proofBytes));
  // The proof is ClientKey XOR HMAC(StoredKey, AuthMessage), so XOR with the same signature gives
  // ClientKey back.
  const Key signature = HmacSha256(verifier.storedKey, authMessage);
  Key clientKey{};
  for (std::size_t i = 0; i < clientKey.size(); ++i) {
    clientKey[i] = static_cast<unsigned char>(proofBytes[i]) ^ signature[i];
  }
  EXPECT_TRUE(KeysEqual(Sha256(KeyBytes(clientKey)), verifier.storedKey));
  // ServerSignature is HMAC(ServerKey, AuthMessage); its Base64 after "v=" is the server-final
  // message.
  EXPECT_EQ("v=" + Base64Encode(KeyBytes(HmacSha256(verifier.serverKey, authMessage))), kServerFinal);
}

TEST(ScramTest, Base64IsStrict) {
  std::string bytes;
  for (const char* good : {"", "YQ==", "YWI=", "YWJj"}) EXPECT_TRUE(Base64Decode(good, bytes)) << good;
  EXPECT_TRUE(Base64Decode("YWI=", bytes));
  EXPECT_EQ(bytes, "ab");
  // Refused: a group short of four characters, too much padding, data after padding, blanks and
  // characters outside the alphabet.
  for (const char* bad : {"YQ=", "Y===", "YQ=a", "Y Q=", "YQ==YQ==", "a", "YW*j"}) {
    EXPECT_FALSE(Base64Decode(bad, bytes)) << bad;
  }
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
}

TEST(ScramTest, SaslNamesEscapeCommaAndEquals) {
  // "=" becomes "=3D" and "," becomes "=2C". Unescaping refuses a raw ",", a bare "=" and the
  // lower-case "=3d".
  EXPECT_EQ(EscapeName("a=b,c"), "a=3Db=2Cc");
  std::string name;
  ASSERT_TRUE(UnescapeName("a=3Db=2Cc", name));
  EXPECT_EQ(name, "a=b,c");
  for (const char* bad : {"a=b", "a=", "a=3d", "a,b", "=2"}) EXPECT_FALSE(UnescapeName(bad, name)) << bad;
}

TEST(ScramTest, AttributesAndNonces) {
  // The value runs to the next comma, so "x=y" keeps its own "=".
  EXPECT_EQ(Attribute("r=abc,s=x=y,i=1", 's').value_or("-"), "x=y");
  EXPECT_FALSE(Attribute("r=abc,s=x", 'i').has_value());
  EXPECT_TRUE(ValidNonce("abc!~"));
  EXPECT_FALSE(ValidNonce(""));
  EXPECT_FALSE(ValidNonce("a,b"));
  EXPECT_FALSE(ValidNonce("a b"));
  // RandomNonce may fail and give an empty result; two results in a row must differ.
  const auto a = RandomNonce();
  const auto b = RandomNonce();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(ValidNonce(*a));
  EXPECT_NE(*a, *b);
}

}  // namespace
