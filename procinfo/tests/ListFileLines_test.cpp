/*
 * Checks how ReadListFileLines splits a file into lines: a "\r\n" or a lone "\n" ends a line and
 * is dropped, any other "\r" stays in the text, and an overlong line is returned as several
 * pieces.
 */
#include "procinfo/ListFileLines.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(ReadListFileLines, LinesWithoutTheirEnds) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("three.txt", "first\r\nsecond\n\rthird");
  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadListFileLines(path, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "\rthird"}));
}

TEST(ReadListFileLines, LongLinesComeInPieces) {
  gw::test::TempDir dir;
  // A 600-character line comes back as a 519-character piece and an 81-character piece, so 519 is
  // the longest piece ReadListFileLines returns.
  const std::string longLine = std::string(519, 'a') + std::string(81, 'b');
  const std::string path = dir.Write("long.txt", longLine + "\r\nend\r\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(gw::ReadListFileLines(path, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(519, 'a'), std::string(81, 'b'), "end"}));
}

TEST(ReadListFileLines, MissingFileLeavesTheLinesAlone) {
  gw::test::TempDir dir;
  std::vector<std::string> lines{"kept"};
  EXPECT_FALSE(gw::ReadListFileLines(dir.File("absent.txt"), lines));
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
  // Unlike a missing file, an empty file is a success and leaves the vector empty, so earlier
  // contents are replaced rather than appended to.
  ASSERT_TRUE(gw::ReadListFileLines(dir.Write("empty.txt", ""), lines));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
