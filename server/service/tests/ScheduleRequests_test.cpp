/*
 * Tests the schedule requests against DriverTables and the configuration file: 700 lists the
 * entries, 702 adds one and 703 removes one. A shutdown (action -1) is stored five minutes before
 * the moment asked for and shown as asked. Through the fixture, Send gives the replies,
 * TakeNotices gives the notices sent to other clients, scheduler.restarts counts restarts, and
 * Configuration() reads the file. A remote client's accepted change gets no reply, only a notice,
 * while a local client gets its changes back as replies.
 */
#include "ConfigurationHandlerSupport.h"
#include "server/service/handlers/ScheduleEntries.h"

#include <gtest/gtest.h>

namespace {

using gw::test::FakeAsker;
using gw::test::ScheduledActionSet;
using gw::test::TablesSnapshot;

// The fixture's starting file holds two entries: 01/05/2026 08:00 2 0 first, then a shutdown
// stored at 12/24/2025 23:30 and listed as 23:35.
const std::string kOriginal = gw::test::kHandlerDriverConfiguration;

// Gives the entry as stored, separated by spaces, so a shutdown shows its earlier moment, unlike
// the comma-separated wire form.
std::string Entry(int index) {
  const CScheduledAction& a = DriverTables.ScheduledActions[index];
  return a.Date + " " + a.Time + " " + std::to_string(a.Frequency) + " " + std::to_string(a.Action);
}

class ScheduleRequestsTest : public gw::test::ConfigurationHandlerFixture {
 protected:
  void ExpectFileMatchesTable() {
    // Checks that the file written holds the same actions as DriverTables.
    EXPECT_EQ(ScheduledActionSet(DriverTables), ScheduledActionSet(TablesSnapshot::Read(configuration.path)));
  }
};

TEST_F(ScheduleRequestsTest, ShutdownIsStoredFiveMinutesEarlyAndShownAsAsked) {
  EXPECT_EQ(Send("700||"), "701,01/05/2026,08:00,2,0||701,12/24/2025,23:35,0,-1||");

  // The empty reply is expected: the asking remote client learns of the change only through the
  // notice.
  EXPECT_EQ(Send("702,12/31/1998,23:58,0,-1||"), "");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"702,12/31/1998,23:58,0,-1"});
  ASSERT_EQ(DriverTables.ScheduledActionCount, 3);
  // 23:58 minus the five-minute lead gives 23:53.
  EXPECT_EQ(Entry(2), "12/31/1998 23:53 0 -1");
  EXPECT_EQ(scheduler.restarts, 1);
  std::string expected = kOriginal;
  // The 20 skips "[ScheduledActions]\r\n", so the new entry is expected first under the header,
  // although it is the third in the table.
  expected.insert(expected.find("[ScheduledActions]\r\n") + 20, "Date=12/31/1998\r\nTime=23:53\r\nFrequency=0\r\nAction=-1\r\n\r\n");
  EXPECT_EQ(Configuration(), expected);
  ExpectFileMatchesTable();
  EXPECT_EQ(Send("700||"), "701,01/05/2026,08:00,2,0||701,12/24/2025,23:35,0,-1||701,12/31/1998,23:58,0,-1||");
  EXPECT_EQ(configuration.log.back(), "User \"alice\" (test client), request \"702,12/31/1998,23:58,0,-1\": done");

  // Sent again, the request matches the entry stored at 23:53, so the duplicate check compares
  // after the lead is applied; nothing is written, announced or restarted.
  EXPECT_EQ(Send("702,12/31/1998,23:58,0,-1||"), "903,Duplicate schedule information||");
  EXPECT_EQ(configuration.log.back(),
            "User \"alice\" (test client), request \"702,12/31/1998,23:58,0,-1\": refused: Duplicate schedule information");
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(DriverTables.ScheduledActionCount, 3);
  EXPECT_EQ(scheduler.restarts, 1);
  EXPECT_EQ(Configuration(), expected);
}

// Worked leads: 01/01/1999 00:02 backs into the previous year, March 1 backs into February 29 in
// 2000 but February 28 in 1999, and 00:05 stays on the same day at 00:00.
TEST_F(ScheduleRequestsTest, TheLeadMovesAcrossDaysMonthsYearsAndLeapDays) {
  const struct {
    const char* date;
    const char* time;
    const char* stored;
  } cases[] = {
      {"01/01/1999", "00:02", "12/31/1998 23:57"},
      {"03/01/2000", "00:03", "02/29/2000 23:58"},
      {"03/01/1999", "00:04", "02/28/1999 23:59"},
      {"05/01/2024", "00:05", "05/01/2024 00:00"},
      {"07/15/2024", "12:00", "07/15/2024 11:55"},
  };
  for (const auto& c : cases) {
    const std::string fields = std::string(c.date) + "," + c.time + ",0,-1";
    EXPECT_EQ(Send("702," + fields + "||"), "") << fields;
    EXPECT_EQ(Entry(DriverTables.ScheduledActionCount - 1), std::string(c.stored) + " 0 -1");
    // BuildScheduleEntry adds the five minutes back, giving the fields exactly as they were asked.
    EXPECT_EQ(BuildScheduleEntry(DriverTables.ScheduledActionCount - 1), fields);
  }
  ExpectFileMatchesTable();
  // An action that is not a shutdown is stored as given.
  EXPECT_EQ(Send("702,01/05/1999,08:00,02,3||"), "");
  // The notice carries the frequency as 2, not as the "02" that was sent.
  EXPECT_EQ(TakeNotices().back(), "702,01/05/1999,08:00,2,3");
  EXPECT_EQ(Entry(DriverTables.ScheduledActionCount - 1), "01/05/1999 08:00 2 3");
}

// A missing field, or an action outside the accepted range (4, -2), is told as "Not enough
// information provided"; any badly formed date or time is told as "Invalid schedule information".
TEST_F(ScheduleRequestsTest, IncompleteOrMalformedEntriesAreRefusedAndNothingIsStored) {
  const struct {
    const char* fields;
    const char* error;
  } cases[] = {
      {"01/05/1999,08:00,2", "Not enough information provided"},
      {"01/05/1999,08:00,2,4", "Not enough information provided"},  // four user controls
      {"01/05/1999,08:00,2,-2", "Not enough information provided"},
      {"01/05/1999", "Not enough information provided"},
      {"", "Not enough information provided"},
      {"1/5/1999,08:00,2,3", "Invalid schedule information"},
      {"13/05/1999,08:00,2,3", "Invalid schedule information"},
      {"00/05/1999,08:00,2,3", "Invalid schedule information"},
      {"02/30/1999,08:00,2,3", "Invalid schedule information"},
      {"02/29/1999,08:00,2,3", "Invalid schedule information"},
      {"01/05/99,08:00,2,3", "Invalid schedule information"},
      {"01-05-1999,08:00,2,3", "Invalid schedule information"},
      {"01/05/1999 ,08:00,2,3", "Invalid schedule information"},
      {"0a/05/1999,08:00,2,3", "Invalid schedule information"},
      {"01/05/0000,08:00,2,3", "Invalid schedule information"},
      {",08:00,2,3", "Invalid schedule information"},
      {"01/05/1999,24:00,2,3", "Invalid schedule information"},
      {"01/05/1999,08:60,2,3", "Invalid schedule information"},
      {"01/05/1999,8:00,2,3", "Invalid schedule information"},
      {"01/05/1999,08:00:00,2,3", "Invalid schedule information"},
      {"01/05/1999,-1:00,2,3", "Invalid schedule information"},
      {"01/05/1999,,2,3", "Invalid schedule information"},
      {"01/05/1999\r,08:00,2,3", "Invalid schedule information"},
      {"01/05/1999,08:00,2,3|", "Invalid schedule information"},
      // Short texts for a shutdown: never read beyond their end.
      {"1/,8,0,-1", "Invalid schedule information"},
      {"1,,0,-1", "Invalid schedule information"},
      {",,0,-1", "Invalid schedule information"},
  };
  for (const auto& c : cases) {
    // Each request is the last of its buffer, so text up to its very end arrives.
    EXPECT_EQ(Send(std::string("702,") + c.fields), std::string("903,") + c.error + "||") << c.fields;
  }
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
  EXPECT_EQ(scheduler.restarts, 0);
  EXPECT_EQ(Configuration(), kOriginal);

  FakeAsker stranger;
  // Without a login, both the add and the remove get 904 and the table keeps its two entries.
  EXPECT_EQ(SendFrom(stranger, "702,01/05/1999,08:00,2,3||703,01/05/2026,08:00,2,0||"), "904||904||");
  EXPECT_EQ(DriverTables.ScheduledActionCount, 2);
}

TEST_F(ScheduleRequestsTest, RemovingFindsTheFirstMatchAndKeepsTheOrder) {
  // An entry that is not in the table cannot be removed; in both cases no restart follows.
  EXPECT_EQ(Send("703,01/05/1999,08:00,2,3||"), "903,Invalid schedule information||");
  EXPECT_EQ(Send("703,01/05/1999,08:00,2||"), "903,Not enough information provided||");
  EXPECT_EQ(scheduler.restarts, 0);

  EXPECT_EQ(Send("702,02/01/2026,06:00,1,1||702,02/02/2026,06:00,1,2||"), "");
  TakeNotices();
  EXPECT_EQ(Send("703,01/05/2026,08:00,2,0||"), "");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"703,01/05/2026,08:00,2,0"});
  // The first entry (01/05/2026) was removed, the later ones moved down one place in order, and
  // the freed last slot was emptied.
  ASSERT_EQ(DriverTables.ScheduledActionCount, 3);
  EXPECT_EQ(Entry(0), "12/24/2025 23:30 0 -1");
  EXPECT_EQ(Entry(1), "02/01/2026 06:00 1 1");
  EXPECT_EQ(Entry(2), "02/02/2026 06:00 1 2");
  EXPECT_EQ(DriverTables.ScheduledActions[3].Date, "");
  EXPECT_EQ(DriverTables.ScheduledActions[3].Time, "");
  // Three restarts: one for each of the two additions and one for the removal.
  EXPECT_EQ(scheduler.restarts, 3);
  EXPECT_EQ(Configuration().find("Date=01/05/2026"), std::string::npos);
  ExpectFileMatchesTable();

  // The shutdown is removed by the moment the client sees.
  EXPECT_EQ(Send("703,12/24/2025,23:35,0,-1||"), "");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"703,12/24/2025,23:35,0,-1"});
  EXPECT_EQ(Send("700||"), "701,02/01/2026,06:00,1,1||701,02/02/2026,06:00,1,2||");
  ExpectFileMatchesTable();

  // Of two equal entries only the first leaves the table.
  DriverTables.ScheduledActions[1] = DriverTables.ScheduledActions[0];
  EXPECT_EQ(Send("703,02/01/2026,06:00,1,1||"), "");
  ASSERT_EQ(DriverTables.ScheduledActionCount, 1);
  EXPECT_EQ(Entry(0), "02/01/2026 06:00 1 1");
}

TEST_F(ScheduleRequestsTest, StoredShutdownThatCannotBeReadIsListedAndRemovedAsStored) {
  // Date and time that cannot be read: no lead is taken off, so the entry is listed as stored and
  // removed by its stored text.
  DriverTables.ScheduledActions[1].Date = "1/5";
  DriverTables.ScheduledActions[1].Time = "8";
  EXPECT_EQ(Send("700||"), "701,01/05/2026,08:00,2,0||701,1/5,8,0,-1||");
  EXPECT_EQ(Send("703,1/5,8,0,-1||"), "");
  EXPECT_EQ(DriverTables.ScheduledActionCount, 1);
}

TEST_F(ScheduleRequestsTest, FullTableTakesNoMore) {
  // The table starts with two entries, so this loop adds 03/02 through the date of the last free
  // slot and fills it.
  for (int i = 2; i < MAX_SCHEDULED_ACTIONS; ++i) {
    EXPECT_EQ(Send("702,03/" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/2026,07:00,0,1||"), "");
  }
  ASSERT_EQ(DriverTables.ScheduledActionCount, MAX_SCHEDULED_ACTIONS);
  // A full table refuses the new entry as invalid.
  EXPECT_EQ(Send("702,04/01/2026,07:00,0,1||"), "903,Invalid schedule information||");
  EXPECT_EQ(DriverTables.ScheduledActionCount, MAX_SCHEDULED_ACTIONS);
  // A duplicate is still told as such.
  EXPECT_EQ(Send("702,03/02/2026,07:00,0,1||"), "903,Duplicate schedule information||");
  ExpectFileMatchesTable();
}

TEST_F(ScheduleRequestsTest, LocalClientGetsTheListAndTheNoticesAsReplies) {
  // A local client gets its changes echoed as replies, with the frequency 02 given back as 2, and
  // no notice is sent.
  EXPECT_EQ(SendLocal("700||"), "701,01/05/2026,08:00,2,0||701,12/24/2025,23:35,0,-1||");
  EXPECT_EQ(SendLocal("702,01/05/1999,08:00,02,3||703,01/05/1999,08:00,2,3||"),
            "702,01/05/1999,08:00,2,3||703,01/05/1999,08:00,2,3||");
  EXPECT_TRUE(notifier.notices.empty());
  DriverTables.ScheduledActionCount = 0;
  // An empty table lists nothing, so the reply is empty.
  EXPECT_EQ(Send("700||"), "");
}

// A one-time action the scheduler finds passed on arrival would be dropped by the restart at
// once (notice 703 before the 702 of its addition): it is refused and never announced. The
// scheduler is asked with the moment stored, a shutdown's five minutes earlier.
TEST_F(ScheduleRequestsTest, AnActionThatHasPassedOnArrivalIsRefusedAndNeverAnnounced) {
  // The moments the fake scheduler reports as already passed.
  scheduler.passed = {"04/08/1998 14:03", "04/08/1998 14:02"};
  const struct {
    const char* request;
    const char* asked;
    const char* reply;
  } cases[] = {
      {"702,04/08/1998,14:03,0,1", "04/08/1998 14:03 0", "903,Invalid schedule information||"},
      {"702,04/08/1998,14:07,0,-1", "04/08/1998 14:02 0", "903,Invalid schedule information||"},  // stored 14:02
      {"702,04/08/1998,14:08,0,-1", "04/08/1998 14:03 0", "903,Invalid schedule information||"},
      {"702,04/08/1998,14:04,0,1", "04/08/1998 14:04 0", ""},
      {"702,04/08/1998,14:09,0,-1", "04/08/1998 14:04 0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    scheduler.asked.clear();
    EXPECT_EQ(Send(std::string(c.request) + "||"), c.reply);
    EXPECT_EQ(scheduler.asked, std::vector<std::string>{c.asked});
  }
  // Only the two added ones were announced, restarted for and stored.
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{"702,04/08/1998,14:04,0,1", "702,04/08/1998,14:09,0,-1"}));
  EXPECT_EQ(scheduler.restarts, 2);
  // Four entries: the two from the starting file and the two that were accepted.
  ASSERT_EQ(DriverTables.ScheduledActionCount, 4);
  EXPECT_EQ(Entry(2), "04/08/1998 14:04 0 1");
  EXPECT_EQ(Entry(3), "04/08/1998 14:04 0 -1");
  EXPECT_EQ(configuration.log[0],
            "User \"alice\" (test client), request \"702,04/08/1998,14:03,0,1\": refused: Invalid schedule information");
  ExpectFileMatchesTable();

  // A request refused for another reason is not asked about.
  scheduler.asked.clear();
  // The duplicate is found before the scheduler would be asked, so it is never asked.
  EXPECT_EQ(Send("702,04/08/1998,14:04,0,1||"), "903,Duplicate schedule information||");
  EXPECT_TRUE(scheduler.asked.empty());
}

}  // namespace
