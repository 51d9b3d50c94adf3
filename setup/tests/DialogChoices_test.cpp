// The main dialog's choices and checks: the poll rate, the System ID, languages, date formats,
// ports and the network port.
#include "setup/DialogChoices.h"
#include "setup/PollRate.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace gw::setup;

// A poll interval of 100 milliseconds shows 2 steps (0.50 seconds), 20000 shows 40 steps
// (10.00 seconds), 1000 shows 1.00 second.
TEST(PollRate, MillisecondsBecomeQuarterSecondStepsAndAText) {
  const struct {
    std::int32_t milliseconds;
    int steps;
    const char* text;
  } cases[] = {
      {100, 2, "0.50 seconds"},   {20000, 40, "10.00 seconds"}, {1000, 4, "1.00 second"},
      {2000, 8, "2.00 seconds"},  {499, 2, "0.50 seconds"},     {1249, 4, "1.00 second"},
      {4250, 17, "4.25 seconds"}, {-5000, 2, "0.50 seconds"},   {INT_MIN, 2, "0.50 seconds"},
      {INT_MAX, 40, "10.00 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    EXPECT_EQ(PollStepsFromMilliseconds(c.milliseconds), c.steps);
    EXPECT_EQ(PollRateText(c.steps), c.text);
  }
}

TEST(PollRate, StepsAreWrittenAsMillisecondsWithinTheirLimits) {
  // A poll rate of 17 steps writes PollInterval=4250.
  EXPECT_EQ(PollIntervalFromSteps(17), 4250);
  EXPECT_EQ(PollIntervalFromSteps(2), 500);
  EXPECT_EQ(PollIntervalFromSteps(40), 10000);
  EXPECT_EQ(PollIntervalFromSteps(1), 500);      // a typed value below the spin button's range
  EXPECT_EQ(PollIntervalFromSteps(99), 10000);   // or above it
  EXPECT_EQ(PollIntervalFromSteps(LONG_MIN), 500);
}

// Each language writes the period with its own decimal mark, and puts it in the singular or the
// plural by its own rule.
TEST(PollRate, EachLanguageWritesThePeriodInItsOwnNumberForm) {
  gw::test::TempDir dir;
  dir.Write("Server/server.lng",
            "[SECOND]\nFR=seconde\nGE=Sekunde\nSP=segundo\n[SECONDS]\nFR=secondes\nGE=Sekunden\nSP=segundos\n");
  dir.Write("Drivers/driver.lng", "");
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.File("Server"));
  const struct {
    const char* language;
    int steps;
    const char* text;
  } cases[] = {
      {"EN", 2, "0.50 seconds"},   {"EN", 4, "1.00 second"},    {"EN", 6, "1.50 seconds"},
      {"EN", 40, "10.00 seconds"}, {"FR", 2, "0,50 seconde"},   {"FR", 4, "1,00 seconde"},
      {"FR", 7, "1,75 seconde"},   {"FR", 8, "2,00 secondes"},  {"FR", 17, "4,25 secondes"},
      {"GE", 2, "0,50 Sekunden"},  {"GE", 4, "1,00 Sekunden"},  {"GE", 6, "1,50 Sekunden"},
      {"GE", 40, "10,00 Sekunden"}, {"SP", 2, "0,50 segundos"}, {"SP", 4, "1,00 segundos"},
      {"SP", 17, "4,25 segundos"},
  };
  for (const auto& c : cases) {
    SetCurrentLanguage(c.language);
    EXPECT_EQ(PollRateText(c.steps), c.text) << c.language << " " << c.steps;
  }
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
}

// Typing 1234 into the System ID field leaves 123.
TEST(SystemId, KeepsItsFirstThreeCharacters) {
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"1234", "123"}, {"12", "12"}, {"", ""}, {"abc", "abc"},
               {"\xc3\xa9t\xc3\xa9s", "\xc3\xa9t\xc3\xa9"},  // "étés": whole characters, not bytes
               {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"}};
  for (const auto& c : cases) EXPECT_EQ(LimitSystemId(c.typed), c.kept) << c.typed;
}

TEST(Languages, CodesAndListPositions) {
  const struct {
    const char* code;
    int index;
  } cases[] = {{"EN", 0}, {"FR", 1}, {"GE", 2}, {"SP", 3}, {"fr", -1}, {"DE", -1}, {"", -1}, {"ENG", -1}};
  for (const auto& c : cases) EXPECT_EQ(LanguageIndex(c.code), c.index) << c.code;
  EXPECT_EQ(LanguageCodeOf(2), "GE");
  EXPECT_EQ(LanguageCodeOf(-1), "EN");  // no selection
  EXPECT_EQ(LanguageCodeOf(4), "EN");
}

// A stored date format that is not one of the six is not found (the dialog shows it and the grid
// uses the first format); one of the six in small letters is found.
TEST(DateFormats, FoundIgnoringLetterCase) {
  const struct {
    const char* text;
    int index;
  } cases[] = {{"MM/DD/YYYY", 0}, {"mm-dd-yyyy", 1}, {"Dd/Mm/Yyyy", 2}, {"DD-MM-YYYY", 3},
               {"yyyy/mm/dd", 4}, {"YYYY-MM-DD", 5}, {"YY.MM.DD", -1}, {"MM/DD/YYYY ", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindDateFormat(c.text), c.index) << c.text;
}

TEST(Ports, TheListOffersComPortsThenTheSerialDevicesPresent) {
  gw::test::TempDir dev;
  for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyACM0", "tty0", "ttyS", "ttySx1", "pts",
                           "ttyUSB1a", "null"}) {
    dev.Write(name, "");
  }
  EXPECT_EQ(PortChoices(dev.Path()),
            (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", dev.File("ttyS2"), dev.File("ttyS10"),
                                      dev.File("ttyUSB0"), dev.File("ttyACM0"), dev.File("ttyACM1")}));
  EXPECT_EQ(PortChoices(dev.File("none")), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4"}));
}

TEST(Ports, AnEmptyPortIsRefusedAnyOtherTextKept) {
  EXPECT_FALSE(IsPortText(""));
  EXPECT_FALSE(IsPortText("  \t"));
  for (const char* port : {"COM1", "COM5", "/dev/pts/3", "*"}) EXPECT_TRUE(IsPortText(port)) << port;
}

// Letters made the server report System ID 0.
TEST(SystemId, OnlyOneToThreeDigits) {
  for (const char* good : {"0", "1", "42", "999", "007"}) EXPECT_TRUE(IsSystemIdText(good)) << good;
  for (const char* bad : {"", "abc", "1a", " 1", "1 ", "-1", "+1", "1.5", "1000"}) EXPECT_FALSE(IsSystemIdText(bad)) << bad;
}

// Letters made the server listen on port 0.
TEST(NetworkPort, OnlyDigitsFrom1To65535) {
  for (const char* good : {"1", "63333", "65535", "00080"}) EXPECT_TRUE(IsListeningPortText(good)) << good;
  for (const char* bad : {"", "0", "65536", "99999", "abc", "63333x", " 63333", "-1", "+80", "6.3", "000000080"})
    EXPECT_FALSE(IsListeningPortText(bad)) << bad;
}

}  // namespace
