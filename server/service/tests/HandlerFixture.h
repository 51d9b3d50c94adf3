// A client service over the loopback address for the request-family tests: a recording host
// whose server lock is the engine's, the real dispatcher behind a RequestHandlerChain, a user
// list with one user, and helpers that speak raw protocol text (connect with a hello, log in,
// read whole messages).
#pragma once

#include "LoopbackClient.h"
#include "ServiceTestDoubles.h"
#include "TestSupport.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/model/AuthFile.h"
#include "common/Scram.h"
#include "server/service/ClientService.h"
#include "server/service/RequestHandlerChain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace gw::test {

using namespace std::chrono_literals;

// The client service's host, with the engine's recursive lock as the server lock, as the server
// object has it: the server's timers take the same lock as their guard.
class ServerLockHost : public FakeHost {
 public:
  void LockServer() override { lock->lock(); }
  void UnlockServer() override { lock->unlock(); }
  std::shared_ptr<CRecursiveLock> lock = std::make_shared<CRecursiveLock>();
};

class HandlerFixture : public ::testing::Test {
 protected:
  static constexpr char kUser[] = "operator";
  static constexpr char kPassword[] = "battery backup";

  void SetUp() override {
    ASSERT_TRUE(gw::WriteAuthFile(dir.File("AuthFile.dat"),
                                  {gw::MakeAuthLine(kUser, kPassword, gw::scram::kMinIterations)}));
    static int serial = 0;
    ClientServiceSettings settings;
    const std::string prefix = "gwtest-handlers-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    settings.requestBlockName = prefix + "-Server";
    settings.replyBlockName = prefix + "-Client";
    settings.authFilePath = dir.File("AuthFile.dat");
    settings.loginFailureDelay = 20ms;
    settings.sendTimeout = 2s;
    settings.selfTestDelay = 1h;  // out of the way
    settings.helloTimeout = 1h;   // the tests' clients need no hello
    settings.loginFailureSpacing = 1ms;
    service = std::make_unique<CClientService>(host, settings);
    service->SetRequestHandler(&chain);
  }
  void TearDown() override {
    if (service) service->Stop();
  }

  // Opens the TCP link; call after the families are in the chain.
  void Listen() {
    ASSERT_EQ(service->OpenTcpLink(0), 1);
    port = service->ListeningPort();
  }

  // A connected client the server has listed; `clientClass` >= 0 says hello with that class.
  // `from`: the loopback address it connects from (LoopbackClient).
  std::unique_ptr<LoopbackClient> Connect(int clientClass = 1, const std::string& name = "TEST",
                                          const char* from = nullptr) {
    std::size_t before;
    {
      ServerLockGuard lock(host);
      before = service->Clients().size();
    }
    auto client = std::make_unique<LoopbackClient>(port, 0, from);
    EXPECT_TRUE(client->Connected());
    EXPECT_TRUE(service->WaitForClientCount(before + 1, 5s));
    if (clientClass >= 0) {
      client->Send("100,10,1," + std::to_string(clientClass) + "," + name + "||");
      EXPECT_EQ(ReadMessage(*client), "101,10,1,0");
    }
    return client;
  }

  // The next message from the server without its "||"; "" when none comes in time.
  static std::string ReadMessage(LoopbackClient& client, std::chrono::milliseconds timeout = 10s) {
    return client.ReadMessage(timeout);
  }

  // Sends `request` with a keep-alive behind it and returns the next message, or "" when "191"
  // is the next message (the request answered nothing). Not for "190" itself: its own "191"
  // would leave the second one for the next question.
  std::string Ask(LoopbackClient& client, const std::string& request) {
    client.Send(request + "||190||");
    std::string first = ReadMessage(client);
    if (first == "191") return {};
    EXPECT_EQ(ReadMessage(client), "191") << request;
    return first;
  }

  // Everything the server sends for `request` up to the answer to a keep-alive sent behind it.
  std::vector<std::string> AskAll(LoopbackClient& client, const std::string& request) {
    client.Send(request + "||190||");
    std::vector<std::string> messages;
    for (;;) {
      std::string message = ReadMessage(client);
      if (message.empty() || message == "191") break;
      messages.push_back(std::move(message));
    }
    return messages;
  }

  void LogIn(LoopbackClient& client) {
    gw::scram::ClientExchange exchange(kUser, kPassword);
    client.Send("104," + exchange.Start() + "||");
    const std::string challenge = ReadMessage(client);
    ASSERT_EQ(challenge.rfind("108,", 0), 0u) << challenge;
    const auto final = exchange.Finish(challenge.substr(4));
    ASSERT_TRUE(final.has_value());
    client.Send("104," + *final + "||");
    ASSERT_EQ(ReadMessage(client).rfind("105,", 0), 0u);
  }

  TempDir dir;
  ServerLockHost host;
  RequestHandlerChain chain;
  std::unique_ptr<CClientService> service;
  int port = 0;
};

}  // namespace gw::test
