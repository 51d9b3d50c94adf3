#include "HandlerFixture.h"

namespace {

// Uses about `frames` times 4 KiB of stack, then answers.
int DeepStack(int frames) {
  volatile char block[4096];
  block[0] = static_cast<char>(frames);
  block[sizeof block - 1] = block[0];
  return frames == 0 ? block[sizeof block - 1] : DeepStack(frames - 1) + (block[0] != 0 ? 1 : 0);
}

// Answers 300 after running through a quarter of a mebibyte of stack, as a dispatch that reads
// a settings file (a 64 KiB buffer) under a few handler frames may.
class DeepHandler : public RequestHandler {
 public:
  bool HandleRequest(int code, std::string_view, RequestContext& context) override {
    if (code != 300) return false;
    context.Reply("301," + std::to_string(DeepStack(64)));
    return true;
  }
};

class ReceiveThreadStackTest : public gw::test::HandlerFixture {
 protected:
  DeepHandler handler;
};

TEST_F(ReceiveThreadStackTest, ADispatchMayUseAQuarterMebibyteOfStack) {
  chain.Add(handler);
  Listen();
  auto client = Connect();
  EXPECT_EQ(Ask(*client, "300"), "301,64");
}

}  // namespace
