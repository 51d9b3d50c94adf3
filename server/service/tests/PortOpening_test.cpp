// A client that connects the moment the server's port opens. The accept thread runs as soon as
// the socket listens, while the thread that opens the link still holds the server lock and
// finishes the opening: a connection it takes on meanwhile is served like any other.
//
// The moment is made certain rather than waited for: this test program's own getsockname (the
// opening asks the listening socket its port right after it listens) runs a step on the opening
// thread once armed, and the host counts the other threads that ask for the server lock.
#include "server/service/ClientService.h"

#include "LoopbackClient.h"
#include "ServiceTestDoubles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The step the next getsockname on the armed thread runs, with the port it found.
std::atomic<bool> g_armed{false};
std::thread::id g_armedThread;
std::function<void(int port)> g_atLocalPort;

void ArmLocalPortStep(std::function<void(int port)> step) {
  g_armedThread = std::this_thread::get_id();
  g_atLocalPort = std::move(step);
  g_armed = true;
}

}  // namespace

// Every other caller (and this thread once the step has run) gets the system's answer only.
extern "C" int getsockname(int fd, sockaddr* __restrict address, socklen_t* __restrict length) noexcept {
  using System = int (*)(int, sockaddr*, socklen_t*);
  static const System system = reinterpret_cast<System>(::dlsym(RTLD_NEXT, "getsockname"));
  const int result = system(fd, address, length);
  if (result == 0 && g_armed.load() && std::this_thread::get_id() == g_armedThread && address->sa_family == AF_INET) {
    g_armed = false;
    std::function<void(int)> step;
    step.swap(g_atLocalPort);
    step(ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port));
  }
  return result;
}

namespace {

using namespace std::chrono_literals;

// A host that counts the server lock's takers other than the thread that made it.
class LockCountingHost : public gw::test::FakeHost {
 public:
  void LockServer() override {
    if (std::this_thread::get_id() != m_owner) ++othersAsking;
    FakeHost::LockServer();
  }
  std::atomic<int> othersAsking{0};

 private:
  const std::thread::id m_owner = std::this_thread::get_id();
};

// Whether the server has closed `client`'s connection (without reading what it sent).
bool ClosedByServer(const gw::test::LoopbackClient& client) {
  pollfd state{client.Handle(), POLLRDHUP, 0};
  return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

TEST(PortOpening, AClientThatConnectsAsThePortOpensIsServed) {
  const struct {
    const char* name;
    const char* atOnce;  // sent before the accept thread takes the connection on
    const char* afterwards;
  } cases[] = {
      {"whole hello waiting", "100,10,1,1||", ""},
      {"hello in two pieces", "100,10,", "1,1||"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gw::test::TempDir dir;
    LockCountingHost host;
    gw::test::RecordingHandler handler;
    ClientServiceSettings settings;
    settings.authFilePath = dir.File("AuthFile.dat");
    settings.requestBlockName = "gwtest-opening-" + std::to_string(::getpid()) + "-Server";
    settings.replyBlockName = "gwtest-opening-" + std::to_string(::getpid()) + "-Client";
    settings.selfTestDelay = 1h;  // no connection but the test's
    CClientService service(host, settings);
    service.SetRequestHandler(&handler);

    std::unique_ptr<gw::test::LoopbackClient> client;
    bool takenOn = false;
    ArmLocalPortStep([&](int port) {
      client = std::make_unique<gw::test::LoopbackClient>(port);
      if (!client->Connected() || !client->Send(c.atOnce)) return;
      // The accept thread has dealt with the connection once it has closed it, or once another
      // thread waits for the server lock (to list it).
      const auto guard = std::chrono::steady_clock::now() + 60s;
      while (host.othersAsking.load() == 0 && !ClosedByServer(*client) && std::chrono::steady_clock::now() < guard) {
        std::this_thread::sleep_for(1ms);
      }
      takenOn = host.othersAsking.load() > 0;
    });
    ASSERT_EQ(service.OpenTcpLink(0), 1);
    ASSERT_FALSE(g_armed.load()) << "the opening did not ask its socket's port";
    ASSERT_TRUE(client && client->Connected());
    EXPECT_TRUE(takenOn) << "closed by the server: " << ClosedByServer(*client);
    if (*c.afterwards != '\0') {
      EXPECT_TRUE(client->Send(c.afterwards));
    }
    EXPECT_EQ(client->ReadMessage(30s), "101,10,1,0");
    EXPECT_TRUE(service.WaitForClientCount(1, 30s));
    service.Stop();
  }
}

}  // namespace
