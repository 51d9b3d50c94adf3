/*
 * These tests cover AddScheduledAction and RemoveScheduledAction, which rewrite the
 * [ScheduledActions] section of a configuration file from a date, time, frequency and action. Both
 * return 1 on success and 0 otherwise. A failed call must leave the file byte for byte as it was,
 * and a missing file is never created.
 */
#include "server/model/ScheduledActionRewrite.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(ScheduledActionRewrite, LineBreakInDateOrTimeLeavesTheFileUnchanged) {
  gw::test::TempDir dir;
  const std::string original = "[ScheduledActions]\r\nDate=01/01/2025\r\n";
  const std::string path = dir.Write("S.DRC", original);
  // A line break in the date or time would start a new line, here a fake "[UPS]" header, so each
  // such call is refused.
  EXPECT_EQ(AddScheduledAction(path, "01/01/2025\r\n[UPS]", "10:00", 0, 1), 0);
  EXPECT_EQ(AddScheduledAction(path, "01/01/2025", "10:00\n", 0, 1), 0);
  EXPECT_EQ(AddScheduledAction(path, "01/01/2025", "10\r00", 0, 1), 0);
  EXPECT_EQ(dir.Read("S.DRC"), original);
}

TEST(ScheduledActionRewrite, MissingConfigurationIsNotCreated) {
  gw::test::TempDir dir;
  EXPECT_EQ(AddScheduledAction(dir.File("S.DRC"), "01/01/2025", "10:00", 0, 1), 0);
  EXPECT_EQ(RemoveScheduledAction(dir.File("S.DRC"), "01/01/2025", "10:00", 0, 1), 0);
  EXPECT_EQ(dir.Read("S.DRC"), "");
}

TEST(ScheduledActionRewrite, RemoveWithoutTheSectionChangesNothing) {
  gw::test::TempDir dir;
  const std::string original = "[UPS]\nDate=01/01/2025\nTime=10:00\nFrequency=0\nAction=1\n";
  const std::string path = dir.Write("S.DRC", original);
  EXPECT_EQ(RemoveScheduledAction(path, "01/01/2025", "10:00", 0, 1), 0);
  // The refusal happens before any write, so the LF line ends are not even rewritten.
  EXPECT_EQ(dir.Read("S.DRC"), original);  // not even rewritten with other line ends
}

TEST(ScheduledActionRewrite, AddThenRemoveRestoresTheSection) {
  gw::test::TempDir dir;
  const std::string original =
      "[ScheduledActions]\r\nDate=01/15/2025\r\nTime=08:30\r\nFrequency=1\r\nAction=0\r\n\r\n";
  const std::string path = dir.Write("S.DRC", original);
  // Many additions and removals leave the file as it was: no empty lines pile up.
  for (int round = 0; round < 20; ++round) {
    // Removal must match all four fields, including frequency 4 and the negative action.
    ASSERT_EQ(AddScheduledAction(path, "02/02/2025", "02:02", 4, -1), 1);
    ASSERT_EQ(RemoveScheduledAction(path, "02/02/2025", "02:02", 4, -1), 1);
  }
  EXPECT_EQ(dir.Read("S.DRC"), original);
}

}  // namespace
