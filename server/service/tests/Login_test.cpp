#include "server/service/RequestDispatcher.h"

#include "ServiceTestDoubles.h"
#include "TestSupport.h"
#include "platform/TextFile.h"
#include "server/model/AuthFile.h"
#include "common/Scram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using gw::test::FakeAsker;
using gw::test::FakeHost;
using gw::test::RecordingHandler;
namespace scram = gw::scram;

constexpr int kFast = scram::kMinIterations;

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    authFile = dir.File("AuthFile.dat");
    WriteUsers({gw::MakeAuthLine("alice", "correct horse", kFast), gw::MakeAuthLine("bob", "hunter2", kFast)});
    dispatcher.SetRequestHandler(&handler);
  }

  void WriteUsers(const std::vector<std::string>& lines) { ASSERT_TRUE(gw::WriteAuthFile(authFile, lines)); }

  // Sends `buffer` and returns what the asker got from it.
  std::string Send(FakeAsker& asker, const std::string& buffer) {
    const std::size_t before = asker.wire.size();
    dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
    return asker.wire.substr(before);
  }

  // Waits out a parked failure the way a receive thread does, then resumes it.
  std::string Resume(FakeAsker& asker) {
    const std::size_t before = asker.wire.size();
    EXPECT_TRUE(asker.Session().held);
    std::this_thread::sleep_until(asker.Session().resumeAt);
    EXPECT_TRUE(dispatcher.ResumeHeld(asker));
    return asker.wire.substr(before);
  }

  // A whole exchange; returns the client-final message it sent (for replays) and the answer.
  std::pair<std::string, std::string> Login(FakeAsker& asker, const std::string& user, const std::string& password,
                                            scram::ClientExchange* keep = nullptr) {
    scram::ClientExchange local(user, password);
    scram::ClientExchange& client = keep ? *keep : local;
    const std::string challenge = Send(asker, "104," + client.Start() + "||");
    EXPECT_EQ(challenge.rfind("108,r=", 0), 0u) << challenge;
    const auto final = client.Finish(challenge.substr(4, challenge.size() - 6));
    EXPECT_TRUE(final.has_value());
    std::string answer = Send(asker, "104," + final.value_or("") + "||");
    if (answer.empty() && asker.Session().held) answer = Resume(asker);
    return {final.value_or(""), answer};
  }

  gw::test::TempDir dir;
  std::string authFile;
  FakeHost host;
  RecordingHandler handler;
  CRequestDispatcher dispatcher{host, {dir.File("AuthFile.dat"), std::chrono::milliseconds(20)}};
};

TEST_F(LoginTest, RightPasswordLogsInAndTheServerProvesItself) {
  FakeAsker asker;
  scram::ClientExchange client("alice", "correct horse");
  const auto [final, answer] = Login(asker, "alice", "correct horse", &client);
  ASSERT_EQ(answer.rfind("105,v=", 0), 0u) << answer;
  EXPECT_TRUE(client.Verify(answer.substr(4, answer.size() - 6)));
  EXPECT_EQ(asker.Session().loggedIn, 1);
  EXPECT_TRUE(host.LogContains("User \"alice\" logged in"));

  EXPECT_EQ(Send(asker, "517,5,x||"), "");  // handed on instead of refused
  EXPECT_EQ(handler.calls.back(), "517|5,x|in");
}

TEST_F(LoginTest, WrongPasswordIsAnsweredOnlyAfterTheDelay) {
  FakeAsker asker;
  scram::ClientExchange client("alice", "wrong");
  const std::string challenge = Send(asker, "104," + client.Start() + "||");
  const auto final = client.Finish(challenge.substr(4, challenge.size() - 6));
  ASSERT_TRUE(final);
  // The answer and whatever followed in the buffer wait.
  EXPECT_EQ(Send(asker, "104," + *final + "||190||19"), "");
  EXPECT_TRUE(asker.Session().held);
  EXPECT_EQ(Resume(asker), "106,Invalid username/password||191||");
  EXPECT_FALSE(asker.Session().held);
  EXPECT_EQ(asker.Session().loggedIn, 0);
  EXPECT_EQ(Send(asker, "517,5||"), "904||");
}

TEST_F(LoginTest, ResumeBeforeTheTimeDoesNothing) {
  CRequestDispatcher slow(host, {authFile, std::chrono::seconds(30)});
  FakeAsker asker;
  const std::string buffer = "104,||190||";
  slow.ProcessRequests(asker, buffer.data(), buffer.size());
  EXPECT_TRUE(asker.Session().held);
  EXPECT_FALSE(slow.ResumeHeld(asker));
  EXPECT_EQ(asker.wire, "");
}

TEST_F(LoginTest, MalformedOrUnknownLoginsFail) {
  const std::string malformed[] = {
      "104,",                       // empty token
      "104,alice",                  // an old-style token
      "104,p=tls-unique,,n=alice,r=abcdefgh",  // channel binding is not offered
      "104,n,a=bob,n=alice,r=abcdefgh",        // nor an authorisation identity
      "104,n,,n=alice",             // no nonce
      "104,n,,n=al=ice,r=abc",      // bad escape
      "104,n,,m=ext,n=alice,r=abc", // unknown mandatory extension
      "104,c=biws,r=abc,p=AAAA",    // a proof with no challenge before it
  };
  for (const std::string& request : malformed) {
    FakeAsker asker;
    EXPECT_EQ(Send(asker, request + "||"), "") << request;
    EXPECT_EQ(Resume(asker), "106,Invalid username/password||") << request;
  }
  FakeAsker unknown;
  EXPECT_EQ(Login(unknown, "mallory", "anything").second, "106,Invalid username/password||");
  EXPECT_EQ(unknown.Session().loggedIn, 0);
}

TEST_F(LoginTest, UnknownUserGetsAChallengeLikeAnyOther) {
  FakeAsker a;
  FakeAsker b;
  const std::string first = Send(a, "104,n,,n=mallory,r=abcdefgh||");
  const std::string again = Send(b, "104,n,,n=mallory,r=abcdefgh||");
  ASSERT_EQ(first.rfind("108,r=abcdefgh", 0), 0u) << first;
  // Same stand-in salt and count for the same name, as a real user's would be.
  EXPECT_EQ(first.substr(first.find(",s=")), again.substr(again.find(",s=")));
  // The count is the one the list's users have, not a default that gives the stand-in away.
  FakeAsker known;
  const std::string alice = Send(known, "104,n,,n=alice,r=abcdefgh||");
  EXPECT_NE(alice.find(",i=" + std::to_string(kFast) + "||"), std::string::npos) << alice;
  EXPECT_NE(first.find(",i=" + std::to_string(kFast) + "||"), std::string::npos) << first;

  // After a restart (a new dispatcher) the stand-in salt is still the same, as a real user's is.
  CRequestDispatcher restarted(host, {authFile, std::chrono::milliseconds(20)});
  FakeAsker later;
  const std::string buffer = "104,n,,n=mallory,r=abcdefgh||";
  restarted.ProcessRequests(later, buffer.data(), buffer.size());
  ASSERT_EQ(later.wire.rfind("108,r=abcdefgh", 0), 0u) << later.wire;
  EXPECT_EQ(later.wire.substr(later.wire.find(",s=")), first.substr(first.find(",s=")));
  struct stat info {};
  ASSERT_EQ(::stat((authFile + ".key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The salt (base64) and iteration count of the challenge `reply` ("108,r=...,s=...,i=...||").
std::pair<std::string, int> SaltAndCount(const std::string& reply) {
  const std::size_t salt = reply.find(",s=");
  const std::size_t count = reply.find(",i=");
  if (reply.rfind("108,", 0) != 0 || salt == std::string::npos || count == std::string::npos) return {"", 0};
  return {reply.substr(salt + 3, count - salt - 3), std::atoi(reply.c_str() + count + 3)};
}

// A list whose users have different iteration counts: an unknown name shows one of them, in
// the share of the list's users that have it, never the count of a user at a fixed place in
// the list. A name keeps its challenge; a user added to the list changes only the names that
// now mirror that user.
TEST_F(LoginTest, UnknownNamesShowTheListsIterationCountsInTheirShares) {
  constexpr int kRare = kFast + 904;
  constexpr int kAdded = kFast + 1904;
  {
    std::ofstream key(authFile + ".key", std::ios::binary);
    key << std::string(scram::kKeySize, 'k');  // a fixed key: the same names give the same counts every run
  }
  WriteUsers({gw::MakeAuthLine("alice", "a", kFast), gw::MakeAuthLine("bob", "b", kFast),
              gw::MakeAuthLine("carol", "c", kFast), gw::MakeAuthLine("dave", "d", kRare)});
  constexpr int kNames = 400;
  auto challenges = [&] {
    std::vector<std::pair<std::string, int>> seen;
    for (int i = 0; i < kNames; ++i) {
      FakeAsker asker;
      seen.push_back(SaltAndCount(Send(asker, "104,n,,n=user" + std::to_string(i) + ",r=abcdefgh||")));
    }
    return seen;
  };
  const auto before = challenges();
  int rare = 0;
  for (int i = 0; i < kNames; ++i) {
    SCOPED_TRACE("user" + std::to_string(i));
    ASSERT_FALSE(before[i].first.empty());
    EXPECT_TRUE(before[i].second == kFast || before[i].second == kRare) << before[i].second;
    if (before[i].second == kRare) ++rare;
  }
  // One user in four has the rare count: about 100 of 400 names show it (five standard
  // deviations either way).
  EXPECT_GT(rare, 55);
  EXPECT_LT(rare, 145);
  EXPECT_EQ(challenges(), before);  // the same name, the same challenge

  WriteUsers({gw::MakeAuthLine("alice", "a", kFast), gw::MakeAuthLine("bob", "b", kFast),
              gw::MakeAuthLine("carol", "c", kFast), gw::MakeAuthLine("dave", "d", kRare),
              gw::MakeAuthLine("erin", "e", kAdded)});
  const auto after = challenges();
  int moved = 0;
  for (int i = 0; i < kNames; ++i) {
    SCOPED_TRACE("user" + std::to_string(i));
    EXPECT_EQ(after[i].first, before[i].first);
    if (after[i].second != before[i].second) {
      EXPECT_EQ(after[i].second, kAdded);
      ++moved;
    }
  }
  EXPECT_GT(moved, 40);  // about one name in five (80) now mirrors the added user
  EXPECT_LT(moved, 120);
}

// The stand-in salt has the length the list's salts have (a list written by another tool may
// hold longer ones), and of the usual length it is the one the name has always had.
TEST_F(LoginTest, AnUnknownNamesSaltHasTheLengthOfTheListsSalts) {
  const std::string secret(scram::kKeySize, 'k');
  {
    std::ofstream key(authFile + ".key", std::ios::binary);
    key << secret;
  }
  FakeAsker usual;
  std::string bytes;
  ASSERT_TRUE(scram::Base64Decode(SaltAndCount(Send(usual, "104,n,,n=mallory,r=abcdefgh||")).first, bytes));
  EXPECT_EQ(bytes, scram::KeyBytes(scram::HmacSha256(secret, "salt:mallory")).substr(0, scram::kSaltSize));

  for (const std::size_t size : {std::size_t{8}, std::size_t{24}, std::size_t{100}}) {
    SCOPED_TRACE(size);
    std::vector<std::string> lines;
    for (const char* user : {"alice", "bob"}) {
      const std::string salt(size, 's');
      const scram::Verifier verifier = scram::MakeVerifier("secret", salt, kFast);
      lines.push_back(std::string(user) + ":SCRAM-SHA-256$" + std::to_string(kFast) + ":" +
                      scram::Base64Encode(salt) + "$" + scram::Base64Encode(scram::KeyBytes(verifier.storedKey)) +
                      ":" + scram::Base64Encode(scram::KeyBytes(verifier.serverKey)));
    }
    WriteUsers(lines);
    FakeAsker known;
    FakeAsker unknown;
    ASSERT_TRUE(scram::Base64Decode(SaltAndCount(Send(known, "104,n,,n=alice,r=abcdefgh||")).first, bytes));
    EXPECT_EQ(bytes.size(), size);
    ASSERT_TRUE(scram::Base64Decode(SaltAndCount(Send(unknown, "104,n,,n=mallory,r=abcdefgh||")).first, bytes));
    EXPECT_EQ(bytes.size(), size);
    // The name's usual salt, cut or carried on to the list's length.
    const std::string usualSalt = scram::KeyBytes(scram::HmacSha256(secret, "salt:mallory"));
    EXPECT_EQ(bytes.substr(0, std::min(size, usualSalt.size())), usualSalt.substr(0, size));
  }
}

// The user name of a refused login is whatever the client sent (C0 controls are refused with
// the message): the log quotes its C1 controls and direction marks and cuts it.
TEST_F(LoginTest, ARefusedNameIsQuotedAndCutInTheLog) {
  FakeAsker asker;
  const std::string name = "\xe2\x80\xae" "ecilA\xc2\x9b" "2K\xc2\x9d" "0;x" + std::string(200, 'n');
  EXPECT_EQ(Login(asker, name, "guess").second, "106,Invalid username/password||");
  std::string refused;
  for (const std::string& line : host.Log()) {
    if (line.rfind("Login refused", 0) == 0) refused = line;
  }
  EXPECT_EQ(refused, "Login refused (" + asker.Description() + "): user \"?ecilA?2K?0;x" + std::string(47, 'n') +
                         "...\"");
}

// Nor can a refused name read exactly as a listed one: its invisible characters show.
TEST_F(LoginTest, ARefusedNameShowsItsInvisibleCharactersInTheLog) {
  const struct {
    const char* what;
    std::string name;
    std::string logged;
  } cases[] = {
      {"zero-width space", "al\xe2\x80\x8bice", "al?ice"},
      {"zero-width joiner and word joiner", "\xe2\x80\x8d" "alice\xe2\x81\xa0", "?alice?"},
      {"byte-order mark and soft hyphen", "\xef\xbb\xbf" "ali\xc2\xad" "ce", "?ali?ce"},
      {"a tag and a Hangul filler", "alice\xf3\xa0\x81\x81\xe3\x85\xa4", "alice??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAsker asker;
    EXPECT_EQ(Login(asker, c.name, "guess").second, "106,Invalid username/password||");
    EXPECT_TRUE(host.LogContains("Login refused (" + asker.Description() + "): user \"" + c.logged + "\""));
  }
}

TEST_F(LoginTest, ReplayedExchangeFailsOnANewConnection) {
  FakeAsker first;
  const auto [captured, answer] = Login(first, "bob", "hunter2");
  ASSERT_EQ(answer.rfind("105,", 0), 0u);

  // The captured proof alone, and the captured proof after a fresh challenge.
  FakeAsker second;
  EXPECT_EQ(Send(second, "104," + captured + "||"), "");
  EXPECT_EQ(Resume(second), "106,Invalid username/password||");
  scram::ClientExchange client("bob", "unknown to the attacker");
  const std::string challenge = Send(second, "104," + client.Start() + "||");
  ASSERT_EQ(challenge.rfind("108,", 0), 0u);
  EXPECT_EQ(Send(second, "104," + captured + "||"), "");
  EXPECT_EQ(Resume(second), "106,Invalid username/password||");
  EXPECT_EQ(second.Session().loggedIn, 0);
}

TEST_F(LoginTest, TheStoredLineIsNoCredential) {
  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadTextLines(authFile, lines));
  std::string name;
  scram::Verifier verifier;
  ASSERT_TRUE(gw::ParseAuthLine(lines[0], name, verifier));
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("correct horse"), std::string::npos);
    EXPECT_EQ(line.find("hunter2"), std::string::npos);
  }

  // The whole line as a token, and a proof built from the stored key instead of the password.
  FakeAsker asker;
  EXPECT_EQ(Send(asker, "104," + lines[0] + "||"), "");
  EXPECT_EQ(Resume(asker), "106,Invalid username/password||");
  const std::string challenge = Send(asker, "104,n,,n=alice,r=abcdefgh||");
  const std::string serverFirst = challenge.substr(4, challenge.size() - 6);
  const std::string withoutProof = "c=biws,r=" + std::string(*scram::Attribute(serverFirst, 'r'));
  const std::string proof = scram::Base64Encode(scram::KeyBytes(verifier.storedKey));
  EXPECT_EQ(Send(asker, "104," + withoutProof + ",p=" + proof + "||"), "");
  EXPECT_EQ(Resume(asker), "106,Invalid username/password||");
  EXPECT_EQ(asker.Session().loggedIn, 0);
}

TEST_F(LoginTest, TheListIsReadAtEveryLogin) {
  FakeAsker asker;
  EXPECT_EQ(Login(asker, "carol", "pw-carol").second, "106,Invalid username/password||");
  WriteUsers({gw::MakeAuthLine("carol", "pw-carol", kFast)});
  EXPECT_EQ(Login(asker, "carol", "pw-carol").second.rfind("105,", 0), 0u);
  EXPECT_EQ(Login(asker, "alice", "correct horse").second, "106,Invalid username/password||");

  ASSERT_EQ(std::remove(authFile.c_str()), 0);
  FakeAsker other;
  EXPECT_EQ(Login(other, "carol", "pw-carol").second, "106,Invalid username/password||");
  EXPECT_EQ(Send(other, "152,1,0,60,0,SRV||"), "904||");
}

TEST_F(LoginTest, FailedAttemptKeepsAnEarlierLoginAndLogoutEndsIt) {
  FakeAsker asker;
  ASSERT_EQ(Login(asker, "alice", "correct horse").second.rfind("105,", 0), 0u);
  EXPECT_EQ(Login(asker, "alice", "wrong").second, "106,Invalid username/password||");
  EXPECT_EQ(asker.Session().loggedIn, 1);

  EXPECT_EQ(Send(asker, "107||"), "");
  EXPECT_EQ(asker.Session().loggedIn, 0);
  EXPECT_EQ(Send(asker, "517,5||190||"), "904||191||");
}

TEST_F(LoginTest, EachAskerHasItsOwnLogin) {
  FakeAsker one;
  FakeAsker two;
  ASSERT_EQ(Login(one, "alice", "correct horse").second.rfind("105,", 0), 0u);
  EXPECT_EQ(Send(two, "500||"), "904||");
  EXPECT_EQ(Send(one, "500||"), "");
}

TEST_F(LoginTest, LocalClientKeepsItsLoginAcrossLeaveAndHello) {
  FakeAsker local(true);
  EXPECT_EQ(Send(local, "100,10,1,1||"), "101,10,1,0||");
  ASSERT_EQ(Login(local, "alice", "correct horse").second.rfind("105,", 0), 0u);
  Send(local, "103||100,10,1,1||");
  EXPECT_EQ(Send(local, "500||"), "");
  EXPECT_EQ(local.Session().loggedIn, 1);
}

}  // namespace
