// The client's copy of a scheduled action: the dates and times it takes, its number, its names.
#include "client/config/ScheduleItem.h"

#include "TestSupport.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include <vector>

namespace gw {
namespace {

// Each case either builds an item or gets nullptr. A built item reads its date back with month and
// day padded to two digits, so "2/5/1999" gives "02/05/1999", while its time text comes back
// exactly as passed.
TEST(ScheduleItem, DatesAndTimesThatBuildAnItemAndThoseThatDoNot) {
  struct Case {
    const char* date;
    const char* time;
    // builds says whether MakeScheduleItem should return an item; dateText is compared only when
    // it does, so the failing cases leave it empty.
    bool builds;
    const char* dateText;
  };
  // Dates need a month from 1 to 12, a day that exists in that month (February 29 only in a leap
  // year) and a four-digit year. Times need two-digit hours from 00 to 23 and two-digit minutes
  // from 00 to 59, joined by a colon, so "9:5", "24:00" and "12-30" all fail.
  const Case cases[] = {
      {"2/5/1999", "10:00", true, "02/05/1999"},
      {"12/31/2037", "23:59", true, "12/31/2037"},
      {"02/29/2028", "00:00", true, "02/29/2028"},
      {"12/31/37", "10:00", false, ""},     // a two-digit year
      {"12/31", "10:00", false, ""},        // no second "/"
      {"13/45/2025", "10:00", false, ""},   // no such day
      {"02/29/2027", "10:00", false, ""},   // not a leap year
      {"00/10/2026", "10:00", false, ""},
      {"12/00/2026", "10:00", false, ""},
      {"1/20230/119", "10:00", false, ""},  // a day of 20230 is 6 to an 8-bit day
      {"257/10/2026", "10:00", false, ""},
      {"1a/10/2026", "10:00", false, ""},
      {"12/10/2026", "9:5", false, ""},
      {"12/10/2026", "24:00", false, ""},
      {"12/10/2026", "12:60", false, ""},
      {"12/10/2026", "12-30", false, ""},
      {"12/10/2026", "", false, ""},
      {"", "10:00", false, ""},
  };
  for (const Case& c : cases) {
    const auto item = MakeScheduleItem(c.date, c.time, 0, 0);
    // ASSERT stops at the first mismatch, and the streamed date and time name the case that
    // failed.
    ASSERT_EQ(item != nullptr, c.builds) << c.date << " " << c.time;
    if (item) {
      EXPECT_EQ(item->GetDateText(), c.dateText);
      EXPECT_EQ(item->GetTimeText(), c.time);
    }
  }
}

TEST(ScheduleItem, KeepsWhatItWasGiven) {
  // The arguments are date, time, frequency and action; the date's parts read back as plain
  // numbers, with month 7 unpadded.
  const auto item = MakeScheduleItem("7/4/2026", "18:45", 3, 5);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetMonth(), 7);
  EXPECT_EQ(item->GetDay(), 4);
  EXPECT_EQ(item->GetYear(), 2026);
  EXPECT_EQ(item->GetHours(), 18);
  EXPECT_EQ(item->GetMinutes(), 45);
  EXPECT_EQ(item->GetFrequency(), 3u);
  EXPECT_EQ(item->GetAction(), 5);
}

TEST(ScheduleItem, NumbersRiseByOneAndAFailedBuildUsesItsNumberUp) {
  // Other tests in the run also build items, so the test reads the next number first rather than
  // assuming where numbering starts.
  const std::int32_t next = NextScheduleItemNumber();
  const auto first = MakeScheduleItem("12/10/2026", "10:00", 0, 0);
  const auto second = MakeScheduleItem("12/10/2026", "10:01", 0, 0);
  EXPECT_EQ(MakeScheduleItem("12/10/26", "10:00", 0, 0), nullptr);
  const auto third = MakeScheduleItem("12/10/2026", "10:02", 0, 0);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->GetItemNumber(), next);
  EXPECT_EQ(second->GetItemNumber(), next + 1);
  // The failed build between second and third still takes next + 2, so third gets next + 3.
  EXPECT_EQ(third->GetItemNumber(), next + 3);
  EXPECT_GE(next, 1);
}

TEST(ScheduleItem, NamesOfFrequencyWeekdayAndAction) {
  // Frequencies 0 to 3 have names, and any other value, such as 4 or 7, reads as "Unknown".
  const std::pair<std::uint32_t, const char*> frequencies[] = {
      {0, "One-Time"}, {1, "Daily"}, {2, "Weekly"}, {3, "Monthly"}, {4, "Unknown"}, {7, "Unknown"}};
  for (const auto& [frequency, name] : frequencies) {
    const auto item = MakeScheduleItem("12/10/2026", "10:00", frequency, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetFrequencyName(), name) << frequency;
  }
  // The weekday comes from the date alone; the cases include both ends of the accepted years and a
  // leap day.
  const std::pair<const char*, const char*> days[] = {
      {"12/10/2026", "Thursday"}, {"01/30/2026", "Friday"}, {"02/29/2028", "Tuesday"},
      {"01/01/1990", "Monday"},   {"12/31/2037", "Thursday"}, {"10/04/2026", "Sunday"}};
  for (const auto& [date, name] : days) {
    const auto item = MakeScheduleItem(date, "10:00", 0, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetWeekdayName(), name) << date;
  }
  std::vector<CUserControl> controls(2);
  controls[0].Name = "Battery Test";
  controls[1].Name = "Shutdown and Restore";
  // The action selects a name: -1 is the fixed shutdown name, 0 and 1 index the controls vector,
  // and an index past its end (2, 99) or another negative value (-5) gives an empty name.
  const std::pair<std::int32_t, const char*> actions[] = {
      {-1, "Operating System Shutdown"}, {0, "Battery Test"}, {1, "Shutdown and Restore"}, {2, ""}, {99, ""}, {-5, ""}};
  for (const auto& [action, name] : actions) {
    const auto item = MakeScheduleItem("12/10/2026", "10:00", 0, action);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetActionName(controls), name) << action;
  }
}

// In a translated client a control's name reads as the Add Action dialog's list has it (a
// driver text), and the shutdown as the client's own text.
TEST(ScheduleItem, ActionNamesAreTranslatedAsTheAddActionListShowsThem) {
  test::TempDir dir;
  // The client texts sit in gward/client.lng and the driver texts in a sibling Drivers/driver.lng,
  // and setting the folder to gward is enough for both to be found.
  dir.Write("gward/client.lng", "[OPERATING SYSTEM SHUTDOWN]\nGE=Betriebssystem herunterfahren\n");
  dir.Write("Drivers/driver.lng", "[BATTERY TEST]\nGE=Batterietest\nFR=Test de la batterie\n");
  // The old folder is saved so the end of the test can restore it, together with English.
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.File("gward"));
  std::vector<CUserControl> controls(2);
  controls[0].Name = "Battery Test";
  controls[1].Name = "Toggle Beeper";  // no section: as the table holds it
  struct Case {
    const char* language;
    std::int32_t action;
    const char* name;
  };
  // A language that a section lacks (SP), English, and a control with no section at all each give
  // the name as the controls hold it.
  const Case cases[] = {{"GE", 0, "Batterietest"},   {"FR", 0, "Test de la batterie"},
                        {"GE", -1, "Betriebssystem herunterfahren"}, {"GE", 1, "Toggle Beeper"},
                        {"SP", 0, "Battery Test"},   {"EN", 0, "Battery Test"}};
  for (const Case& c : cases) {
    // GetActionName uses the language current when it is called, so setting it before each case is
    // enough.
    SetCurrentLanguage(c.language);
    const auto item = MakeScheduleItem("12/10/2026", "10:00", 0, c.action);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetActionName(controls), c.name) << c.language << " " << c.action;
  }
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
}

}  // namespace
}  // namespace gw
