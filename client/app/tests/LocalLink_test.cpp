// The client's side of the shared-memory link, on real blocks with names of this test's own.
#include <gtest/gtest.h>

#include "client/app/LocalLink.h"
#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using gw::LocalLink;
using gw::SharedMemoryBlock;

class LocalLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    const std::string stem = "gwtest-local-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    names.request = stem + "-request";
    names.reply = stem + "-reply";
  }
  void TearDown() override {
    ::shm_unlink(("/" + names.request).c_str());
    ::shm_unlink(("/" + names.reply).c_str());
  }

  // The block as the server sees it.
  std::unique_ptr<SharedMemoryBlock> Peer(const std::string& name) {
    return SharedMemoryBlock::Open(name, LocalLink::kBlockSize);
  }
  static std::string TextOf(SharedMemoryBlock& block) {
    return std::string(block.Data(), ::strnlen(block.Data(), block.Size()));
  }

  gw::LocalBlockNames names;
};

TEST_F(LocalLinkTest, MissingBlocksAreCreatedForTheGroupAndOutliveTheClient) {
  {
    LocalLink link;
    ASSERT_TRUE(link.Open(names));
    for (const std::string& name : {names.request, names.reply}) {
      struct stat info;
      ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_mode & 0777, 0660u) << name;
    }
  }
  // The server may still use them: the client leaves them in place.
  EXPECT_NE(Peer(names.request), nullptr);
  EXPECT_NE(Peer(names.reply), nullptr);
}

TEST_F(LocalLinkTest, ExistingBlocksAreOpenedNotReplaced) {
  auto request = SharedMemoryBlock::Create(names.request, LocalLink::kBlockSize, 0660);
  auto reply = SharedMemoryBlock::Create(names.reply, LocalLink::kBlockSize, 0660);
  ASSERT_TRUE(request && reply);
  std::strcpy(reply->Data(), "101,10,1,0||");
  LocalLink link;
  ASSERT_TRUE(link.Open(names));
  EXPECT_EQ(link.Take(), "101,10,1,0||");  // the server's own block, not a new empty one
  EXPECT_EQ(link.Send("310"), 5);
  EXPECT_EQ(TextOf(*request), "310||");
  EXPECT_EQ(link.Take(), "");
}

TEST_F(LocalLinkTest, RequestsAreAppendedAndARequestThatDoesNotFitWaitsForRoom) {
  LocalLink link;
  ASSERT_TRUE(link.Open(names));
  auto server = Peer(names.request);
  ASSERT_NE(server, nullptr);

  EXPECT_EQ(link.Send("100,10,1,1,PC"), 15);
  EXPECT_EQ(link.Send("190"), 5);
  EXPECT_EQ(TextOf(*server), "100,10,1,1,PC||190||");

  // Fill the block to three bytes short of its end: a NUL and two more fit, no request does.
  const std::size_t used = TextOf(*server).size();
  const std::string filler(LocalLink::kBlockSize - 3 - used, 'f');
  std::memcpy(server->Data() + used, filler.data(), filler.size());
  server->Data()[used + filler.size()] = '\0';
  const std::string before = TextOf(*server);

  EXPECT_EQ(link.Send("300"), 5);  // accepted: waits
  EXPECT_EQ(link.Send("400"), 5);  // and this behind it
  EXPECT_EQ(link.QueuedRequests(), 2u);
  EXPECT_EQ(TextOf(*server), before);
  link.Flush();
  EXPECT_EQ(link.QueuedRequests(), 2u);  // still no room

  server->Data()[0] = '\0';  // the server takes the text
  EXPECT_EQ(link.Send("205"), 5);  // goes after those that waited
  EXPECT_EQ(link.QueuedRequests(), 0u);
  EXPECT_EQ(TextOf(*server), "300||400||205||");
}

TEST_F(LocalLinkTest, NothingIsWrittenPastTheEnd) {
  LocalLink link;
  ASSERT_TRUE(link.Open(names));
  auto server = Peer(names.request);
  ASSERT_NE(server, nullptr);
  // The largest request that fits an empty block: text, "||" and the NUL fill it exactly.
  const std::string largest(LocalLink::kBlockSize - 3, 'a');
  EXPECT_EQ(link.Send(largest + "b"), -1);  // could never fit
  EXPECT_EQ(link.Send(largest), static_cast<int>(LocalLink::kBlockSize - 1));
  EXPECT_EQ(TextOf(*server).size(), LocalLink::kBlockSize - 1);
  EXPECT_EQ(server->Data()[LocalLink::kBlockSize - 1], '\0');

  // A block without any NUL (a peer wrote garbage) is started over, not appended to.
  std::memset(server->Data(), 'g', LocalLink::kBlockSize);
  EXPECT_EQ(link.Send("190"), 5);
  EXPECT_EQ(TextOf(*server), "190||");
}

TEST_F(LocalLinkTest, TakeEmptiesTheReplyBlockAndGivesUpOnAHeldMutex) {
  LocalLink link;
  ASSERT_TRUE(link.Open(names));
  auto server = Peer(names.reply);
  ASSERT_NE(server, nullptr);
  std::strcpy(server->Data(), "301,0,0,-1,NA||");
  EXPECT_EQ(link.Take(), "301,0,0,-1,NA||");
  EXPECT_EQ(server->Data()[0], '\0');

  // A server that holds the reply block's mutex does not hang the client: Take gives up (in
  // about two seconds) and the text waits for the next poll.
  std::strcpy(server->Data(), "402,1,1||");
  std::atomic<bool> locked{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    auto block = Peer(names.reply);
    ASSERT_EQ(block->Lock(), SharedMemoryBlock::LockResult::Locked);
    locked = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    block->Unlock();
  });
  while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(link.Take(), "");
  release = true;
  holder.join();
  EXPECT_EQ(link.Take(), "402,1,1||");
}

// A block whose lock was overwritten fails every take (EINVAL); the server makes it anew under
// the same name, and the client goes over to the new one at its next take or send.
TEST_F(LocalLinkTest, ABlockWithABrokenLockIsLeftForTheOneTheServerMakesAnew) {
  auto request = SharedMemoryBlock::Create(names.request, LocalLink::kBlockSize, 0660);
  auto reply = SharedMemoryBlock::Create(names.reply, LocalLink::kBlockSize, 0660);
  ASSERT_TRUE(request && reply);
  LocalLink link;
  ASSERT_TRUE(link.Open(names));
  for (const std::string& name : {names.request, names.reply}) {
    ASSERT_TRUE(gw::test::OverwriteSharedMemory(name, gw::test::kSharedMemoryLockOffset, sizeof(pthread_mutex_t), 0xff));
  }
  request = SharedMemoryBlock::Create(names.request, LocalLink::kBlockSize, 0660);
  reply = SharedMemoryBlock::Create(names.reply, LocalLink::kBlockSize, 0660);
  ASSERT_TRUE(request && reply);
  std::strcpy(reply->Data(), "101,10,1,0||");
  EXPECT_EQ(link.Take(), "101,10,1,0||");
  EXPECT_EQ(link.Send("310"), 5);
  EXPECT_EQ(TextOf(*request), "310||");
}

TEST_F(LocalLinkTest, WithoutBlocksNothingIsSent) {
  LocalLink link;
  EXPECT_FALSE(link.RequestBlockOpen());
  EXPECT_EQ(link.Send("190"), -1);
  EXPECT_EQ(link.Take(), "");
  link.Flush();
  gw::LocalBlockNames bad{"no/slash", "gwtest-never"};
  EXPECT_FALSE(link.Open(bad));
  EXPECT_EQ(link.Send("190"), -1);
  ::shm_unlink("/gwtest-never");
}

}  // namespace
