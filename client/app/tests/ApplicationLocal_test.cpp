// The application on the local shared-memory link, with the test in the server's place: the
// hello, the poll, the registration, the link's state on the status bar and the log-out.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "RecordingTarget.h"
#include "TestSupport.h"
#include "client/app/KeepAliveTimer.h"

#include <atomic>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using gw::SharedMemoryBlock;
using gw::test::PumpUntil;

// The fixture plays the server on the local link. It opens the named request and reply blocks that
// the application writes to and reads from, and it records in events whatever the server-lost hook
// reports.
class ApplicationLocal : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The process id and the counter give every test its own block names, so no block left by
    // another test or process is picked up; TearDown unlinks both names with a leading "/".
    const std::string stem = "gwtest-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    names.request = stem + "-request";
    names.reply = stem + "-reply";
    gw::test::UseMainDialogResources();
    main = std::make_unique<gw::test::TestMainDlg>();
    ASSERT_NE(main->Handle(), nullptr);
    app.SetMainDialog(main.get());
    app.SetReplyTarget(&target);
    // A fixed computer name makes the hello and the caption predictable: "PC-7" appears in
    // "100,10,1,1,PC-7||" and in "Gridwarden - PC-7".
    app.SetComputerNameSource([] { return std::string("PC-7"); });
    app.SetLocalBlockNames(names);
    app.Tables().settingsFile = dir.Write("client.ini", "[Application]\r\n");
    // The hook only records an entry, which the first test waits for with PumpUntil.
    app.LinkHooks().serverLost = [this] { events.push_back("server lost"); };
  }
  void TearDown() override {
    // main is declared after app and so is destroyed before it; clearing the pointer here keeps
    // app from holding a destroyed dialog.
    app.SetMainDialog(nullptr);
    ::shm_unlink(("/" + names.request).c_str());
    ::shm_unlink(("/" + names.reply).c_str());
  }

  // The server's side: takes the requests, writes replies.
  std::string TakeRequests() {
    auto block = SharedMemoryBlock::Open(names.request, gw::LocalLink::kBlockSize);
    // A missing or unlockable block gives "<no block>" instead of failing, so it shows as a
    // mismatched string in the calling EXPECT.
    if (!block || block->Lock(2000) != SharedMemoryBlock::LockResult::Locked) return "<no block>";
    // strnlen bounds the read at the block's size even if no terminator is present.
    std::string text(block->Data(), ::strnlen(block->Data(), block->Size()));
    // Emptying the block means the next TakeRequests sees only requests sent after this one.
    block->Data()[0] = '\0';
    block->Unlock();
    return text;
  }
  void Reply(const std::string& text) {
    auto block = SharedMemoryBlock::Open(names.reply, gw::LocalLink::kBlockSize);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Lock(2000), SharedMemoryBlock::LockResult::Locked);
    // strcat appends to what the block already holds, so replies written before the application
    // reads them follow each other.
    std::strcat(block->Data(), text.c_str());
    block->Unlock();
  }

  gw::LocalBlockNames names;
  gw::test::TempDir dir;
  CApplication app;
  gw::test::RecordingTarget target;
  std::unique_ptr<gw::test::TestMainDlg> main;
  gw::test::MessageBoxRecorder boxes;
  std::vector<std::string> events;
};

TEST_F(ApplicationLocal, HelloPollRegistrationAndTheLinkShownUpOnlyOnceTheServerAnswered) {
  ASSERT_TRUE(app.OpenLocalLink());
  EXPECT_EQ(app.SystemName(), "PC-7");
  EXPECT_EQ(TakeRequests(), "100,10,1,1,PC-7||");
  EXPECT_NE(dir.Read("client.ini").find("Server Name=PC-7"), std::string::npos);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);  // nobody has answered yet

  // Requests sent before any answer leave the link shown down.
  EXPECT_GT(app.SendRequest("190"), 0);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  EXPECT_EQ(TakeRequests(), "190||");

  // Once the poll reads this answer, the application creates its keep-alive timer, so PumpUntil
  // waits for that timer rather than for a fixed time.
  Reply("101,10,1,0||");
  ASSERT_TRUE(PumpUntil([&] { return app.KeepAliveTimer() != nullptr; }));  // the poll took it
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  // The block was emptied after "190||", so these seven requests were all sent after the answer
  // arrived.
  EXPECT_EQ(TakeRequests(), "310||300||400||205||320||350||150||");

  // The poll keeps running beside the keep-alive.
  Reply("103,Server exit||");
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden - PC-7");
  EXPECT_EQ(events, (std::vector<std::string>{"server lost"}));
}

TEST_F(ApplicationLocal, LogOutTellsTheLocalServerToo) {
  ASSERT_TRUE(app.OpenLocalLink());
  EXPECT_EQ(TakeRequests(), "100,10,1,1,PC-7||");
  // No login is performed here, so the flag is set directly for LogOut to act on.
  app.m_bLoggedIn = true;
  app.LogOut();
  EXPECT_FALSE(app.m_bLoggedIn);
  EXPECT_EQ(TakeRequests(), "107||");
}

TEST_F(ApplicationLocal, WithoutBlocksRequestsFailAndTheLinkStaysDown) {
  // Under these names OpenLocalLink fails, so later requests are refused with -1.
  app.SetLocalBlockNames({"bad/name", "bad/name"});
  EXPECT_FALSE(app.OpenLocalLink());
  EXPECT_EQ(app.SendRequest("190"), -1);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
}

}  // namespace
