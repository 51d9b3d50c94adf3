// The carry-over: messages come out whole and in order however the text was cut.
#include <gtest/gtest.h>

#include "client/app/MessageStream.h"

#include <string>
#include <vector>

namespace {

// Calls Next until it returns false, so any text after the last terminator stays in the stream for
// the next Append.
std::vector<std::string> Drain(gw::MessageStream& stream) {
  std::vector<std::string> messages;
  std::string message;
  while (stream.Next(message)) messages.push_back(message);
  return messages;
}

TEST(MessageStream, MessagesComeOutWholeAndInOrderWhereverTheTextWasCut) {
  // "||" ends each message, and "||||" yields an empty message between "201,1,230" and "402,3,1":
  // an empty message still counts and is not skipped.
  const std::string text = "301,0,0,-1,NA||201,1,230||||402,3,1||";
  const std::vector<std::string> expected = {"301,0,0,-1,NA", "201,1,230", "", "402,3,1"};
  // Every cut into two pieces, the terminators split between them included.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    gw::MessageStream stream;
    stream.Append(text.substr(0, cut));
    std::vector<std::string> got = Drain(stream);
    stream.Append(text.substr(cut));
    const std::vector<std::string> rest = Drain(stream);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected) << "cut at " << cut;
    // Once both pieces are drained nothing is held back, whichever cut split a terminator.
    EXPECT_EQ(stream.Size(), 0u);
  }
  // Byte by byte.
  gw::MessageStream stream;
  std::vector<std::string> got;
  // Here every "||" arrives as two one-byte appends, so a lone "|" must wait rather than end a
  // message.
  for (char c : text) {
    stream.Append(std::string(1, c));
    const std::vector<std::string> some = Drain(stream);
    got.insert(got.end(), some.begin(), some.end());
  }
  EXPECT_EQ(got, expected);
}

TEST(MessageStream, TextAfterTheLastTerminatorWaitsAndAppendedTextQueuesBehind) {
  gw::MessageStream stream;
  stream.Append("190||191,x");
  std::string message;
  ASSERT_TRUE(stream.Next(message));
  EXPECT_EQ(message, "190");
  EXPECT_FALSE(stream.Next(message));
  // Text exposes the unterminated tail, and the "y" appended at 52 joins it, giving "191,xy".
  EXPECT_EQ(stream.Text(), "191,x");
  stream.Append("y||103,Server exit||");
  EXPECT_EQ(Drain(stream), (std::vector<std::string>{"191,xy", "103,Server exit"}));

  stream.Append("leftover");
  // Replace discards the pending "leftover" instead of putting it in front; Clear at 59 likewise
  // discards "half".
  stream.Replace("301,1||");
  EXPECT_EQ(Drain(stream), (std::vector<std::string>{"301,1"}));
  stream.Append("half");
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0u);
  EXPECT_FALSE(stream.Next(message));
}

TEST(MessageStream, OnlyMoreThanAMebibyteWithoutTerminatorOverflows) {
  gw::MessageStream stream;
  // Exactly kMaxUnterminated bytes is still allowed, and one byte more overflows. In the second
  // stream the terminator leaves only "more" pending, so it does not overflow.
  stream.Append(std::string(gw::MessageStream::kMaxUnterminated, 'x'));
  EXPECT_FALSE(stream.Overflowing());
  stream.Append("x");
  EXPECT_TRUE(stream.Overflowing());

  gw::MessageStream terminated;
  terminated.Append(std::string(gw::MessageStream::kMaxUnterminated, 'x') + "||" + "more");
  EXPECT_FALSE(terminated.Overflowing());
}

TEST(MessageStream, LongRunsStayCheapAndEndEmpty) {
  gw::MessageStream stream;
  std::size_t handled = 0;
  std::string message;
  // Each round gives two messages, one of them split across the two appends, so 20000 rounds give
  // 40000; Size 0 shows consumed text is not kept.
  for (int round = 0; round < 20000; ++round) {
    stream.Append("201,1,230,2,50||201,1,");
    stream.Append("231||");
    while (stream.Next(message)) ++handled;
  }
  EXPECT_EQ(handled, 40000u);
  EXPECT_EQ(stream.Size(), 0u);
}

TEST(MessageStream, SplitMessageReadsTheCodeLenientlyAndKeepsTheBody) {
  const struct {
    const char* message;
    int code;
    const char* body;
  } cases[] = {
      {"101,10,1,0", 101, "10,1,0"},
      {"105", 105, ""},
      {"106,", 106, ""},
      {" +204,a,b", 204, "a,b"},
      {"abc,1", 0, "1"},
      {"99999999999,x", 2147483647, "x"},
      {"", 0, ""},
  };
  // The code is read after leading blanks and a plus sign; a non-number gives 0 and 99999999999 is
  // held at 2147483647. The body is everything after the first comma, or empty without one.
  for (const auto& c : cases) {
    const gw::MessageParts parts = gw::SplitMessage(c.message);
    EXPECT_EQ(parts.code, c.code) << c.message;
    EXPECT_EQ(parts.body, c.body) << c.message;
  }
}

}  // namespace
