/*
 * Tests the auth-file helpers. MakeAuthLine builds a "name:SCRAM-SHA-256$iterations:..." line that
 * holds a salted verifier, ParseAuthLine reads such a line back, and WriteAuthFile stores lines
 * with owner-only permissions. Every line is made with the smallest iteration count the code
 * accepts, so key derivation stays quick.
 */
#include "server/model/AuthFile.h"

#include "TestSupport.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace gw;

// The literal "$4096:" in the first test only matches while this constant equals 4096.
constexpr int kFast = scram::kMinIterations;

TEST(AuthFileTest, LineHoldsAVerifierNotThePassword) {
  const std::string line = MakeAuthLine("operator", "s3cret-Pass", kFast);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.rfind("operator:SCRAM-SHA-256$4096:", 0), 0u) << line;
  EXPECT_EQ(line.find("s3cret-Pass"), std::string::npos);
  // The password must not appear in Base64 form either, not just as plain text.
  EXPECT_EQ(line.find(scram::Base64Encode("s3cret-Pass")), std::string::npos);

  std::string name;
  scram::Verifier verifier;
  ASSERT_TRUE(ParseAuthLine(line, name, verifier));
  EXPECT_EQ(name, "operator");
  EXPECT_EQ(verifier.iterations, kFast);
  EXPECT_EQ(verifier.salt.size(), scram::kSaltSize);
  // The stored keys are those of this password and salt, and of no other password.
  const scram::Verifier again = scram::MakeVerifier("s3cret-Pass", verifier.salt, kFast);
  EXPECT_TRUE(scram::KeysEqual(again.storedKey, verifier.storedKey));
  EXPECT_TRUE(scram::KeysEqual(again.serverKey, verifier.serverKey));
  const scram::Verifier other = scram::MakeVerifier("s3cret-Pas", verifier.salt, kFast);
  EXPECT_FALSE(scram::KeysEqual(other.storedKey, verifier.storedKey));
}

TEST(AuthFileTest, SameUserAndPasswordGiveDifferentLines) {
  // Equal inputs giving unequal lines shows that each call uses a different salt.
  EXPECT_NE(MakeAuthLine("a", "pw", kFast), MakeAuthLine("a", "pw", kFast));
}

// Refused are an empty name, a name containing ':', a line break or "||", a 256-character name, an
// empty password, and 1000 iterations. Commas, equals signs and blanks in a name are accepted.
TEST(AuthFileTest, RefusesWhatCannotBeStoredOrSent) {
  EXPECT_EQ(MakeAuthLine("", "pw", kFast), "");
  EXPECT_EQ(MakeAuthLine("a:b", "pw", kFast), "");
  EXPECT_EQ(MakeAuthLine("a\nb", "pw", kFast), "");
  EXPECT_EQ(MakeAuthLine("a||b", "pw", kFast), "");
  EXPECT_EQ(MakeAuthLine(std::string(256, 'x'), "pw", kFast), "");
  EXPECT_EQ(MakeAuthLine("a", "", kFast), "");
  EXPECT_EQ(MakeAuthLine("a", "pw", 1000), "");
  EXPECT_NE(MakeAuthLine("name with, comma=and blank", "pw", kFast), "");
}

TEST(AuthFileTest, ParseRefusesDamagedLines) {
  const std::string good = MakeAuthLine("u", "pw", kFast);
  std::string name;
  scram::Verifier verifier;
  // A trailing CR, as left by a CR LF file, is accepted.
  ASSERT_TRUE(ParseAuthLine(good + "\r", name, verifier));
  const std::string body = good.substr(2);  // "SCRAM-SHA-256$..."
  // Searching from position 20 skips the "u:SCRAM-SHA-256$4096" prefix of the one-letter user, so
  // the finds land on the separators after the iteration count and after the salt.
  const std::string damaged[] = {
      "",
      "u",
      "u:",
      ":" + body,
      "u:PLAIN$" + body.substr(14),
      "u:SCRAM-SHA-256$1000:" + good.substr(good.find(':', 20) + 1),
      good.substr(0, good.size() - 4),  // ServerKey cut short
      good + "AAAA",                    // ServerKey too long
      "u:SCRAM-SHA-256$4096:$" + good.substr(good.find('$', 20) + 1),  // empty salt
  };
  for (const std::string& line : damaged) EXPECT_FALSE(ParseAuthLine(line, name, verifier)) << line;
}

TEST(AuthFileTest, WrittenPrivateAlsoOverAnOpenFile) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("AuthFile.dat", "old\n");
  // Starting at 0644 shows that the write narrows an existing file's permissions rather than
  // keeping them.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  const std::vector<std::string> lines = {MakeAuthLine("a", "pw", kFast), MakeAuthLine("b", "pw2", kFast)};
  ASSERT_TRUE(WriteAuthFile(path, lines));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::vector<std::string> read;
  ASSERT_TRUE(ReadTextLines(path, read));
  EXPECT_EQ(read, lines);

  const std::string fresh = dir.File("New.dat");
  ASSERT_TRUE(WriteAuthFile(fresh, lines));
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
