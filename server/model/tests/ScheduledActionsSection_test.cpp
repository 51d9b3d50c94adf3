/*
 * These tests cover ReadScheduledActions, which fills DriverTables.ScheduledActions from the lines
 * of a configuration's [ScheduledActions] section. Each "Date=" line opens a new record, and later
 * Time, Frequency and Action keys fill it. A record whose action names no existing user control is
 * dropped and its slot reused, but the shutdown action -1 is always kept. The fixture supplies
 * cleared driver tables, and Read puts a body under the section header.
 */
#include "server/model/ScheduledActionsSection.h"

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

using gw::test::DriverTablesFixture;
using gw::test::SplitLines;

class ScheduledActionsTest : public DriverTablesFixture {
 protected:
  void SetUp() override {
    DriverTablesFixture::SetUp();
    // With three controls, actions 0 to 2 name a control and 3 does not.
    DriverTables.UserControlCount = 3;  // controls 0, 1 and 2 exist
  }
  static int Read(const std::string& body) {
    return ReadScheduledActions(SplitLines("[ScheduledActions]\n" + body));
  }
};

TEST_F(ScheduledActionsTest, DateStartsARecord) {
  // This Time line comes before any Date, so there is no record to receive it and it is ignored.
  ASSERT_EQ(Read("Time=before any record\n"
                 "Date=01/05/2026\nTime=08:00\nFrequency=2\nAction=1\n"
                 "Date=12/24/2025\nTime=23:30\nAction=-1\n"
                 "Date=02/02/2026\n"),
            1);
  ASSERT_EQ(DriverTables.ScheduledActionCount, 3);
  const CScheduledAction& weekly = DriverTables.ScheduledActions[0];
  EXPECT_EQ(weekly.Date, "01/05/2026");
  EXPECT_EQ(weekly.Time, "08:00");
  EXPECT_EQ(weekly.Frequency, 2);
  EXPECT_EQ(weekly.Action, 1);
  // Record 1 has no Frequency key, so its frequency stays 0.
  EXPECT_EQ(DriverTables.ScheduledActions[1].Action, SCHEDULED_SHUTDOWN_ACTION);
  EXPECT_EQ(DriverTables.ScheduledActions[1].Frequency, 0);
  EXPECT_EQ(DriverTables.ScheduledActions[2].Action, 0);  // 0 until its key is read
  EXPECT_EQ(DriverTables.ScheduledActions[2].Time, "");
}

TEST_F(ScheduledActionsTest, ActionsThatNameNoUserControlAreDropped) {
  struct Case {
    const char* action;
    bool kept;
  } cases[] = {{"0", true},  {"2", true},   {"-1", true},         {"3", false},
               {"-2", false}, {"99", false}, {"2147483648", false}, {"x", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_EQ(Read(std::string("Date=01/01/2026\nAction=") + c.action +
                   "\nDate=02/02/2026\nAction=1\n"),
              1);
    // When the first record is dropped, the second takes index 0; otherwise it sits at index 1.
    ASSERT_EQ(DriverTables.ScheduledActionCount, c.kept ? 2 : 1);
    // A dropped record frees its place for the next one.
    EXPECT_EQ(DriverTables.ScheduledActions[DriverTables.ScheduledActionCount - 1].Date,
              "02/02/2026");
  }
  // With no controls at all, action 0 is dropped but the shutdown action stays.
  DriverTables.UserControlCount = 0;
  ASSERT_EQ(Read("Date=01/01/2026\nAction=0\nDate=02/02/2026\nAction=-1\n"), 1);
  ASSERT_EQ(DriverTables.ScheduledActionCount, 1);
  EXPECT_EQ(DriverTables.ScheduledActions[0].Action, -1);
}

TEST_F(ScheduledActionsTest, CapacityCountsKeptRecordsOnly) {
  // The leading record has action 9 and is dropped, so it uses no capacity.
  std::string body = "Date=bad\nAction=9\n";
  for (int i = 0; i < MAX_SCHEDULED_ACTIONS + 2; ++i) {
    body += "Date=D" + std::to_string(i) + "\nAction=1\n";
  }
  ASSERT_EQ(Read(body), 1);
  EXPECT_EQ(DriverTables.ScheduledActionCount, MAX_SCHEDULED_ACTIONS);
  EXPECT_EQ(DriverTables.ScheduledActions[0].Date, "D0");
  // The last kept date is D19, so records beyond capacity are ignored rather than replacing
  // earlier ones.
  EXPECT_EQ(DriverTables.ScheduledActions[MAX_SCHEDULED_ACTIONS - 1].Date, "D19");
  for (int i = 0; i < DriverTables.ScheduledActionCount; ++i) {
    EXPECT_TRUE(IsRunnableScheduledAction(DriverTables.ScheduledActions[i].Action));
  }
}

TEST_F(ScheduledActionsTest, MissingSectionEmptiesTheTable) {
  ASSERT_EQ(Read("Date=01/01/2026\n"), 1);
  // The first read loaded one record. A configuration without the section returns 0 and leaves the
  // table empty.
  EXPECT_EQ(ReadScheduledActions(SplitLines("[Events]\n")), 0);
  EXPECT_EQ(DriverTables.ScheduledActionCount, 0);
}

}  // namespace
