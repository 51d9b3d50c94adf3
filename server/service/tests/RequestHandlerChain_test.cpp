/*
 * Tests that a RequestHandlerChain, set as the dispatcher's handler, asks its families in the
 * order they were added, lets the first one that serves a code give the reply, and hands a code
 * that no family serves back to the dispatcher, which answers 900. Each family writes every code
 * it is asked about into one vector the fixture owns, so the tests check both the wire and which
 * families were asked.
 */
#include "server/service/RequestHandlerChain.h"

#include "ServiceTestDoubles.h"
#include "server/service/RequestDispatcher.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gw::test::FakeAsker;
using gw::test::FakeHost;

// A family that serves a fixed set of codes and answers "{name}:{code}:{fields}".
class Family : public RequestHandler {
 public:
  Family(std::string name, std::set<int> codes, std::vector<std::string>& asked)
      : m_name(std::move(name)), m_codes(std::move(codes)), m_asked(asked) {}
  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override {
    m_asked.push_back(m_name + ":" + std::to_string(code));
    // The ask is recorded before this check, so a family that declines still shows up in `asked`,
    // and returning false lets the chain try the next family.
    if (!m_codes.count(code)) return false;
    context.Reply(m_name + ":" + std::to_string(code) + ":" + std::string(fields));
    return true;
  }

 private:
  std::string m_name;
  std::set<int> m_codes;
  // Bound to the fixture's `asked`, which is declared before both families so that it is built
  // before any family can write to it.
  std::vector<std::string>& m_asked;
};

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of these two calls decides which family answers code 380, which both of them
    // serve.
    chain.Add(status);
    chain.Add(transfer);
    dispatcher.SetRequestHandler(&chain);
  }
  std::string Wire(const std::string& buffer) {
    FakeAsker asker;
    dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
    return asker.wire;
  }

  FakeHost host;
  CRequestDispatcher dispatcher{host, {}};
  std::vector<std::string> asked;
  Family status{"status", {300, 380}, asked};
  Family transfer{"transfer", {380, 801}, asked};
  RequestHandlerChain chain;
};

TEST_F(ChainTest, FamiliesAreAskedInOrderAndTheFirstThatServesAnswers) {
  EXPECT_EQ(Wire("300||"), "status:300:||");
  EXPECT_EQ(asked, (std::vector<std::string>{"status:300"}));

  asked.clear();
  EXPECT_EQ(Wire("801,4000,7,x.dat,0||"), "transfer:801:4000,7,x.dat,0||");
  EXPECT_EQ(asked, (std::vector<std::string>{"status:801", "transfer:801"}));

  asked.clear();
  EXPECT_EQ(Wire("380,0,0||"), "status:380:0,0||");  // claimed twice: the earlier family wins
  EXPECT_EQ(asked, (std::vector<std::string>{"status:380"}));
}

TEST_F(ChainTest, CodeNoFamilyServesGoesBackToTheDispatcher) {
  // The 900 reply echoes the rest of the buffer from the unserved message on ("700||190||"), then
  // adds its own terminator; the 190 after it is still answered.
  EXPECT_EQ(Wire("700||190||"), "900,700||190||||191||");
  EXPECT_EQ(asked, (std::vector<std::string>{"status:700", "transfer:700"}));
}

TEST(EmptyChain, ServesNothing) {
  FakeHost host;
  CRequestDispatcher dispatcher{host, {}};
  RequestHandlerChain chain;
  dispatcher.SetRequestHandler(&chain);
  FakeAsker asker;
  const std::string buffer = "300||";
  dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
  // With no family added, every code goes back to the dispatcher and gets 900.
  EXPECT_EQ(asker.wire, "900,300||||");
}

}  // namespace
