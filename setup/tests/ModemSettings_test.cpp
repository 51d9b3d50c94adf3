// The modem dialog's form: what it shows of [Modem] and what its OK writes.
#include "setup/ModemSettings.h"

#include "TestSupport.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

// What the server uses without the key: no port, 2400, N, 8, 1, ATDT, ATE0Q0V0X4S7=10.
TEST(ModemSettings, AMissingFileSectionOrKeyShowsWhatTheServerUses) {
  gw::test::TempDir dir;
  dir.Write("nomodem.ini", "[Communications]\nPort=COM1\n");
  dir.Write("empty.ini", "[Modem]\n");
  for (const char* name : {"none.ini", "nomodem.ini", "empty.ini"}) {
    SCOPED_TRACE(name);
    const ModemForm form = ReadModemForm(dir.File(name));
    EXPECT_EQ(form.port, "");
    EXPECT_EQ(form.baud, "2400");
    EXPECT_EQ(form.parity, "N");
    EXPECT_EQ(ShownParity(form.parity), "None");
    EXPECT_FALSE(form.dataBits7);  // 8
    EXPECT_TRUE(form.stopBits1);
    EXPECT_EQ(form.dialPrefix, "ATDT");
    EXPECT_EQ(form.initString, "ATE0Q0V0X4S7=10");
  }
  // Each key on its own.
  dir.Write("some.ini", "[Modem]\nPort=COM2\nStopBits=2\n");
  const ModemForm some = ReadModemForm(dir.File("some.ini"));
  EXPECT_EQ(some.port, "COM2");
  EXPECT_FALSE(some.stopBits1);
  EXPECT_EQ(some.baud, "2400");
  EXPECT_EQ(some.dialPrefix, "ATDT");
}

TEST(ModemSettings, StoredValuesAreShownAsTheServerReadsThem) {
  gw::test::TempDir dir;
  dir.Write("Server.ini",
            "[Modem]\r\nport=COM3\r\nBaud=9600\r\nParity=Even\r\nDataBits=7\r\nStopBits=1\r\nDialPrefix=ATDP\r\n"
            "InitString=ATZ\r\nInitString=AT&F\r\n[Logging]\r\nDataBits=8\r\n");
  const ModemForm form = ReadModemForm(dir.File("Server.ini"));
  EXPECT_EQ(form.port, "COM3");
  EXPECT_EQ(form.baud, "9600");
  EXPECT_EQ(form.parity, "Even");
  EXPECT_TRUE(form.dataBits7);
  EXPECT_TRUE(form.stopBits1);
  EXPECT_EQ(form.dialPrefix, "ATDP");
  EXPECT_EQ(form.initString, "AT&F");  // the later line, the one the server uses
}

TEST(ModemSettings, DataAndStopBitsOtherThanSevenAndOneShowEightAndTwo) {
  gw::test::TempDir dir;
  for (const char* value : {"8", "*", "", "07", "1 ", "2", "x"}) {
    dir.Write("Server.ini", std::string("[Modem]\nDataBits=") + value + "\nStopBits=" + value + "\n");
    const ModemForm form = ReadModemForm(dir.File("Server.ini"));
    EXPECT_FALSE(form.dataBits7) << value;
    EXPECT_FALSE(form.stopBits1) << value;
  }
}

// A file without a StopBits key shows the server's 1, and OK writes StopBits=1; Baud comes
// first, then the six other keys, all in one rewrite.
TEST(ModemSettings, OkWritesBaudThenTheSixOtherKeys) {
  gw::test::TempDir dir;
  dir.Write("Server.ini", "[Driver]\nDriverFile=q1line\n[Modem]\nInitString=ATZ\nDataBits=7\n");
  ModemForm form = ReadModemForm(dir.File("Server.ini"));
  form.port = "/dev/ttyUSB1";
  form.baud = "2400";
  form.parity = "Paire";  // the word the list shows in French
  form.dialPrefix = "ATDT9,";
  EXPECT_EQ(WriteModemForm(dir.File("Server.ini"), form), std::nullopt);
  EXPECT_EQ(dir.Read("Server.ini"),
            "[Driver]\nDriverFile=q1line\n[Modem]\nInitString=ATZ\nDataBits=7\nBaud=2400\nParity=Paire\n"
            "Port=/dev/ttyUSB1\nDialPrefix=ATDT9,\nStopBits=1\n");

  std::vector<std::string> keys;
  for (const IniWrite& w : ModemWrites(form)) keys.push_back(w.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Baud", "DataBits", "InitString", "Parity", "Port", "DialPrefix", "StopBits"}));
}

// Once a port is chosen, OK writes what the server used until then.
TEST(ModemSettings, AMissingFileIsCreatedWithTheServersValues) {
  gw::test::TempDir dir;
  ModemForm form = ReadModemForm(dir.File("Server.ini"));
  form.port = "COM1";
  EXPECT_EQ(WriteModemForm(dir.File("Server.ini"), form), std::nullopt);
  EXPECT_EQ(dir.Read("Server.ini"),
            "[Modem]\nBaud=2400\nDataBits=8\nInitString=ATE0Q0V0X4S7=10\nParity=N\nPort=COM1\nDialPrefix=ATDT\n"
            "StopBits=1\n");
}

TEST(ModemSettings, AnEmptyPortOrALineBreakWritesNothing) {
  gw::test::TempDir dir;
  const std::string before = "[Modem]\nPort=COM1\n";
  dir.Write("Server.ini", before);
  ModemForm form;
  form.port = " ";
  auto refusal = WriteModemForm(dir.File("Server.ini"), form);
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("serial port of the modem"), std::string::npos);
  form.port = "COM1";
  form.initString = "ATZ\n[Driver]";
  refusal = WriteModemForm(dir.File("Server.ini"), form);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(dir.Read("Server.ini"), before);
}

}  // namespace

namespace {

// Server.ini keeps the parity untranslated, as the server reads it; the list shows it in the
// current language, and what is chosen there is stored untranslated again.
TEST(ModemSettings, TheParityIsStoredUntranslatedAndShownTranslated) {
  gw::test::TempDir dir;
  dir.Write("Server/client.lng", "[EVEN]\nFR=Paire\n[ODD]\nFR=Impaire\n[NONE]\nFR=Aucune\n");
  const std::string previous = TranslationFolder();
  SetTranslationFolder(dir.File("Server"));
  const struct {
    const char* language;
    const char* stored;
    const char* shown;
    const char* storedAgain;
  } cases[] = {
      {"FR", "Even", "Paire", "Even"},   {"FR", "ODD", "Impaire", "Odd"}, {"FR", "*", "*", "*"},
      {"FR", "N", "Aucune", "None"},     {"EN", "e", "Even", "Even"},  // the server's initial
      {"FR", "Mark", "Mark", "Mark"},  // no translation: the name itself
      {"FR", "Paire", "Paire", "Even"},  // a file an older setup wrote in French is mended
      {"EN", "even", "Even", "Even"},    {"EN", "Space", "Space", "Space"},
      {"EN", "7E1", "7E1", "7E1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.stored);
    SetCurrentLanguage(c.language);
    EXPECT_EQ(ShownParity(c.stored), c.shown);
    EXPECT_EQ(StoredParity(ShownParity(c.stored)), c.storedAgain);
  }
  SetCurrentLanguage("FR");
  ModemForm form;
  form.port = "COM2";
  form.parity = StoredParity("Paire");
  const std::string path = dir.Write("Server/Server.ini", "[Modem]\n");
  EXPECT_EQ(WriteModemForm(path, form), std::nullopt);
  EXPECT_NE(dir.Read("Server/Server.ini").find("Parity=Even\n"), std::string::npos);
  SetCurrentLanguage("EN");
  SetTranslationFolder(previous);
}

}  // namespace
