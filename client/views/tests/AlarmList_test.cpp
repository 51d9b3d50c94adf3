// The alarm list, and the rows the Alarms page keeps in step with it.
#include "client/views/AlarmList.h"

#include "client/app/DateTime.h"
#include "client/app/ReplyParsers.h"
#include "client/framework/ClientState.h"
#include "client/views/AlarmsModel.h"

#include <gtest/gtest.h>

namespace {

// Each test installs a status record for the new-alarms flag, a fixed clock and a switch saying
// whether the Alarms page is shown. TearDown uninstalls the status record so nothing keeps
// pointing at this fixture's member after the test.
class AlarmListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStatusRecord(&status);
    // Both lambdas read the members when called, so a test can change now or alarmsShown between
    // Adds.
    list.SetClock([this] { return now; });
    list.SetAlarmsShown([this] { return alarmsShown; });
  }
  void TearDown() override { SetStatusRecord(nullptr); }

  // Adds event alarm n ("Alarm n", lamp 1, category 2); the removed flag it gave.
  int AddEvent(int n) {
    // Starting from -1 lets the expectation show that Add really wrote the flag.
    int removed = -1;
    EXPECT_EQ(list.Add(1, "Alarm " + std::to_string(n), 2, removed, "", 0.0f, 0), 1);
    return removed;
  }
  // A threshold alarm: lamp 4, category 3, detail "High" and value 3.0.
  int AddThreshold(int n) {
    int removed = -1;
    EXPECT_EQ(list.Add(4, "Variable " + std::to_string(n), 3, removed, "High", 3.0f, 0), 1);
    return removed;
  }

  CStatusInfo status;
  gw::CAlarmList list;
  // 3661 seconds of the day is 01:01:01, on the leap day 29 February 2024.
  gw::AlarmStamp now{3661, std::chrono::year(2024) / 2 / 29};
  bool alarmsShown = false;
};

TEST_F(AlarmListTest, AddStampsTheAlarmFromTheClockAndKeepsItsFields) {
  int removed = -1;
  ASSERT_EQ(list.Add(4, "Input Voltage", 3, removed, "High Threshold", 253.5f, 1), 1);
  EXPECT_EQ(removed, 0);
  ASSERT_EQ(list.GetCount(), 1);
  const gw::CAlarmRecord* r = list.GetAt(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->nLamp, 4);
  EXPECT_EQ(r->stamp.secondsOfDay, 3661);
  EXPECT_EQ(r->stamp.date, std::chrono::year(2024) / 2 / 29);
  EXPECT_EQ(r->strText, "Input Voltage");
  EXPECT_EQ(r->nCategory, 3);
  EXPECT_EQ(r->strDetail, "High Threshold");
  EXPECT_EQ(r->fValue, 253.5f);
  EXPECT_EQ(r->bNoValue, 1);
  // An index past the end and a negative index both give null.
  EXPECT_EQ(list.GetAt(1), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
}

TEST_F(AlarmListTest, AnAlarmFromTheParsersKeepsItsValueUnlessItHasNone) {
  gw::AlarmEntry entry;
  entry.colour = 4;
  entry.text = "Power Source";
  entry.category = 3;
  entry.detail = "Battery";
  entry.showValue = false;
  int removed = -1;
  ASSERT_EQ(list.Add(entry, removed), 1);
  // showValue false is stored as bNoValue 1; true keeps the value and stores 0.
  EXPECT_EQ(list.GetAt(0)->bNoValue, 1);
  entry.showValue = true;
  entry.value = 3.0f;
  ASSERT_EQ(list.Add(entry, removed), 1);
  EXPECT_EQ(list.GetAt(1)->bNoValue, 0);
  EXPECT_EQ(list.GetAt(1)->fValue, 3.0f);
}

TEST_F(AlarmListTest, The257thAlarmDeletesTheOldest) {
  // The first 256 alarms fit without any removal; the 257th reports removed 1, drops "Alarm 1" and
  // leaves the oldest remaining alarm at index 0.
  for (int n = 1; n <= 256; ++n) ASSERT_EQ(AddEvent(n), 0) << n;
  EXPECT_EQ(list.GetCount(), 256);
  EXPECT_EQ(AddEvent(257), 1);
  EXPECT_EQ(list.GetCount(), 256);
  EXPECT_EQ(list.GetAt(0)->strText, "Alarm 2");
  EXPECT_EQ(list.GetAt(255)->strText, "Alarm 257");
  EXPECT_EQ(list.Oldest(), list.GetAt(0));
}

TEST_F(AlarmListTest, ANewAlarmRaisesTheFlagUnlessTheAlarmsPageIsShownAndEmptyingLowersIt) {
  // An alarm added while the Alarms page is shown leaves bNewAlarms at 0; one added while the page
  // is hidden sets it to 1.
  alarmsShown = true;
  AddEvent(1);
  EXPECT_EQ(status.bNewAlarms, 0);
  alarmsShown = false;
  AddEvent(2);
  EXPECT_EQ(status.bNewAlarms, 1);
  // RemoveAll returns how many alarms it removed and lowers the flag; on an empty list it returns
  // 0.
  EXPECT_EQ(list.RemoveAll(), 2);
  EXPECT_EQ(status.bNewAlarms, 0);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.Oldest(), nullptr);
  EXPECT_EQ(list.RemoveAll(), 0);
}

TEST(AlarmRows, RowTextsOfEventAndThresholdAlarms) {
  // The date layout and the clock are global; layout 5 with the 24-hour clock gives "2024-03-07"
  // and "13:05:09". The layout is set back to 0 at the end.
  gw::SetUserDateLayout(5);
  gw::SetTwentyFourHourClock(true);
  gw::CAlarmRecord event;
  event.nLamp = 1;
  event.stamp = {13 * 3600 + 5 * 60 + 9, std::chrono::year(2024) / 3 / 7};
  event.strText = "On Battery";
  event.nCategory = 2;
  gw::AlarmRowTexts row = gw::AlarmRowOf(event);
  EXPECT_EQ(row.lamp, 1);
  EXPECT_EQ(row.date, "2024-03-07");
  EXPECT_EQ(row.time, "13:05:09");
  EXPECT_EQ(row.event, "On Battery");
  EXPECT_EQ(row.category, "Power");

  gw::CAlarmRecord threshold;
  threshold.nLamp = 4;
  threshold.strText = "Input Voltage";
  threshold.nCategory = 3;
  threshold.strDetail = "High";
  threshold.fValue = 3.0f;
  row = gw::AlarmRowOf(threshold);
  // A threshold row joins the text and detail with " = ", and its category shows the value with
  // two decimals unless bNoValue is set.
  EXPECT_EQ(row.event, "Input Voltage = High");
  EXPECT_EQ(row.category, "Crossed Threshold (3.00)");
  threshold.bNoValue = 1;  // an enumerated variable
  EXPECT_EQ(gw::AlarmRowOf(threshold).category, "Crossed Threshold");

  event.nCategory = 9;
  // A category with no name, such as 9, gives an empty category text.
  EXPECT_EQ(gw::AlarmRowOf(event).category, "");
  gw::SetUserDateLayout(0);
}

TEST_F(AlarmListTest, RowsTopNewestAndIndexesOutsideTheList) {
  gw::AlarmPageRows rows;
  // The result is 0 for an empty list and for any index outside 0 to count-1; -1 inserts the
  // newest alarm.
  EXPECT_EQ(rows.InsertAlarm(list, -1).result, 0);  // an empty list
  AddEvent(1);
  AddEvent(2);
  for (int bad : {-3, 2, 5}) EXPECT_EQ(rows.InsertAlarm(list, bad).result, 0) << bad;
  for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(rows.InsertAlarm(list, i).result, 1);
  EXPECT_EQ(rows.Count(), 2);
  // Rows number from 1 with the newest on top: row 1 holds list index 1 and row 2 holds index 0.
  EXPECT_EQ(rows.SerialAt(1), list.GetAt(1)->serial);  // the newest on top
  EXPECT_EQ(rows.SerialAt(2), list.GetAt(0)->serial);
  AddEvent(3);
  const gw::AlarmPageRows::Insert insert = rows.InsertAlarm(list, -1);
  EXPECT_EQ(insert.record, list.GetAt(2));
  EXPECT_TRUE(insert.removedRows.empty());
  EXPECT_EQ(rows.SerialAt(1), list.GetAt(2)->serial);
}

TEST_F(AlarmListTest, The257thAlarmRemovesTheBottomRowOfTheShownPage) {
  gw::AlarmPageRows rows;
  for (int n = 1; n <= 256; ++n) {
    AddEvent(n);
    rows.InsertAlarm(list, -1);
  }
  ASSERT_EQ(rows.Count(), 256);
  ASSERT_EQ(AddEvent(257), 1);
  // Called with -2 after the list dropped its oldest alarm, the insert removes that alarm's row
  // (256, the bottom one) and adds the newest alarm on top.
  const gw::AlarmPageRows::Insert insert = rows.InsertAlarm(list, -2);
  EXPECT_EQ(insert.result, 1);
  EXPECT_EQ(insert.removedRows, (std::vector<int>{256}));
  EXPECT_EQ(insert.record, list.GetAt(255));
  EXPECT_EQ(rows.Count(), 256);  // never more rows than the list
  EXPECT_EQ(rows.SerialAt(256), list.GetAt(0)->serial);
}

TEST_F(AlarmListTest, WithThresholdAlarmsHiddenTheDroppedAlarmsRowGoesNotAStillListedOne) {
  gw::AlarmPageRows rows;
  // With threshold alarms hidden, they get no row, so 256 alarms give only 255 rows.
  rows.SetShowThreshold(false);
  AddThreshold(1);  // the oldest, never shown
  for (int n = 2; n <= 256; ++n) AddEvent(n);
  for (int i = 0; i < list.GetCount(); ++i) rows.InsertAlarm(list, i);
  ASSERT_EQ(rows.Count(), 255);

  // The list drops the threshold alarm, which has no row: every row stays.
  ASSERT_EQ(AddEvent(257), 1);
  gw::AlarmPageRows::Insert insert = rows.InsertAlarm(list, -2);
  EXPECT_TRUE(insert.removedRows.empty());
  EXPECT_EQ(rows.Count(), 256);
  EXPECT_EQ(rows.SerialAt(256), list.GetAt(0)->serial);  // "Alarm 2", still listed

  // Next the list drops "Alarm 2": its row, the bottom one, goes.
  ASSERT_EQ(AddThreshold(258), 1);
  insert = rows.InsertAlarm(list, -2);
  EXPECT_EQ(insert.removedRows, (std::vector<int>{256}));
  EXPECT_EQ(insert.record, nullptr);  // the threshold alarm gets no row
  EXPECT_EQ(insert.result, 1);
  EXPECT_EQ(rows.Count(), 255);
}

TEST_F(AlarmListTest, ShowingThresholdAlarmsAgainPutsThemInTheirPlaces) {
  gw::AlarmPageRows rows;
  AddEvent(1);
  AddThreshold(2);
  AddEvent(3);
  rows.SetShowThreshold(false);
  for (int i = 0; i < list.GetCount(); ++i) rows.InsertAlarm(list, i);
  EXPECT_EQ(rows.Count(), 2);
  rows.SetShowThreshold(true);
  // Switching threshold alarms back on adds no rows by itself. Clearing and reinserting every
  // index in list order puts the threshold alarm in row 2, between the two events.
  rows.Clear();
  for (int i = 0; i < list.GetCount(); ++i) rows.InsertAlarm(list, i);
  ASSERT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.SerialAt(2), list.GetAt(1)->serial);
}

}  // namespace
