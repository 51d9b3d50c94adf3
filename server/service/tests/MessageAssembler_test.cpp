/*
 * Tests that CMessageAssembler cuts a byte stream into messages ending in "||", keeping an
 * unfinished tail between Append calls, and that it reports Overflow once an unterminated tail
 * grows too large. Feed hands each piece to Append and collects the text returned on each Ready
 * result.
 */
#include "server/service/MessageAssembler.h"

#include <gtest/gtest.h>

namespace {

using Result = CMessageAssembler::Result;

// Feeds the pieces one by one and collects what each makes ready.
std::vector<std::string> Feed(CMessageAssembler& assembler, const std::vector<std::string>& pieces) {
  std::vector<std::string> ready;
  for (const std::string& piece : pieces) {
    std::string complete;
    // One string is taken per Append: as the "190||190||19" case shows, a single Append returns
    // every message it completed, joined, and keeps only the rest pending.
    if (assembler.Append(piece.data(), piece.size(), complete) == Result::Ready) ready.push_back(complete);
  }
  return ready;
}

TEST(MessageAssemblerTest, KeepsAPartialMessageUntilItsTerminator) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::string> ready;
    std::size_t pending;
  } cases[] = {
      {{"190||"}, {"190||"}, 0},
      {{"600,", "-2||"}, {"600,-2||"}, 0},
      {{"190|", "|"}, {"190||"}, 0},                      // the terminator itself split
      {{"190||30", "0||"}, {"190||", "300||"}, 0},
      {{"190||190||19"}, {"190||190||"}, 2},
      {{"19"}, {}, 2},
      {{"|", "|"}, {"||"}, 0},
  };
  for (const auto& c : cases) {
    CMessageAssembler assembler;
    EXPECT_EQ(Feed(assembler, c.pieces), c.ready) << c.pieces.front();
    // PendingSize counts the bytes held after the last terminator, so "19" leaves 2 and a piece
    // ending in "||" leaves 0.
    EXPECT_EQ(assembler.PendingSize(), c.pending) << c.pieces.front();
  }
}

TEST(MessageAssemblerTest, SixtyFourKilobytesWithoutTerminatorOverflow) {
  CMessageAssembler assembler;
  const std::string chunk(1024, 'a');
  std::string complete;
  // 63 chunks of 1024 bytes make 64,512 bytes and stay Waiting; the 64th brings 65,536 and must
  // give Overflow.
  for (int i = 0; i < 63; ++i) ASSERT_EQ(assembler.Append(chunk.data(), chunk.size(), complete), Result::Waiting);
  EXPECT_EQ(assembler.Append(chunk.data(), chunk.size(), complete), Result::Overflow);

  // A long stream of terminated messages never overflows.
  CMessageAssembler busy;
  const std::string message(1000, 'b');
  for (int i = 0; i < 200; ++i) {
    const std::string piece = message + "||";
    // Each 1002-byte piece ends in its terminator, so nothing stays pending and 200,400 bytes in
    // all never overflow.
    ASSERT_EQ(busy.Append(piece.data(), piece.size(), complete), Result::Ready);
  }
}

}  // namespace
