/*
 * These tests cover the Server.ini readers. The driver, application, communications, logging and
 * modem readers each fill out-parameters from one section and return 1 when that section is found,
 * 0 otherwise. The application reader also sets the global current language. ReadDisplaySettings
 * maps the meter and text names in a driver configuration's [Display] section to variable
 * positions. The tests pin the defaults left by a missing file or section, lenient number parsing
 * with clamping or truncation, and which of several duplicate sections and keys is used.
 */
#include "server/model/ServerSettings.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "common/TranslateText.h"

namespace {

class ServerSettingsTest : public ::testing::Test {
 protected:
  // The application reader changes the global language, so it is reset for the tests that follow.
  void TearDown() override { SetCurrentLanguage("EN"); }
  std::string Write(const std::string& content) { return m_dir.Write("Server.ini", content); }
  gw::test::TempDir m_dir;
};

// The file uses CRLF lines, has a blank line after [Driver], and its init string contains a second
// "=".
const char* const kFullFile =
    "[Driver]\r\n"
    "DriverFile=SMARTUPS\r\n"
    "\r\n"
    "[Application]\r\n"
    "Language=GE\r\n"
    "ListeningPort=4000\r\n"
    "SystemID=12\r\n"
    "[Communications]\r\n"
    "Port=/dev/ttyUSB0\r\n"
    "BaudRate=9600\r\n"
    "PollInterval=500\r\n"
    "Delay=3\r\n"
    "[Logging]\r\n"
    "NetworkServerName=ALERTS\r\n"
    "DataLogEnabled=0\r\n"
    "DataInterval=60\r\n"
    "DataArchivePeriod=1\r\n"
    "EventArchivePeriod=0\r\n"
    "[Modem]\r\n"
    "Port=COM2\r\n"
    "Baud=9600\r\n"
    "Parity=E\r\n"
    "DataBits=7\r\n"
    "StopBits=2\r\n"
    "InitString=ATE0Q0V0X4S7=10\r\n"
    "DialPrefix=ATDP\r\n";

TEST_F(ServerSettingsTest, ReadsEverySectionIntoTheServerRecords) {
  const std::string file = Write(kFullFile);

  std::string driver;
  EXPECT_EQ(ReadDriverSettings(file, driver), 1);
  EXPECT_EQ(driver, "SMARTUPS");

  std::int32_t port = 0;
  std::int16_t systemId = 0;
  EXPECT_EQ(ReadApplicationSettings(file, port, systemId), 1);
  EXPECT_EQ(port, 4000);
  EXPECT_EQ(systemId, 12);
  EXPECT_EQ(CurrentLanguage(), "GE");

  std::string serial;
  std::int32_t baud = 0, poll = 0, delay = 0;
  EXPECT_EQ(ReadCommunicationsSettings(file, serial, baud, poll, delay), 1);
  EXPECT_EQ(serial, "/dev/ttyUSB0");
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(poll, 500);
  EXPECT_EQ(delay, 3);

  CNetworkLogSettings logging;
  EXPECT_EQ(ReadLoggingSettings(file, logging.NetworkServerName, logging.DataLogEnabled,
                                logging.DataInterval, logging.DataArchivePeriod,
                                logging.EventArchivePeriod),
            1);
  EXPECT_EQ(logging.NetworkServerName, "ALERTS");
  EXPECT_EQ(logging.DataLogEnabled, 0);
  EXPECT_EQ(logging.DataInterval, 60);
  EXPECT_EQ(logging.DataArchivePeriod, 1);
  EXPECT_EQ(logging.EventArchivePeriod, 0);
  // IntervalChanged is not passed to the reader, so this checks the value a fresh record carries.
  EXPECT_EQ(logging.IntervalChanged, 1);

  CModemSettings modem;
  EXPECT_EQ(ReadModemSettings(file, modem.Port, modem.Baud, modem.Parity, modem.DataBits,
                              modem.StopBits, modem.InitString, modem.DialPrefix),
            1);
  EXPECT_EQ(modem.Port, "COM2");
  EXPECT_EQ(modem.Baud, "9600");
  EXPECT_EQ(modem.Parity, "E");
  EXPECT_EQ(modem.DataBits, 7);
  EXPECT_EQ(modem.StopBits, 2);
  EXPECT_EQ(modem.InitString, "ATE0Q0V0X4S7=10");  // second "=" kept
  EXPECT_EQ(modem.DialPrefix, "ATDP");
}

TEST_F(ServerSettingsTest, MissingFileOrSectionsLeaveTheDefaults) {
  // The records start with the values a missing file leaves.
  const CNetworkLogSettings freshLogging;
  const CModemSettings freshModem;
  const CUpsStatus freshStatus;
  EXPECT_EQ(freshStatus.CommunicationsLost, 0);
  EXPECT_EQ(freshStatus.ShutdownSecondsLeft, -1);

  // The three cases are no file, a file without these sections, and lower-case headers with LF
  // line ends, which do not count as the sections.
  for (const std::string& file : {m_dir.File("missing.ini"), Write("[Other]\r\nPort=X\r\n"),
                                  Write("[driver]\n[application]\n[logging]\n[modem]\n")}) {
    SCOPED_TRACE(file);
    // The language is set to SP first, to show the application reader puts back EN even when it
    // fails.
    SetCurrentLanguage("SP");
    std::string driver = "KEPT";
    EXPECT_EQ(ReadDriverSettings(file, driver), 0);
    // On failure the driver name is left as passed.
    EXPECT_EQ(driver, "KEPT");

    std::int32_t port = -5;
    std::int16_t systemId = -5;
    EXPECT_EQ(ReadApplicationSettings(file, port, systemId), 0);
    // Unlike the driver name, these out-parameters are overwritten with defaults: port 63333 and
    // system ID 0.
    EXPECT_EQ(port, 63333);
    EXPECT_EQ(systemId, 0);
    EXPECT_EQ(CurrentLanguage(), "EN");  // set before the file is opened

    std::string serial;
    std::int32_t baud = 0, poll = 0, delay = -1;
    EXPECT_EQ(ReadCommunicationsSettings(file, serial, baud, poll, delay), 0);
    EXPECT_EQ(serial, "COM1");
    EXPECT_EQ(baud, 2400);
    EXPECT_EQ(poll, 1000);
    EXPECT_EQ(delay, 0);

    CNetworkLogSettings logging;
    // Values set apart from the defaults show that a failed read writes every default.
    logging.DataInterval = 1;
    EXPECT_EQ(ReadLoggingSettings(file, logging.NetworkServerName, logging.DataLogEnabled,
                                  logging.DataInterval, logging.DataArchivePeriod,
                                  logging.EventArchivePeriod),
              0);
    EXPECT_EQ(logging.NetworkServerName, freshLogging.NetworkServerName);
    EXPECT_EQ(logging.DataLogEnabled, 1);
    EXPECT_EQ(logging.DataInterval, 120);
    EXPECT_EQ(logging.DataArchivePeriod, 0);
    EXPECT_EQ(logging.EventArchivePeriod, 2);

    CModemSettings modem;
    modem.DataBits = 0;
    EXPECT_EQ(ReadModemSettings(file, modem.Port, modem.Baud, modem.Parity, modem.DataBits,
                                modem.StopBits, modem.InitString, modem.DialPrefix),
              0);
    EXPECT_EQ(modem.Port, "");
    EXPECT_EQ(modem.Baud, "2400");
    EXPECT_EQ(modem.Parity, "N");
    EXPECT_EQ(modem.DataBits, 8);
    EXPECT_EQ(modem.StopBits, 1);
    EXPECT_EQ(modem.InitString, "ATE0Q0V0X4S7=10");
    EXPECT_EQ(modem.DialPrefix, "ATDT");
    EXPECT_EQ(freshModem.Baud, modem.Baud);
  }
}

TEST_F(ServerSettingsTest, NumbersReadLenientlyPerKey) {
  struct Case {
    const char* line;  // in [Communications]
    std::int32_t baud, poll;
  } cases[] = {
      {"PollInterval =250", 2400, 1000},  // blank before "=": another key, default stays
      {"pollinterval=250", 2400, 250},    // key case does not matter
      {"PollInterval=250ms", 2400, 250},  // digits up to the first other character
      {"PollInterval=  -40", 2400, -40},
      {"BaudRate=fast", 0, 1000},         // letters give 0
      {"BaudRate=99999999999", 2147483647, 1000},
      {"BaudRate=-99999999999", -2147483647 - 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string file = Write(std::string("[Communications]\r\n") + c.line + "\r\n");
    std::string port;
    std::int32_t baud = 0, poll = 0, delay = 0;
    // The section exists, so the call returns 1 even when no key matched. Unmatched keys keep the
    // defaults of 2400 baud and a 1000 poll interval.
    EXPECT_EQ(ReadCommunicationsSettings(file, port, baud, poll, delay), 1);
    EXPECT_EQ(baud, c.baud);
    EXPECT_EQ(poll, c.poll);
  }
}

TEST_F(ServerSettingsTest, SystemIdKeepsLowSixteenBitsAndPortLettersGiveZero) {
  struct Case {
    const char* value;
    std::int16_t expected;
  } cases[] = {{"70000", 4464}, {"65535", -1}, {"-1", -1}, {"32768", -32768}, {"", 0}, {"x", 0}};
  for (const Case& c : cases) {
    const std::string file =
        Write(std::string("[Application]\nListeningPort=abc\nSystemID=") + c.value + "\n");
    std::int32_t port = 1;
    std::int16_t systemId = 1;
    EXPECT_EQ(ReadApplicationSettings(file, port, systemId), 1);
    EXPECT_EQ(systemId, c.expected) << c.value;
    // ListeningPort is present but not a number, so it reads as 0 rather than the 63333 default.
    EXPECT_EQ(port, 0);
    EXPECT_EQ(CurrentLanguage(), "EN");  // no Language key
  }
}

TEST_F(ServerSettingsTest, ModemBitsKeepLowThirtyTwoBits) {
  // These are truncated, not clamped: 4294967303 is 2^32 + 7, giving 7, and -4294967295 is -2^32 +
  // 1, giving 1.
  const std::string file = Write("[Modem]\nDataBits=4294967303\nStopBits=-4294967295\n");
  CModemSettings modem;
  ASSERT_EQ(ReadModemSettings(file, modem.Port, modem.Baud, modem.Parity, modem.DataBits,
                              modem.StopBits, modem.InitString, modem.DialPrefix),
            1);
  EXPECT_EQ(modem.DataBits, 7);
  EXPECT_EQ(modem.StopBits, 1);
}

TEST_F(ServerSettingsTest, SectionRulesOfTheReaders) {
  // The first line that holds a header counts as that section. So the comment line starts
  // [Logging], and its DataInterval=30 is read instead of the later 45. [Application] appears
  // twice, and only its first occurrence is read.
  const std::string file = Write(
      "; copy the [Logging] keys below\r\n"  // holds "[Logging]": the section starts here
      "DataInterval=30\r\n"
      "[Driver]\r\n"
      "[Communications]\r\n"
      "Port=COM3 \r\n"
      "[Logging]\r\n"
      "DataInterval=45\r\n"
      "[Application]\r\n"
      "Language=FR\r\n"
      "Language=SP\r\n"
      "[Application]\r\n"
      "Language=GE\r\n");
  std::string driver = "KEPT";
  // The section exists, so the call succeeds even though it holds no DriverFile key.
  EXPECT_EQ(ReadDriverSettings(file, driver), 1);  // section without DriverFile
  EXPECT_EQ(driver, "KEPT");

  std::string port;
  std::int32_t baud = 0, poll = 0, delay = 0;
  ASSERT_EQ(ReadCommunicationsSettings(file, port, baud, poll, delay), 1);
  // Values are not trimmed.
  EXPECT_EQ(port, "COM3 ");  // trailing blank kept

  std::string server;
  std::int32_t enabled = 0, interval = 0, dataPeriod = 0, eventPeriod = 0;
  ASSERT_EQ(ReadLoggingSettings(file, server, enabled, interval, dataPeriod, eventPeriod), 1);
  // This value comes from the section the comment line opened, not from the real [Logging] header
  // further down.
  EXPECT_EQ(interval, 30);

  std::int32_t listeningPort = 0;
  std::int16_t systemId = 0;
  ASSERT_EQ(ReadApplicationSettings(file, listeningPort, systemId), 1);
  EXPECT_EQ(CurrentLanguage(), "SP");  // later line of the first section wins
}

TEST_F(ServerSettingsTest, LowerCaseDriverHeaderFailsTheRead) {
  const std::string file = Write("[driver]\r\nDriverFile=SMARTUPS\r\n");
  std::string driver;
  // The [Driver] header is matched with its letter case, so this file has no driver section and
  // the name stays empty.
  EXPECT_EQ(ReadDriverSettings(file, driver), 0);
  EXPECT_EQ(driver, "");
}

TEST_F(ServerSettingsTest, FileNameIsFoundInAnyLetterCase) {
  m_dir.Write("server.ini", "[Driver]\nDriverFile=LOWER\n");
  gw::test::ScopedWorkingDirectory cwd(m_dir.Path());
  std::string driver;
  // Only "server.ini" exists, yet the settings file name finds it.
  EXPECT_EQ(ReadDriverSettings(SERVER_SETTINGS_FILE, driver), 1);
  EXPECT_EQ(driver, "LOWER");
  // An upper-case name with a backslash separator also finds it.
  EXPECT_EQ(ReadDriverSettings(".\\SERVER.INI", driver), 1);
}

class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverTables();
    // "Input Voltage" appears at both 0 and 3, so the first-match rule can be checked.
    const char* names[] = {"Input Voltage", "Battery Capacity", "Load", "Input Voltage"};
    for (std::size_t i = 0; i < 4; ++i) DriverTables.Variables[i].Name = names[i];
    DriverTables.VariableCount = 4;
  }
  void TearDown() override { ResetDriverTables(); }
  gw::test::TempDir m_dir;
};

TEST_F(DisplaySettingsTest, NamesBecomeVariablePositions) {
  const std::string file = m_dir.Write(
      "SMART/SMART.DRC",
      "[UPS]\r\nModel=X\r\n"
      "[Display]\r\n"
      "METER1=Battery Capacity\r\n"
      "meter2=Input Voltage\r\n"       // first variable of that name
      "METER3=load\r\n"                // other case: none
      "METER4=Load \r\n"               // trailing blank: none
      "TEXT1=Load\r\n"
      "TEXT2=Unknown\r\n"
      "TEXT7=Battery Capacity\r\n"
      "TEXT8=Load\r\n"                 // not a display key
      "METER0=Load\r\n"
      "TEXT1 =Battery Capacity\r\n"
      "TEXT3=Load\r\n"
      "TEXT3=Battery Capacity\r\n"     // the later line wins
      "[Variables]\r\nTEXT4=Load\r\n");
  std::array<std::int32_t, 4> meters{};
  std::array<std::int32_t, 7> texts{};
  ASSERT_EQ(ReadDisplaySettings(file, meters, texts), 1);
  // METER1 maps to position 1. meter2 maps to 0, since the key's case is ignored and the first of
  // the duplicate names wins. METER3 fails because value case matters, METER4 fails because of its
  // trailing blank, and METER0 is not a display key.
  EXPECT_EQ(meters, (std::array<std::int32_t, 4>{1, 0, -1, -1}));
  // TEXT1 gives 2, because "TEXT1 =" is a different key. TEXT2 names no variable. TEXT3 takes its
  // later line, 1. TEXT4 to TEXT6 are absent here, since TEXT4 sits in [Variables]. TEXT7 gives 1,
  // and TEXT8 is ignored.
  EXPECT_EQ(texts, (std::array<std::int32_t, 7>{2, -1, 1, -1, -1, -1, 1}));
}

TEST_F(DisplaySettingsTest, MissingSectionGivesMinusOneEverywhere) {
  const std::string file = m_dir.Write("SMART.DRC", "[UPS]\r\nMETER1=Load\r\n");
  std::array<std::int32_t, 4> meters{5, 5, 5, 5};
  std::array<std::int32_t, 7> texts{5, 5, 5, 5, 5, 5, 5};
  // Without a [Display] section the call returns 0 and overwrites every slot with -1.
  EXPECT_EQ(ReadDisplaySettings(file, meters, texts), 0);
  EXPECT_EQ(meters, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(texts, (std::array<std::int32_t, 7>{-1, -1, -1, -1, -1, -1, -1}));
  // A missing file returns 0 as well.
  EXPECT_EQ(ReadDisplaySettings(m_dir.File("none.DRC"), meters, texts), 0);
}

TEST_F(DisplaySettingsTest, OnlyLoadedVariablesAreSearched) {
  // Only variables below VariableCount are searched, so "Load" at position 2 is not found.
  DriverTables.VariableCount = 2;  // "Load" sits beyond the count
  const std::string file = m_dir.Write("SMART.DRC", "[Display]\r\nMETER1=Load\r\n");
  std::array<std::int32_t, 4> meters{};
  std::array<std::int32_t, 7> texts{};
  ASSERT_EQ(ReadDisplaySettings(file, meters, texts), 1);
  EXPECT_EQ(meters[0], -1);
}

}  // namespace
