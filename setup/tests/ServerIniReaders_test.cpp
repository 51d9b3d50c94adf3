// The readers of Server.ini: the defaults, and the server's own reading rules on damaged or
// unusual files.
#include "setup/ServerIniReaders.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each field starts at a sentinel ("unset" or -1) that no default matches, so a test can tell
// whether the reader overwrote it, even when the reader reports the section as not found.
struct Application {
  int found = -1;
  std::int32_t port = -1;
  std::string systemId = "unset";
  std::string dateFormat = "unset";
  std::string language;
};

Application ReadApplication(const std::string& file) {
  Application a;
  // "SP" appears in no fixture file and is not the default, so a later "EN" or "FR" can only have
  // come from the reader.
  SetCurrentLanguage("SP");  // the reader must set it, found or not
  a.found = ReadServerIniApplication(file, a.port, a.systemId, a.dateFormat);
  a.language = CurrentLanguage();
  // Restores English so that the translations of later tests do not depend on this read.
  SetCurrentLanguage("EN");
  return a;
}

struct Communications {
  int found = -1;
  std::string port = "unset";
  std::int32_t baud = -1, poll = -1, delay = -1;
};

Communications ReadCommunications(const std::string& file) {
  Communications c;
  c.found = ReadServerIniCommunications(file, c.port, c.baud, c.poll, c.delay);
  return c;
}

TEST(ServerIniReaders, MissingFileOrSectionGivesTheDefaults) {
  gw::test::TempDir dir;
  dir.Write("other.ini", "[Logging]\nDataInterval=60\n");
  // A path that does not exist and a file that has none of the three sections are treated the
  // same: each reader returns 0 and fills in its defaults.
  for (const std::string& file : {dir.File("none.ini"), dir.File("other.ini")}) {
    SCOPED_TRACE(file);
    std::string driver = "unset";
    EXPECT_EQ(ReadServerIniDriver(file, driver), 0);
    EXPECT_EQ(driver, "");
    const Application a = ReadApplication(file);
    EXPECT_EQ(a.found, 0);
    EXPECT_EQ(a.language, "EN");
    EXPECT_EQ(a.port, 63333);
    EXPECT_EQ(a.systemId, "1");
    EXPECT_EQ(a.dateFormat, "MM/DD/YYYY");
    const Communications c = ReadCommunications(file);
    EXPECT_EQ(c.found, 0);
    EXPECT_EQ(c.port, "COM1");
    EXPECT_EQ(c.baud, 2400);
    EXPECT_EQ(c.poll, 1000);
    EXPECT_EQ(c.delay, 0);
  }
}

TEST(ServerIniReaders, ReadAsTheServerReads) {
  gw::test::TempDir dir;
  // CR LF lines, keys in any case, a header with a remark behind it, a key met twice (the later
  // wins), the same key in another section, a line that only mentions a header, no final LF.
  const std::string file = dir.Write("Server.ini",
                                     "note=[Communications] is below\r\n"
                                     "[Driver]\r\ndriverfile=q1line\r\n\r\n"
                                     "[Application] remark\r\nLanguage=FR\r\nListeningPort=1000\r\nSystemId=42\r\n"
                                     "DateFormat=yy.mm.dd\r\nLISTENINGPORT=2000\r\n"
                                     "[Logging]\r\nPort=COM4\r\nBaudRate=300\r\n"
                                     "[Communications]\r\nPort=/dev/pts/3\r\nbaudrate=9600\r\nPollInterval=250\r\n"
                                     "Delay=+7x\r\nBaud=1200");
  std::string driver;
  // The first line only mentions "[Communications]" inside a value, so it does not open that
  // section early; "driverfile" matches DriverFile regardless of case.
  EXPECT_EQ(ReadServerIniDriver(file, driver), 1);
  EXPECT_EQ(driver, "q1line");
  const Application a = ReadApplication(file);
  EXPECT_EQ(a.found, 1);
  EXPECT_EQ(a.language, "FR");
  // ListeningPort appears twice in [Application]; the later 2000 replaces the earlier 1000.
  EXPECT_EQ(a.port, 2000);
  EXPECT_EQ(a.systemId, "42");
  EXPECT_EQ(a.dateFormat, "yy.mm.dd");
  const Communications c = ReadCommunications(file);
  EXPECT_EQ(c.found, 1);
  // Port=COM4 and BaudRate=300 sit under [Logging], so they do not affect the [Communications]
  // values.
  EXPECT_EQ(c.port, "/dev/pts/3");
  EXPECT_EQ(c.baud, 9600);
  EXPECT_EQ(c.poll, 250);
  // "+7x" reads as 7: the leading plus sign is accepted and the trailing letter is dropped.
  EXPECT_EQ(c.delay, 7);
}

TEST(ServerIniReaders, TheFileIsFoundInAnyLetterCaseFromTheServerFolder) {
  gw::test::TempDir dir;
  dir.Write("SERVER.INI", "[Application]\nListeningPort=4242\nSystemID=\nDateFormat=\n");
  gw::test::ScopedWorkingDirectory cwd(dir.Path());
  // The working directory holds only "SERVER.INI", and ServerIniPath returns the name as it is
  // spelled on disk.
  const Application a = ReadApplication(gw::setup::ServerIniPath());
  EXPECT_EQ(gw::setup::ServerIniPath(), "SERVER.INI");
  EXPECT_EQ(a.port, 4242);
  // Empty values come back empty rather than being replaced by the defaults "1" and "MM/DD/YYYY".
  EXPECT_EQ(a.systemId, "");  // as stored: the server reads it as 0
  EXPECT_EQ(a.dateFormat, "");
}

TEST(ServerIniReaders, DamagedFilesGiveTheDefaults) {
  gw::test::TempDir dir;
  const char bytes[] = "\0\xff\xfe[Communications\0]\n\x01Port=\xff";
  // Subtracting 1 drops the array's terminating NUL, while the length constructor keeps the
  // embedded NUL bytes.
  const std::string binary(bytes, sizeof bytes - 1);
  dir.Write("binary.ini", binary);
  // Above the size every settings file stays far below.
  dir.Write("huge.ini", "[Communications]\nPort=COM3\n" + std::string(9u * 1024u * 1024u, ';'));
  // The FIFO has no writer; the test finishing at all shows that the reader returns defaults
  // without waiting on it.
  ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
  ::mkdir(dir.File("folder.ini").c_str(), 0700);
  for (const char* name : {"binary.ini", "huge.ini", "fifo.ini", "folder.ini"}) {
    SCOPED_TRACE(name);
    const Communications c = ReadCommunications(dir.File(name));
    EXPECT_EQ(c.found, 0);
    EXPECT_EQ(c.port, "COM1");
    EXPECT_EQ(c.baud, 2400);
  }
}

}  // namespace
