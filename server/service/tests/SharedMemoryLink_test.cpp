#include "server/service/ClientService.h"

#include "ServiceTestDoubles.h"
#include "TestSupport.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <grp.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using gw::SharedMemoryBlock;
using gw::test::FakeHost;
using gw::test::RecordingHandler;

constexpr std::size_t kBlock = CSharedMemoryLink::kBlockSize;

// Runs `body` in a child process (the local client's side) and returns its exit code.
int InChildProcess(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The client's append, done in a child process.
int AppendInChild(const std::string& name, const std::string& text) {
  return InChildProcess([&] {
    auto block = SharedMemoryBlock::Open(name, kBlock);
    if (!block || block->Lock(2000) != SharedMemoryBlock::LockResult::Locked) return 1;
    const std::size_t length = ::strnlen(block->Data(), kBlock);
    if (length + text.size() + 1 > kBlock) return 2;
    std::memcpy(block->Data() + length, text.c_str(), text.size() + 1);
    block->Unlock();
    return 0;
  });
}

// The client's take of its reply block, in a child process: 0 when it held exactly `expected`.
int TakeInChild(const std::string& name, const std::string& expected) {
  return InChildProcess([&] {
    auto block = SharedMemoryBlock::Open(name, kBlock);
    if (!block || block->Lock(2000) != SharedMemoryBlock::LockResult::Locked) return 1;
    const bool same = std::string(block->Data(), ::strnlen(block->Data(), kBlock)) == expected;
    block->Data()[0] = '\0';
    block->Unlock();
    return same ? 0 : 3;
  });
}

class SharedMemoryLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    const std::string prefix = "gwtest-shm-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    settings.requestBlockName = prefix + "-Server";
    settings.replyBlockName = prefix + "-Client";
    settings.authFilePath = dir.File("AuthFile.dat");
    settings.loginFailureDelay = 100ms;
  }

  void Start() {
    service = std::make_unique<CClientService>(host, settings);
    service->SetRequestHandler(&handler);
    ASSERT_EQ(service->UseSharedMemory(), 1);
  }

  // What the reply block holds, read the way the client reads it (without taking it).
  std::string ReplyBlock() {
    auto block = SharedMemoryBlock::Open(settings.replyBlockName, kBlock);
    if (!block || block->Lock(2000) != SharedMemoryBlock::LockResult::Locked) return "<no block>";
    std::string text(block->Data(), ::strnlen(block->Data(), kBlock));
    block->Unlock();
    return text;
  }

  void Request(const std::string& text) {
    ASSERT_EQ(AppendInChild(settings.requestBlockName, text), 0);
    service->TakeLocalRequests();
  }

  gw::test::TempDir dir;
  FakeHost host;
  RecordingHandler handler;
  ClientServiceSettings settings;
  std::unique_ptr<CClientService> service;
};

TEST_F(SharedMemoryLinkTest, LocalHelloIsAnsweredThroughTheReplyBlock) {
  host.mode = 2;
  Start();
  EXPECT_EQ(host.Messages(), std::vector<std::string>{"TCPIP port test failed.  TCPIP may not be properly initialized. [64]"});
  EXPECT_EQ(host.sharedMemorySwitches, 1);
  EXPECT_EQ(service->UseSharedMemory(), 1);  // already switched: no second message
  EXPECT_EQ(host.Messages().size(), 1u);

  Request("190||");  // nobody attached yet: no reply is written
  EXPECT_EQ(ReplyBlock(), "");
  Request("100,10,1,1,PC||");
  EXPECT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,2||"), 0);
  EXPECT_EQ(ReplyBlock(), "");
}

TEST_F(SharedMemoryLinkTest, RepliesAndNoticesAppendBehindWhatWaits) {
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  Request("190||");
  {
    ServerLockGuard lock(host);
    service->NotifyClients("0,0,100,NA", 301, CLIENT_CLASS_ALL);
    service->NotifyClients("0", 123, CLIENT_CLASS_SHUTDOWN);  // whatever the key
    service->NotifyClients("", 999, CLIENT_CLASS_MONITOR);
  }
  EXPECT_EQ(ReplyBlock(), "191||301,0,0,100,NA||123,0||999,||");
}

// A message for one asker reaches the local client that asked while it stays attached; a
// client that attaches after it left is another asker and is not told.
TEST_F(SharedMemoryLinkTest, MessageForOneAskerReachesTheLocalClientThatAsked) {
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  Request("600,0||");
  ASSERT_FALSE(handler.askers.empty());
  const std::uint64_t asker = handler.askers.back();
  Request("100,10,1,1||");  // a hello again: the same client
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  {
    ServerLockGuard lock(host);
    service->NotifyAsker(asker, "Self Test refused by the UPS: NA", 902);
    service->NotifyAsker(asker + 1000, "not this one", 902);
  }
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "902,Self Test refused by the UPS: NA||"), 0);

  Request("103||");
  Request("100,10,1,1||");  // another client attaches
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  Request("600,0||");
  EXPECT_NE(handler.askers.back(), asker);
  {
    ServerLockGuard lock(host);
    service->NotifyAsker(asker, "Self Test refused by the UPS: NA", 902);
  }
  EXPECT_EQ(ReplyBlock(), "");
}

TEST_F(SharedMemoryLinkTest, UnknownCodesGetNoReplyLocally) {
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  Request("42,x||700||190||19");
  EXPECT_EQ(ReplyBlock(), "701,12/31/1998,23:58,0,-1||191||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "701,12/31/1998,23:58,0,-1||191||"), 0);
  Request("190");  // one take is whole: a message without terminator is still a message
  EXPECT_EQ(ReplyBlock(), "191||");
}

TEST_F(SharedMemoryLinkTest, RequestsWrittenDuringADispatchWaitForTheNextStep) {
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  // While the server dispatches, the client appends: the request block's mutex must be free.
  int appended = -1;
  handler.onRequest = [&](int code) {
    if (code == 300) appended = AppendInChild(settings.requestBlockName, "190||");
  };
  Request("300||");
  EXPECT_EQ(appended, 0);
  EXPECT_EQ(ReplyBlock(), "");
  service->TakeLocalRequests();
  EXPECT_EQ(ReplyBlock(), "191||");
}

TEST_F(SharedMemoryLinkTest, ClientDyingWithTheRequestBlockLockedDoesNotStopTheServer) {
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  const int died = InChildProcess([&] {
    auto block = SharedMemoryBlock::Open(settings.requestBlockName, kBlock);
    if (!block || block->Lock(2000) != SharedMemoryBlock::LockResult::Locked) return 1;
    std::strcpy(block->Data(), "190||30");  // dies in the middle of writing "300||"
    block.release();                        // ends without unlocking, the block still mapped
    return 0;
  });
  ASSERT_EQ(died, 0);
  service->TakeLocalRequests();
  EXPECT_EQ(ReplyBlock(), "191||");  // the whole message; the torn one is dropped
  EXPECT_TRUE(host.LogContains("ended while holding"));
  Request("190||");
  EXPECT_EQ(ReplyBlock(), "191||191||");
}

// A client that locks a block, unmaps it and dies: the system cannot mark the mutex as its dead
// owner's, so it stays locked for good.
int DieHoldingAfterUnmapping(const std::string& name) {
  return InChildProcess([&] {
    auto block = SharedMemoryBlock::Open(name, kBlock);
    if (!block || block->Lock(2000) != SharedMemoryBlock::LockResult::Locked) return 1;
    block.reset();  // unmapped, still locked
    return 0;
  });
}

TEST_F(SharedMemoryLinkTest, ClientDyingHoldingABlockAfterUnmappingItDoesNotEndTheLink) {
  settings.sharedMemoryLockTimeout = 200ms;
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  ASSERT_EQ(DieHoldingAfterUnmapping(settings.requestBlockName), 0);
  ASSERT_EQ(DieHoldingAfterUnmapping(settings.replyBlockName), 0);

  // The server's waits are bounded; the blocks are made anew, and the client that comes back
  // is served through them.
  const auto start = std::chrono::steady_clock::now();
  service->TakeLocalRequests();
  service->NotifyClients("1", 402, CLIENT_CLASS_ALL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(host.LogContains("left locked by a local client that has ended; made anew"));
  Request("190||");
  EXPECT_EQ(ReplyBlock(), "402,1||191||");

  // As after a crash of the server the blocks stay, one left locked for good: the next start
  // does not take it over.
  service.reset();
  auto request = SharedMemoryBlock::Create(settings.requestBlockName, kBlock, 0600);
  auto reply = SharedMemoryBlock::Create(settings.replyBlockName, kBlock, 0600);
  ASSERT_TRUE(request && reply);
  ASSERT_EQ(DieHoldingAfterUnmapping(settings.requestBlockName), 0);
  FakeHost restartedHost;
  CClientService restarted(restartedHost, settings);
  restarted.SetRequestHandler(&handler);
  ASSERT_EQ(restarted.UseSharedMemory(), 1);
  EXPECT_TRUE(restartedHost.LogContains("made anew"));
  ASSERT_EQ(AppendInChild(settings.requestBlockName, "100,10,1,1||"), 0);
  restarted.TakeLocalRequests();
  EXPECT_EQ(ReplyBlock(), "101,10,1,0||");
}

// Blocks whose headers or locks are overwritten while the server runs are made anew at the next
// take or append, and a client started afterwards talks through the new ones. A lock
// overwritten so (its header's mark, version and size left as they were) fails every take with
// EINVAL, or waits in vain for a holder that is not there.
TEST_F(SharedMemoryLinkTest, BlocksWithAnOverwrittenHeaderOrLockAreMadeAnew) {
  const struct {
    const char* what;
    std::size_t offset;
    std::size_t length;
    unsigned char fill;
    const char* logged;
  } cases[] = {
      {"header zeroed", 0, 64, 0x00, "its header was overwritten; made anew"},
      {"header filled", 0, 64, 0xff, "its header was overwritten; made anew"},
      {"lock filled", gw::test::kSharedMemoryLockOffset, sizeof(pthread_mutex_t), 0xff, "its lock was overwritten; made anew"},
      // The lock word of a free mutex made to name thread 1, which holds no block: every take
      // waits for a holder that never lets go, and no process is recorded as holding it.
      {"lock held by thread 1, no holder", gw::test::kSharedMemoryLockOffset, 1, 0x01,
       "its lock was overwritten; made anew"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost runHost;
    settings.sharedMemoryLockTimeout = 200ms;
    CClientService running(runHost, settings);
    running.SetRequestHandler(&handler);
    ASSERT_EQ(running.UseSharedMemory(), 1);
    ASSERT_EQ(AppendInChild(settings.requestBlockName, "100,10,1,1||"), 0);
    running.TakeLocalRequests();
    ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);

    ASSERT_TRUE(gw::test::OverwriteSharedMemory(settings.requestBlockName, c.offset, c.length, c.fill));
    ASSERT_TRUE(gw::test::OverwriteSharedMemory(settings.replyBlockName, c.offset, c.length, c.fill));
    running.TakeLocalRequests();
    running.NotifyClients("1", 402, CLIENT_CLASS_ALL);
    EXPECT_TRUE(runHost.LogContains(c.logged));

    ASSERT_EQ(AppendInChild(settings.requestBlockName, "100,10,1,1||"), 0);
    running.TakeLocalRequests();
    EXPECT_EQ(TakeInChild(settings.replyBlockName, "402,1||101,10,1,0||"), 0);
  }
}

TEST_F(SharedMemoryLinkTest, BlocksTheClientCreatedFirstAreUsed) {
  auto request = SharedMemoryBlock::Create(settings.requestBlockName, kBlock, 0600);
  auto reply = SharedMemoryBlock::Create(settings.replyBlockName, kBlock, 0600);
  ASSERT_TRUE(request && reply);
  std::strcpy(request->Data(), "100,10,1,1||");
  Start();
  service->TakeLocalRequests();
  // The server wrote into the client's own block, not into a new one.
  EXPECT_EQ(std::string(reply->Data()), "101,10,1,0||");
}

TEST_F(SharedMemoryLinkTest, BlockOthersCanReachIsReplacedByAPrivateOne) {
  auto planted = SharedMemoryBlock::Create(settings.replyBlockName, kBlock, 0666);
  ASSERT_TRUE(planted);
  Start();
  Request("100,10,1,1||");
  EXPECT_EQ(std::string(planted->Data()), "");  // nothing went to the planted block
  EXPECT_EQ(ReplyBlock(), "101,10,1,0||");
  for (const std::string& name : {settings.requestBlockName, settings.replyBlockName}) {
    struct stat st;
    ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0660u) << name;
  }
}

TEST_F(SharedMemoryLinkTest, BlocksBelongToTheConfiguredGroup) {
  const group* own = ::getgrgid(::getegid());
  ASSERT_NE(own, nullptr);
  settings.sharedMemoryGroup = own->gr_name;
  Start();
  struct stat st;
  ASSERT_EQ(::stat(("/dev/shm/" + settings.requestBlockName).c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, ::getegid());
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(SharedMemoryLinkTest, UnknownGroupLeavesTheLinkClosedAndSaysSo) {
  settings.sharedMemoryGroup = "gw-no-such-group-x";
  Start();
  EXPECT_TRUE(host.LogContains("could not be created"));
  service->TakeLocalRequests();  // nothing to take, nothing breaks
  ServerLockGuard lock(host);
  service->NotifyClients("x", 402, CLIENT_CLASS_MONITOR);
}

TEST_F(SharedMemoryLinkTest, FullReplyBlockDropsWholeMessages) {
  Start();
  Request("100,10,1,1||");
  const std::string value(1000, 'v');
  {
    ServerLockGuard lock(host);
    for (int i = 0; i < 12; ++i) service->NotifyClients(value, 201, CLIENT_CLASS_MONITOR);
  }
  const std::string full = ReplyBlock();
  EXPECT_LT(full.size(), kBlock);
  EXPECT_EQ(full.size(), 12u + 8 * (value.size() + 6));  // the hello's reply and the eight notices that fit
  EXPECT_EQ(full.substr(full.size() - 2), "||");
  EXPECT_TRUE(host.LogContains("does not take its replies"));

  ASSERT_EQ(TakeInChild(settings.replyBlockName, full), 0);
  Request("190||");
  EXPECT_EQ(ReplyBlock(), "191||");
  EXPECT_TRUE(host.LogContains("takes its replies again"));
}

TEST_F(SharedMemoryLinkTest, FailedLocalLoginKeepsLaterRequestsWaitingInTheBlock) {
  Start();
  Request("100,10,1,1||");
  ASSERT_EQ(TakeInChild(settings.replyBlockName, "101,10,1,0||"), 0);
  Request("104,||");
  ASSERT_EQ(AppendInChild(settings.requestBlockName, "190||"), 0);
  std::chrono::steady_clock::time_point resumeAt;
  {
    ServerLockGuard lock(host);
    resumeAt = service->LocalClient().Session().resumeAt;
  }
  const auto askedAt = std::chrono::steady_clock::now();
  service->TakeLocalRequests();  // still waiting: the keep-alive stays in the block
  // (A machine that stalled past the delay has nothing left to wait for.)
  if (askedAt < resumeAt) {
    EXPECT_EQ(ReplyBlock(), "");
  }
  std::this_thread::sleep_until(resumeAt);
  service->TakeLocalRequests();  // the answer, then what waited
  EXPECT_EQ(ReplyBlock(), "106,Invalid username/password||191||");
}

}  // namespace
