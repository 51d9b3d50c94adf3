/*
 * These tests cover the paging recipient store in Server.ini in the working directory.
 * ReadRecipients with an empty name returns the comma-joined values of [Recipients]. With a name
 * it returns that name followed by the PageType, PageNumber and PageService of its section.
 * WriteRecipients adds or changes a recipient from "name,type,number,service", or deletes one when
 * given only a name. DeleteRecipient removes one by name. The checks cover repeated add and delete
 * rounds that must leave the bytes unchanged, refusal of names and values that could plant headers
 * or line breaks, and a missing settings file never being created.
 */
#include "server/model/PagingRecipients.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerSettings.h"

namespace {

class PagingRecipientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recipient functions open the settings file by a name relative to the working directory,
    // so each test runs inside its own temporary directory.
    m_cwd = std::make_unique<gw::test::ScopedWorkingDirectory>(m_dir.Path());
  }
  void TearDown() override { m_cwd.reset(); }
  // The name is written in this letter case; one test instead writes a lower-case file to show it
  // is still found.
  void WriteSettings(const std::string& content) { m_dir.Write("Server.ini", content); }
  std::string Settings() const { return m_dir.Read("Server.ini"); }

  gw::test::TempDir m_dir;
  // This is held through a pointer so it can be built in SetUp, after m_dir has a path. It is
  // declared after m_dir, so it is also destroyed first.
  std::unique_ptr<gw::test::ScopedWorkingDirectory> m_cwd;
};

// Lines end in CRLF and each recipient section ends with a blank line. Bob has both "pagetype" and
// "PageType" but no PageNumber, which lets the details reply show the later key winning and an
// empty field.
const char* const kTwoRecipients =
    "[Driver]\r\nDriverFile=SMART\r\n"
    "[Recipients]\r\nName0=Alice\r\nName1=Bob\r\n\r\n"
    "[Alice]\r\nPageType=1\r\nPageNumber=5551234\r\nPageService=5550000\r\n\r\n"
    "[Bob]\r\npagetype=0\r\nPageType=1\r\nPageService=777\r\n\r\n";

TEST_F(PagingRecipientsTest, RepliesListAndDetails) {
  WriteSettings(kTwoRecipients);
  struct Case {
    const char* asked;
    const char* reply;
  } cases[] = {
      {"", "Alice,Bob"},                                // 550 list
      {"Alice", "Alice,1,5551234,5550000"},             // 552 details
      {"Bob", "Bob,1,,777"},                            // later key wins; missing key empty
      {"alice", "0"},                                   // names compare with case
      {"Carol", "0"},                                   // listed nowhere, no section
  };
  // An empty name asks for the list. Any other name asks for that recipient's details, and "0"
  // answers a name that has no section.
  for (const Case& c : cases) EXPECT_EQ(ReadRecipients(c.asked), c.reply) << c.asked;
}

TEST_F(PagingRecipientsTest, AddingAndDeletingLeavesTheFileAsItWas) {
  // There are three starting layouts: a full file, one with no [Recipients] at all, and one whose
  // recipient section has no trailing blank line. The first add and delete may reshape the file,
  // so its result becomes the reference that twenty more rounds must match exactly.
  for (const char* original : {kTwoRecipients, "[Driver]\r\nDriverFile=SMART\r\n",
                               "[Recipients]\r\nName0=Alice\r\n[Alice]\r\nPageType=1\r\n\r\n"}) {
    SCOPED_TRACE(original);
    WriteSettings(original);
    ASSERT_EQ(WriteRecipients("Carol,0,1,2"), 1);
    ASSERT_EQ(DeleteRecipient("Carol"), 1);
    const std::string once = Settings();
    // Each further round trip leaves exactly the same file: no empty lines pile up.
    for (int round = 0; round < 20; ++round) {
      ASSERT_EQ(WriteRecipients("Carol,0,1,2"), 1);
      ASSERT_EQ(DeleteRecipient("Carol"), 1);
    }
    EXPECT_EQ(Settings(), once);
    EXPECT_EQ(ReadRecipients("").find("Carol"), std::string::npos);
  }
  // For the two-recipient layout, even the very first round trip must give back the original
  // bytes.
  WriteSettings(kTwoRecipients);
  ASSERT_EQ(WriteRecipients("Carol,0,1,2"), 1);
  ASSERT_EQ(DeleteRecipient("Carol"), 1);
  EXPECT_EQ(Settings(), kTwoRecipients);
}

TEST_F(PagingRecipientsTest, ListTakesEveryValueOfTheSection) {
  // Every "key=value" line of [Recipients] adds its value, whatever the key. The line "remark" has
  // no "=" and is skipped, the empty Name1 gives the trailing empty entry, and Name2 under [X] is
  // not read.
  WriteSettings("[Recipients]\r\nName0=Alice\r\nremark\r\nOther=Bob\r\nName1=\r\n[X]\r\nName2=Z\r\n");
  EXPECT_EQ(ReadRecipients(""), "Alice,Bob,");
  // An empty or absent [Recipients] section gives an empty list; only a missing file gives "0".
  WriteSettings("[Recipients]\r\n[Driver]\r\n");
  EXPECT_EQ(ReadRecipients(""), "");  // reply "550," with nothing after the comma
  WriteSettings("[Driver]\r\n");
  EXPECT_EQ(ReadRecipients(""), "");
}

// With no Server.ini, every read replies "0" and every write or delete returns 0.
TEST_F(PagingRecipientsTest, MissingSettingsFile) {
  EXPECT_EQ(ReadRecipients(""), "0");
  EXPECT_EQ(ReadRecipients("Alice"), "0");
  EXPECT_EQ(WriteRecipients("Alice,1,2,3"), 0);
  EXPECT_EQ(WriteRecipients("Alice"), 0);
  EXPECT_TRUE(m_dir.Read("Server.ini").empty());
  EXPECT_EQ(ReadRecipients(""), "0");  // still not created
}

// Each call reads the file afresh, so the reply that follows a change already shows it. The
// request numbers in the comments name the protocol codes each call serves.
TEST_F(PagingRecipientsTest, RequestSequenceSeesEachChangeAtOnce) {
  WriteSettings("[Driver]\r\nDriverFile=SMART\r\n");
  // 553 add, then the list reply.
  ASSERT_EQ(WriteRecipients("Alice,1,5551234,5550000"), 1);
  EXPECT_EQ(ReadRecipients(""), "Alice");
  // 554 for a name not yet listed adds it, as 553 would; then the details reply.
  ASSERT_EQ(WriteRecipients("Bob,0,42"), 1);
  // A request with only three fields stores an empty service, hence the trailing comma.
  EXPECT_EQ(ReadRecipients("Bob"), "Bob,0,42,");
  EXPECT_EQ(ReadRecipients(""), "Alice,Bob");
  // 554 changes Alice; the service keeps its commas.
  ASSERT_EQ(WriteRecipients("Alice,0,1,2,3"), 1);
  EXPECT_EQ(ReadRecipients("Alice"), "Alice,0,1,2,3");
  EXPECT_EQ(ReadRecipients(""), "Alice,Bob");
  // 555 deletes.
  ASSERT_EQ(WriteRecipients("Alice"), 1);
  EXPECT_EQ(ReadRecipients(""), "Bob");
  EXPECT_EQ(ReadRecipients("Alice"), "0");
  // Deleting what is not there leaves every line as it was.
  const std::string before = Settings();
  // A delete still reports success when the name is not listed.
  ASSERT_EQ(DeleteRecipient("Nobody"), 1);
  EXPECT_EQ(Settings(), before);
  std::string driver;
  // The [Driver] section must still yield its driver after all these rewrites, because the server
  // reads it at startup.
  EXPECT_EQ(ReadDriverSettings(SERVER_SETTINGS_FILE, driver), 1);
  EXPECT_EQ(driver, "SMART");
}

// The refused names are the server's own section names in any letter case, plus names holding "[",
// "]", "=", "|", CR or LF. Every entry point refuses them, and the file stays byte for byte as it
// was.
TEST_F(PagingRecipientsTest, NamesThatWouldBreakTheFileAreRefused) {
  const std::string original =
      "[Driver]\r\nDriverFile=SMART\r\n[Application]\r\nLanguage=GE\r\n"
      "[Communications]\r\nPort=COM1\r\n[Logging]\r\nDataInterval=60\r\n"
      "[Modem]\r\nPort=COM2\r\n[Display]\r\nMETER1=Load\r\n"
      "[Recipients]\r\nName0=Alice\r\n\r\n[Alice]\r\nPageType=1\r\n\r\n";
  WriteSettings(original);
  const char* names[] = {"Driver",  "Application", "Communications", "Logging", "Modem",
                         "Recipients", "Display",  "driver",         "RECIPIENTS", "x[y",
                         "x]",      "a=b",         "a|b",            "a\rb",    "a\nb",
                         "Alice\r\n[Driver]"};
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsAcceptableRecipientName(name));
    EXPECT_EQ(WriteRecipients(name + ",1,2,3"), 0);
    EXPECT_EQ(WriteRecipients(name), 0);
    EXPECT_EQ(DeleteRecipient(name), 0);
    EXPECT_EQ(Settings(), original);
  }
  // A name with a comma is refused. It goes only to DeleteRecipient, because in a write request
  // the comma would just split off another field.
  EXPECT_FALSE(IsAcceptableRecipientName("a,b"));
  EXPECT_EQ(DeleteRecipient("Alice,x"), 0);
  EXPECT_EQ(Settings(), original);

  // Names that merely resemble section names, contain blanks, or start with a non-ASCII letter are
  // accepted.
  for (const char* name : {"Alice", "Drivers", "My Driver", "Modem 2", "Émile"}) {
    EXPECT_TRUE(IsAcceptableRecipientName(name)) << name;
  }
}

// A CR or LF, or a bracketed section header, in any field refuses the whole request. That includes
// the service tail after extra commas.
TEST_F(PagingRecipientsTest, ValuesWithLineBreaksOrSectionHeadersAreRefused) {
  WriteSettings(kTwoRecipients);
  for (const char* request : {"Alice,1\r,2,3", "Alice,1,2\n,3", "Alice,1,2,3\r\n[Driver]", "Carol,0,1,2\n",
                              "Carol,0,1,[Logging]", "Carol,0,[Driver],2", "Carol,[Modem],1,2",
                              "Alice,1,2,x [Logging]", "Alice,1,2,3,[Logging]"}) {
    EXPECT_EQ(WriteRecipients(request), 0) << request;
    EXPECT_EQ(Settings(), kTwoRecipients);
  }
  EXPECT_EQ(ReadRecipients("Alice"), "Alice,1,5551234,5550000");

  // What is accepted leaves every other section where it was.
  for (const char* value : {"5550000", "+1 (555) 000-0000", "pager,ext 12", "a]b", "x=y"}) {
    // A lone "]" or an "=" inside a value passes; only the line breaks and whole headers above are
    // refused.
    EXPECT_TRUE(IsAcceptableRecipientValue(value)) << value;
  }
}

TEST_F(PagingRecipientsTest, AServiceNamedLikeASectionLeavesThatSectionAlone) {
  WriteSettings("[Driver]\r\nDriverFile=SMART\r\n");
  // ReadIniSection returning 0 shows that the refused write did not create a [Logging] section.
  EXPECT_EQ(WriteRecipients("Carol,0,1,[Logging]"), 0);
  CIniSection logging;
  EXPECT_EQ(ReadIniSection(SERVER_SETTINGS_FILE, "Logging", logging), 0);  // still no [Logging]
  EXPECT_EQ(Settings(), "[Driver]\r\nDriverFile=SMART\r\n");
}

TEST_F(PagingRecipientsTest, RecipientNamedDriverLeavesTheServerStartable) {
  // A recipient section named "Driver" would clash with the real [Driver] section. Refusing it
  // keeps DriverFile readable, so the server can still start.
  WriteSettings(kTwoRecipients);
  EXPECT_EQ(WriteRecipients("Driver,1,2,3"), 0);
  EXPECT_EQ(WriteRecipients("Driver"), 0);
  EXPECT_EQ(Settings(), kTwoRecipients);
  std::string driver;
  EXPECT_EQ(ReadDriverSettings(SERVER_SETTINGS_FILE, driver), 1);
  EXPECT_EQ(driver, "SMART");
}

TEST_F(PagingRecipientsTest, SettingsFileIsFoundInAnyLetterCase) {
  // Only the lower-case file exists. The write must go into it rather than create "Server.ini"
  // next to it, which reads back as empty.
  m_dir.Write("server.ini", "[Recipients]\r\nName0=Alice\r\n");
  ASSERT_EQ(WriteRecipients("Bob,1,2,3"), 1);
  EXPECT_EQ(ReadRecipients(""), "Alice,Bob");
  EXPECT_EQ(m_dir.Read("Server.ini"), "");  // no second file beside it
}

}  // namespace
