/*
 * Tests the event requests: reads (400, 506, 516, 511) and changes (512 masks, 517 action records,
 * 507 overviews), sent through the fixture as the logged-in test client, the local client or a
 * stranger without login. Each test checks the reply text, the notices that go to monitoring
 * clients, the DriverTables fields, the configuration file's text and the log line. Mask and
 * record changes rewrite that event's entry in the file. Overview changes alter only the tables,
 * until a later rewrite writes that entry. WriteEventSection is also called directly on files that
 * end early or are missing.
 */
#include "ConfigurationHandlerSupport.h"
#include "server/service/handlers/EventSectionRewrite.h"

#include <gtest/gtest.h>

namespace {

using gw::test::ExpectSameEvents;
using gw::test::FakeAsker;
using gw::test::TablesSnapshot;

// The file the fixture loads. Expected files are built from it, and tests that change nothing
// compare the whole file against it.
const std::string kOriginal = gw::test::kHandlerDriverConfiguration;

// The original configuration with the lines from `first` up to (not including) `next` replaced.
std::string WithEntry(const std::string& first, const std::string& next, const std::string& lines) {
  // The end marker is searched from `begin`, so a match earlier in the file is never taken. For
  // example, "NameSet=Overheated\r\n" up to "NameSet=Communication Lost" is the third event's
  // whole entry, including its closing blank line.
  const std::size_t begin = kOriginal.find(first);
  const std::size_t end = kOriginal.find(next, begin);
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  return kOriginal.substr(0, begin) + lines + kOriginal.substr(end);
}

class EventRequestsTest : public gw::test::ConfigurationHandlerFixture {};

TEST_F(EventRequestsTest, DefinitionsOverviewsMasksAndActions) {
  // 400 joins every event into one 401 record; 506 sends one 505 record per event, each as its own
  // message.
  EXPECT_EQ(Send("400||"),
            "401,0,On Battery,Utility Power Restored,1,2,3,1,10011100,0,"
            "1,Overload,Load Normal,2,1,3,2,10010000,0,"
            "2,Overheated,Temperature Normal,0,1,3,0,10000000,0,"
            "3,Communication Lost,Communication Restored,0,1,3,0,10000000,0,"
            "4,Battery Test Failed,Battery Test Passed,0,1,3,0,10000000,0||");
  EXPECT_EQ(Send("506||"),
            "505,0,On Battery,Utility Power Restored,1,10011100,2,3||"
            "505,1,Overload,Load Normal,2,10010000,1,3||"
            "505,2,Overheated,Temperature Normal,0,10000000,1,3||"
            "505,3,Communication Lost,Communication Restored,0,10000000,1,3||"
            "505,4,Battery Test Failed,Battery Test Passed,0,10000000,1,3||");

  // There are five events (indexes 0 to 4), so 5, -1, an empty index and no index all give
  // "Invalid Event". 511 words a missing index differently.
  const struct {
    const char* request;
    const char* reply;
  } cases[] = {
      {"516,0||", "515,0,10011100,60,,5,60,60,onbatt.sh,,300,360,60||"},
      {"516,2||", "515,2,10000000,60,Night Shift,30,60,60,,,300,360,60||"},
      {"516,5||", "901,Invalid Event||"},
      {"516,-1||", "901,Invalid Event||"},
      {"516,||", "901,Invalid Event||"},
      {"516||", "901,Invalid Event||"},
      {"511,||", "901,Missing Event Index||"},
      {"511||", "901,Missing Event Index||"},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.request), c.reply) << c.request;
  // Reads answer only the asker; no monitoring client hears of them.
  EXPECT_TRUE(TakeNotices().empty());

  // The action mask goes to every monitoring client; an unknown event gives an empty record.
  EXPECT_EQ(Send("511,1||511,7||511,-1||"), "");
  // 511 answers the asker with nothing. Its record goes out as a notice, and an unknown index such
  // as 7 or -1 gives the bare "510,".
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{"510,1,10010000", "510,", "510,"}));
  // From the local client the same record comes back as its own reply.
  EXPECT_EQ(SendLocal("511,0||"), "510,0,10011100||");

  // With no events, 400 answers with the empty record "401," and 506 answers nothing at all.
  DriverTables.EventCount = 0;
  EXPECT_EQ(Send("400||506||"), "401,||");
}

TEST_F(EventRequestsTest, ActionMaskIsPaddedStoredAndWrittenIntoTheEntry) {
  // The notice repeats the mask as sent ("101"), while the stored mask is filled with zeros to
  // eight digits.
  EXPECT_EQ(Send("512,2,101||"), "");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"510,2,101"});
  EXPECT_EQ(DriverTables.Events[2].ActionMask, "10100000");
  // Only the third entry changes, and only its ActionMask line; every other key keeps its value
  // and its order.
  EXPECT_EQ(Configuration(), WithEntry("NameSet=Overheated\r\n", "NameSet=Communication Lost",
                                       "NameSet=Overheated\r\n"
                                       "NameClear=Temperature Normal\r\n"
                                       "Category=0\r\n"
                                       "Type=0\r\n"
                                       "ColorSet=1\r\n"
                                       "ColorClear=3\r\n"
                                       "CommandType=D\r\n"
                                       "Command=M[CR]\r\n"
                                       "Formula=[Temperature]>110\r\n"
                                       "ActionMask=10100000\r\n"
                                       "BroadcastDelay=30\r\n"
                                       "BroadcastInt=60\r\n"
                                       "CommandDelay=60\r\n"
                                       "PageDelay=60\r\n"
                                       "PageRecipient=Night Shift\r\n"
                                       "OSDelay=300\r\n"
                                       "UPSDelay=360\r\n"
                                       "RSCDelay=60\r\n"
                                       "ShutdownActiveEvent=1\r\n"
                                       "\r\n"));
  // Reading the rewritten file back gives the same events as the tables hold.
  ExpectSameEvents(DriverTables, TablesSnapshot::Read(configuration.path));
  // The log line names the user and the kind of client and ends with "done".
  EXPECT_EQ(configuration.log.back(), "User \"alice\" (test client), request \"512,2,101\": done");

  // The flagged events keep their flags and their commands' types through a rewrite.
  EXPECT_EQ(Send("512,3,0||512,4,11||512,0,10011100||"), "");
  // One notice per request, in the order the requests were sent.
  EXPECT_EQ(TakeNotices(), (std::vector<std::string>{"510,3,0", "510,4,11", "510,0,10011100"}));
  ExpectSameEvents(DriverTables, TablesSnapshot::Read(configuration.path));
}

TEST_F(EventRequestsTest, RefusedActionMasks) {
  const struct {
    const char* request;
    const char* reply;
  } cases[] = {
      {"512,5,1||", "901,Invalid Event Action Mask Information||"},
      {"512,-1,1||", "901,Invalid Event Action Mask Information||"},
      {"512,2,||", "901,Invalid Event Action Mask Information||"},
      {"512,2,1a1||", "901,Invalid Event Action Mask Information||"},
      {"512,2,12||", "901,Invalid Event Action Mask Information||"},
      {"512,2,1\r\n||", "901,Invalid Event Action Mask Information||"},
      {"512,5||", "901,Invalid Event||"},
  };
  // Every malformed mask (an index out of range, an empty mask, a digit other than 0 or 1, an
  // embedded CR LF) gets the same reply. "512,5" has no mask at all and still gets "Invalid
  // Event".
  for (const auto& c : cases) EXPECT_EQ(Send(c.request), c.reply) << c.request;
  // The local client's refusal is worded differently.
  EXPECT_EQ(SendLocal("512,5,1||"), "901,Invalid Event Definition Information||");

  FakeAsker stranger;
  // For 512 the index is checked before the login, so the stranger hears "Invalid Event" for index
  // 5 and 904 only for a valid index.
  EXPECT_EQ(SendFrom(stranger, "512,5||512,2,1||"), "901,Invalid Event||904||");
  EXPECT_TRUE(TakeNotices().empty());
  // No refusal stored anything or touched the file; the log marks the last one "refused".
  EXPECT_EQ(DriverTables.Events[2].ActionMask, "10000000");
  EXPECT_EQ(Configuration(), kOriginal);
  EXPECT_EQ(configuration.log.back(), "User \"alice\" (local client), request \"512,5,1\": refused");
}

TEST_F(EventRequestsTest, ActionRecordIsStoredAndTheEntryReadsBackTheSame) {
  // The record's fields after the index are: mask, PageDelay, PageRecipient, BroadcastDelay,
  // BroadcastInt, CommandDelay, CommandFileSet, an empty field, OSDelay, UPSDelay, RSCDelay. Event
  // 0's "60,,5,60,60,onbatt.sh,,300,360,60" reads the same way.
  EXPECT_EQ(Send("517,1,11000000,10,Day Shift,0,0,15,on-load.sh,,120,0,0||"), "");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"517,1,11000000,10,Day Shift,0,0,15,on-load.sh,,120,0,0"});
  EXPECT_EQ(Send("516,1||"), "515,1,11000000,10,Day Shift,0,0,15,on-load.sh,,120,0,0||");
  // A non-empty command file adds a CommandFileSet line after CommandDelay, and the zero delays
  // are written as 0.
  EXPECT_EQ(Configuration(), WithEntry("NameSet=Overload\r\n", "NameSet=Overheated",
                                       "NameSet=Overload\r\n"
                                       "NameClear=Load Normal\r\n"
                                       "Category=2\r\n"
                                       "Type=2\r\n"
                                       "ColorSet=1\r\n"
                                       "ColorClear=3\r\n"
                                       "CommandType=D\r\n"
                                       "Command=L[CR]\r\n"
                                       "Formula=[Output Load]>100\r\n"
                                       "ActionMask=11000000\r\n"
                                       "BroadcastDelay=0\r\n"
                                       "BroadcastInt=0\r\n"
                                       "CommandDelay=15\r\n"
                                       "CommandFileSet=on-load.sh\r\n"
                                       "PageDelay=10\r\n"
                                       "PageRecipient=Day Shift\r\n"
                                       "OSDelay=120\r\n"
                                       "UPSDelay=0\r\n"
                                       "RSCDelay=0\r\n"
                                       "BatteryLowEvent=1\r\n"
                                       "\r\n"));
  // A delay of 0 before the shutdown-client notice survives the next start.
  ExpectSameEvents(DriverTables, TablesSnapshot::Read(configuration.path));

  // A twelfth field is ignored (and repeated in the notice); a short mask is filled up.
  EXPECT_EQ(Send("517,4,1,10,,0,0,15,,,120,0,0,extra||"), "");
  // The notice repeats the whole request, extra field included.
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"517,4,1,10,,0,0,15,,,120,0,0,extra"});
  // Mask "1" is read back as "10000000", and the extra field is gone.
  EXPECT_EQ(Send("516,4||"), "515,4,10000000,10,,0,0,15,,,120,0,0||");
  ExpectSameEvents(DriverTables, TablesSnapshot::Read(configuration.path));
}

TEST_F(EventRequestsTest, RefusedActionRecordsChangeNothing) {
  const char* refused[] = {
      "517,1,1,10,,0,0,15,,,120,0",             // ten fields
      "517,5,1,10,,0,0,15,,,120,0,0",           // no such event
      "517,-1,1,10,,0,0,15,,,120,0,0",
      "517,1,1,10,,0,0,15,x;rm -rf ~,,120,0,0",  // command files are plain names of their folder
      "517,1,1,10,,0,0,15,,../Server.sh,120,0,0",
      "517,1,1,10,,0,0,15,/bin/sh,,120,0,0",
      "517,1,1,10,,0,0,15,.profile,,120,0,0",
      "517,1,1,10,,0,0,15,on batt.sh,,120,0,0",
      "517,1,1,10,,0,0,15,$(reboot),,120,0,0",
      "517,1,1,-10,,0,0,15,,,120,0,0",          // delays are 0 or more seconds
      "517,1,1,10,,0,0,15,,,2147484,0,0",       // and their milliseconds fit the timer
      "517,1,12,10,,0,0,15,,,120,0,0",          // masks are "0" and "1"
      "517,1,1,10,Day\rShift,0,0,15,,,120,0,0",
      "517,1,1,10,,0,0,15,,,120,0,0,a|b",
  };
  // Every bad field gets one generic reply, whatever it is.
  for (const char* request : refused) {
    EXPECT_EQ(Send(std::string(request) + "||"), "901,Invalid Event Information||") << request;
  }
  // A ten-field record from the local client gets its own wording.
  EXPECT_EQ(SendLocal("517,1,1,10,,0,0,15,,,120,0||"), "901,Invalid Event Command Information||");
  // With no fields after the code, or none after the index, the reply is "Invalid Event".
  EXPECT_EQ(Send("517,5||517,||517||"), "901,Invalid Event||901,Invalid Event||901,Invalid Event||");
  FakeAsker stranger;
  // Unlike 512, a 517 request from a stranger is refused for its login before its index is looked
  // at.
  EXPECT_EQ(SendFrom(stranger, "517,5||"), "904||");

  EXPECT_TRUE(TakeNotices().empty());
  // Event 1 still holds its original record after all the refusals.
  EXPECT_EQ(Send("516,1||"), "515,1,10010000,60,,30,60,60,,,300,360,60||");
  EXPECT_EQ(Configuration(), kOriginal);
  // The fourth logged line is the fourth refused request, quoted exactly as sent.
  EXPECT_EQ(configuration.log[3], "User \"alice\" (test client), request \"517,1,1,10,,0,0,15,x;rm -rf ~,,120,0,0\": refused");
}

TEST_F(EventRequestsTest, OverviewIsTakenForThisRunAndARenamedEventKeepsItsEntry) {
  // Fields after the index: NameSet, NameClear, Category, mask, ColorSet, ColorClear. This matches
  // event 2's 505 record against Category=0, ColorSet=1, ColorClear=3 in its entry.
  EXPECT_EQ(Send("507,1,On Battery,Utility Restored,1,11111111,4,12||"), "");
  EXPECT_EQ(TakeNotices(), std::vector<std::string>{"507,1,On Battery,Utility Restored,1,11111111,4,12"});
  EXPECT_EQ(DriverTables.Events[1].ColorSet, 4);
  EXPECT_EQ(DriverTables.Events[1].ColorClear, 12);
  EXPECT_NE(Send("506||").find("||505,1,On Battery,Utility Restored,1,11111111,4,12||"), std::string::npos);
  EXPECT_EQ(Configuration(), kOriginal);

  // The next rewrite finds the event's entry by its place, not by the new name: no second entry.
  EXPECT_EQ(Send("512,1,1||"), "");
  // After the 512 on event 1, that entry keeps its file name "Overload". It takes the new
  // NameClear and colours from the tables, and the mask "1" padded to "10000000".
  const CDriverTableBlock read = TablesSnapshot::Read(configuration.path);
  ASSERT_EQ(read.EventCount, 5);
  EXPECT_EQ(read.Events[0].NameSet, "On Battery");
  EXPECT_EQ(read.Events[1].NameSet, "Overload");
  EXPECT_EQ(read.Events[1].NameClear, "Utility Restored");
  EXPECT_EQ(read.Events[1].ColorSet, 4);
  EXPECT_EQ(read.Events[1].ColorClear, 12);
  EXPECT_EQ(read.Events[1].ActionMask, "10000000");
}

TEST_F(EventRequestsTest, RefusedOverviews) {
  const struct {
    const char* request;
    const char* reply;
  } cases[] = {
      {"507,5||", "901,Invalid Event||"},
      {"507,1,||", "901,Invalid Event Overview Information||"},
      {"507,1,A,B,1,1111||", "901,Invalid Event Overview Information||"},
      {"507,9,A,B,1,1111,1,1||", "901,Invalid Event Overview Information||"},
      {"507,1,A,B,1,11x1,1,1||", "901,Invalid Event Overview Information||"},
      {"507,1,A\n[Events],B,1,1111,1,1||", "901,Invalid Event Overview Information||"},
      {"507,1,A|,B,1,1111,1,1||", "901,Invalid Event Overview Information||"},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.request), c.reply) << c.request;
  FakeAsker stranger;
  // As with 512, the index is checked before the login.
  EXPECT_EQ(SendFrom(stranger, "507,5||507,1,A,B,1,1111,1,1||"), "901,Invalid Event||904||");
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(DriverTables.Events[1].NameSet, "Overload");
  // The local client's change is accepted, and the record is echoed back as its reply.
  EXPECT_EQ(SendLocal("507,1,A,B,1,1111,1,1||"), "507,1,A,B,1,1111,1,1||");
  EXPECT_EQ(DriverTables.Events[1].NameSet, "A");
  // Mask "1111" is stored padded as "11110000".
  EXPECT_EQ(DriverTables.Events[1].ActionMask, "11110000");
}

TEST_F(EventRequestsTest, EventMissingFromTheSectionIsAddedAtItsEnd) {
  // The file lost the last two entries while the server ran.
  const std::size_t cut = kOriginal.find("NameSet=Communication Lost");
  const std::size_t resume = kOriginal.find("[ScheduledActions]");
  // The file keeps only the entries of events 0 to 2, directly followed by [ScheduledActions].
  dir.Write("fwline/fwline.DRC", kOriginal.substr(0, cut) + kOriginal.substr(resume));
  EXPECT_EQ(Send("512,3,1||"), "");
  const std::string file = Configuration();
  // Event 3's entry is added right after event 2's last line and its blank line, ending just
  // before the next section. Event 4 is not added, so four events read back.
  EXPECT_NE(file.find("PageRecipient=Night Shift\r\n\r\nNameSet=Communication Lost\r\nNameClear=Communication "
                      "Restored\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("RSCDelay=60\r\nUPSCommEvent=1\r\n\r\n[ScheduledActions]\r\n"), std::string::npos) << file;
  // The section header still appears exactly once.
  EXPECT_EQ(file.find("[ScheduledActions]"), file.rfind("[ScheduledActions]"));
  EXPECT_EQ(TablesSnapshot::Read(configuration.path).EventCount, 4);

  // Without a following section the file ends before the entry is found: left as it was.
  const std::string ending = "[Events]\r\nNameSet=On Battery\r\n";
  const std::string path = dir.Write("ending.DRC", ending);
  // Each direct call returns 0: for a file that ends inside [Events] (left unchanged), for a
  // missing file, and for an index beyond the tables.
  EXPECT_EQ(WriteEventSection(path, 3), 0);
  EXPECT_EQ(dir.Read("ending.DRC"), ending);
  EXPECT_EQ(WriteEventSection(dir.File("none.DRC"), 0), 0);
  EXPECT_EQ(WriteEventSection(path, 5), 0);
}

}  // namespace
