/*
 * Tests the simulator's Q1 request and answer protocol. Each case builds a fresh UpsSimulator with
 * a fixed seed and an optional UpsVariant, feeds bytes through Receive and compares what
 * TakeOutput returns, byte for byte. A status answer is 47 characters: a parenthesis, seven
 * fixed-width numeric fields, eight flag bits at offsets 38 to 45, then a CR, so the tests read
 * fields by offset. Advance moves simulated time in seconds, and FailUtility, RestoreUtility and
 * ForceBatteryLow change the line and battery between queries. Their effects are read back from
 * the status answer or from Readings.
 */
#include "Q1Protocol.h"
#include "UpsSimulator.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Every simulator here uses this seed, so the nominal answers can be exact strings rather than
// ranges.
constexpr std::uint32_t kSeed = 7;
// The status of a fresh simulator: nominal line, 30 % load, full battery floating at 27.3 V,
// standby model, beeper on.
const std::string kNominalStatus = "(230.0 230.0 230.0 030 50.0 27.3 30.4 00001001\r";

// Returns every byte queued since the last TakeOutput, so any output left pending earlier would be
// mixed into this answer.
std::string Ask(UpsSimulator& ups, const std::string& request) {
  ups.Receive(request);
  return ups.TakeOutput();
}

// Returns the eight flag characters at offsets 38 to 45. The cases below use index 0 for utility
// failed, 1 for battery low, 4 set on the standby model, 5 for test running, 6 for shutdown active
// and 7 for beeper on. On a wrong length it records a failure and returns an empty string.
std::string StatusBits(UpsSimulator& ups) {
  const std::string status = Ask(ups, "Q1\r");
  EXPECT_EQ(status.size(), 47u) << status;
  return status.size() == 47 ? status.substr(38, 8) : std::string();
}

// The variants: the battery voltage per cell or of another battery, fields filled with "@",
// commas in the identity, controls answered "(ACK" or refused "(NAK".
TEST(Q1Protocol, VariantsAnswerAsRealUnitsDo) {
  struct Case {
    const char* name;
    UpsVariant variant;
    std::string request;
    std::string answer;
  };
  // Battery voltage variants: 0 reports the voltage per cell, while 12 and 48 scale the 27.3 V
  // float of the 24 V default to 13.7 and 54.6.
  UpsVariant cell;
  cell.batteryVolts = 0;
  UpsVariant twelve;
  twelve.batteryVolts = 12;
  UpsVariant fortyEight;
  fortyEight.batteryVolts = 48;
  UpsVariant unmeasured;
  unmeasured.unmeasuredFields = true;
  UpsVariant commas;
  commas.identityCommas = true;
  UpsVariant ack;
  ack.controls = ControlAnswer::Ack;
  UpsVariant nak;
  nak.controls = ControlAnswer::Nak;
  UpsVariant ok;
  ok.controls = ControlAnswer::Ok;
  UpsVariant na;
  na.controls = ControlAnswer::Na;
  UpsVariant echoed;
  echoed.controls = ControlAnswer::Echo;
  // Each case gets a fresh simulator, so a control carried out in one case cannot change the
  // answer in the next.
  const Case cases[] = {
      {"per cell, an on-line unit", cell, "Q1\r", "(230.0 230.0 230.0 030 50.0 2.27 30.4 00000001\r"},
      {"per cell ratings", cell, "F\r", "#230.0 004 24.00 50.0\r"},
      {"12 V", twelve, "Q1\r", "(230.0 230.0 230.0 030 50.0 13.7 30.4 00001001\r"},
      {"12 V ratings", twelve, "F\r", "#230.0 004 12.00 50.0\r"},
      {"48 V", fortyEight, "Q1\r", "(230.0 230.0 230.0 030 50.0 54.6 30.4 00001001\r"},
      {"48 V ratings", fortyEight, "F\r", "#230.0 004 48.00 50.0\r"},
      {"unmeasured", unmeasured, "Q1\r", "(230.0 @@@.@ 230.0 030 50.0 27.3 @@.@ 00001001\r"},
      {"unmeasured ratings", unmeasured, "F\r", "#230.0 @@@ 24.00 50.0\r"},
      {"commas", commas, "I\r", "#UPSSIM, INC.    LI,1000    1.0       \r"},
      {"acknowledged", ack, "T\r", "(ACK\r"},
      {"refused", nak, "S01\r", "(NAK\r"},
      {"accepted with OK", ok, "S.9\r", "OK\r"},
      {"refused with NA", na, "C\r", "NA\r"},
      {"unknown still echoed", nak, "X\r", "X\r"},
      {"shutdown not known, echoed", echoed, "S.5\r", "S.5\r"},
      {"shutdown and restore echoed", echoed, "S01R0005\r", "S01R0005\r"},
      {"cancel echoed", echoed, "C\r", "C\r"},
      {"test echoed", echoed, "T\r", "T\r"},
  };
  for (const Case& c : cases) {
    UpsSimulator ups(UpsProtocol::Q1, kSeed, c.variant);
    EXPECT_EQ(Ask(ups, c.request), c.answer) << c.name;
  }
  // The answer alone does not show whether a control was dropped, so Readings is checked after
  // each refusing or accepting variant.
  UpsSimulator refusing(UpsProtocol::Q1, kSeed, nak);
  Ask(refusing, "T\r");
  Ask(refusing, "S01\r");
  EXPECT_FALSE(refusing.Readings().testRunning) << "a refused control is not carried out";
  EXPECT_FALSE(refusing.Readings().shutdownActive);
  UpsSimulator acknowledging(UpsProtocol::Q1, kSeed, ack);
  Ask(acknowledging, "T\r");
  EXPECT_TRUE(acknowledging.Readings().testRunning);
  UpsSimulator answeringOk(UpsProtocol::Q1, kSeed, ok);
  Ask(answeringOk, "T\r");
  EXPECT_TRUE(answeringOk.Readings().testRunning);
  UpsSimulator answeringNa(UpsProtocol::Q1, kSeed, na);
  Ask(answeringNa, "S01\r");
  EXPECT_FALSE(answeringNa.Readings().shutdownActive) << "a control refused with NA is not carried out";
  UpsSimulator echoing(UpsProtocol::Q1, kSeed, echoed);
  Ask(echoing, "S.5\r");
  Ask(echoing, "T\r");
  EXPECT_FALSE(echoing.Readings().shutdownActive) << "an echoed control is not carried out";
  EXPECT_FALSE(echoing.Readings().testRunning);
  // The echoed S.5 must also leave the shutdown flag at index 6 clear.
  EXPECT_EQ(StatusBits(echoing)[6], '0');
}

// A unit that keeps an accepted shutdown: the delay never runs out, only "C" ends it.
TEST(Q1Protocol, HeldShutdownStaysSetUntilCancelled) {
  // holdShutdown keeps an accepted shutdown pending: after 600 s the output is still on and bit 6
  // is still set, and only C clears it.
  UpsVariant hold;
  hold.holdShutdown = true;
  UpsSimulator ups(UpsProtocol::Q1, kSeed, hold);
  Ask(ups, "S.2\r");
  ups.Advance(600);
  EXPECT_TRUE(ups.Readings().outputOn);
  EXPECT_EQ(StatusBits(ups)[6], '1');
  Ask(ups, "C\r");
  EXPECT_EQ(StatusBits(ups)[6], '0');
  EXPECT_TRUE(ups.Readings().outputOn);

  // S.2 means 0.2 minutes, that is 12 s, so 13 s is past the delay on an ordinary unit.
  UpsSimulator plain(UpsProtocol::Q1, kSeed);
  Ask(plain, "S.2\r");
  plain.Advance(13);
  EXPECT_FALSE(plain.Readings().outputOn) << "without the variant the delay runs out";
}

TEST(Q1Protocol, AnswersEachRequestExactly) {
  struct Case {
    std::string request;
    std::string answer;
  };
  // Controls answer nothing when carried out. Malformed forms such as T00, T100, S.1, S00, S11,
  // R0000 or five restore digits are not controls and are echoed like any unknown request.
  const Case cases[] = {
      {"Q1\r", kNominalStatus},
      {"I\r", "#UPSSIM          LI-1000    1.0       \r"},
      {"F\r", "#230.0 004 24.00 50.0\r"},
      // Controls are carried out silently.
      {"T\r", ""}, {"TL\r", ""}, {"T01\r", ""}, {"T99\r", ""}, {"CT\r", ""}, {"Q\r", ""},
      {"S.2\r", ""}, {"S.9\r", ""}, {"S01\r", ""}, {"S10\r", ""}, {"S05R0001\r", ""},
      {"S.3R9999\r", ""}, {"C\r", ""},
      // Anything else comes back as it was sent.
      {"X\r", "X\r"}, {"q1\r", "q1\r"}, {"Q2\r", "Q2\r"}, {"Q1 \r", "Q1 \r"}, {"T00\r", "T00\r"},
      {"T5\r", "T5\r"}, {"T100\r", "T100\r"}, {"TX\r", "TX\r"}, {"S.1\r", "S.1\r"}, {"S00\r", "S00\r"},
      {"S11\r", "S11\r"}, {"S1\r", "S1\r"}, {"S01R0000\r", "S01R0000\r"}, {"S01R12\r", "S01R12\r"},
      {"S01X0001\r", "S01X0001\r"}, {"S01R00001\r", "S01R00001\r"}, {"CTX\r", "CTX\r"},
      {std::string("\x01\xff\r", 3), std::string("\x01\xff\r", 3)},
      // A bare CR is no request; LF is not part of one.
      {"\r", ""}, {"\n\r\n", ""}, {"Q1\r\n", kNominalStatus},
  };
  for (const Case& c : cases) {
    UpsSimulator ups(UpsProtocol::Q1, kSeed);
    EXPECT_EQ(Ask(ups, c.request), c.answer) << "request: " << c.request;
  }
}

// FormatQ1Status is called directly with hand-built readings and a fault voltage, which becomes
// the second field.
TEST(Q1Protocol, StatusFieldsKeepTheirWidthsWhateverTheValues) {
  struct Case {
    UpsReadings readings;
    double fault;
    std::string status;
  };
  UpsReadings nominal;
  nominal.inputVoltage = 230.46;
  nominal.outputVoltage = 229.94;
  nominal.loadPercent = 5.4;
  nominal.frequency = 49.96;
  nominal.batteryVoltage = 27.26;
  nominal.temperature = 9.5;
  nominal.utilityPresent = true;
  UpsReadings failed = nominal;
  failed.inputVoltage = 0;
  failed.frequency = 0;
  failed.utilityPresent = false;
  failed.batteryLow = true;
  failed.loadPercent = 112.4;
  UpsReadings absurd = nominal;  // beyond every field: clamped, never wider
  absurd.inputVoltage = 12345.6;
  absurd.outputVoltage = -3;
  absurd.loadPercent = 2500;
  absurd.frequency = 120;
  absurd.batteryVoltage = 150;
  absurd.temperature = -12;
  UpsReadings flags = nominal;
  flags.testRunning = true;
  flags.shutdownActive = true;
  flags.beeperOn = true;
  // Values round to one decimal: 230.46 reads 230.5, 229.94 reads 229.9, 49.96 reads 50.0 and
  // 27.26 reads 27.3. Loads of 5.4 and 112.4 show as 005 and 112. Out-of-range values pin at
  // 999.9, 000.0, 999, 99.9 or 00.0.
  const Case cases[] = {
      {nominal, 201.0, "(230.5 201.0 229.9 005 50.0 27.3 09.5 00001000\r"},
      {failed, 0.0, "(000.0 000.0 229.9 112 00.0 27.3 09.5 11001000\r"},
      {absurd, 1000.0, "(999.9 999.9 000.0 999 99.9 99.9 00.0 00001000\r"},
      {flags, 230.46, "(230.5 230.5 229.9 005 50.0 27.3 09.5 00001111\r"},
  };
  // The regex fixes every field width, so a value that grew an extra digit would fail here even if
  // the literal case had been changed to match it.
  const std::regex shape(R"(\(\d{3}\.\d \d{3}\.\d \d{3}\.\d \d{3} \d{2}\.\d \d{2}\.\d \d{2}\.\d [01]{8}\r)");
  for (const Case& c : cases) {
    const std::string status = FormatQ1Status(c.readings, c.fault);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(status.size(), 47u);
    EXPECT_TRUE(std::regex_match(status, shape)) << status;
  }
}

// The layout is '#', a 15-character name, a blank at 16, a 10-character model, a blank at 27, a
// 10-character version and a CR: 39 bytes in all.
TEST(Q1Protocol, IdentityAndRatingsHaveTheirFixedLayout) {
  const std::string identity = FormatQ1Identity();
  ASSERT_EQ(identity.size(), 39u);
  EXPECT_EQ(identity[0], '#');
  EXPECT_EQ(identity[16], ' ');
  EXPECT_EQ(identity[27], ' ');
  EXPECT_EQ(identity.back(), '\r');
  EXPECT_TRUE(std::regex_match(FormatQ1Ratings(), std::regex(R"(#\d{3}\.\d \d{3} \d{2}\.\d{2} \d{2}\.\d\r)")));
}

TEST(Q1Protocol, StatusFollowsTheUtility) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "") << "this protocol sends nothing unasked";
  std::string status = Ask(ups, "Q1\r");
  EXPECT_EQ(status.substr(0, 13), "(000.0 000.0 ");
  EXPECT_EQ(status.substr(19, 14), "030 00.0 23.7 ");
  EXPECT_EQ(status.substr(38, 8), "10001001");
  ups.Advance(600);
  status = Ask(ups, "Q1\r");
  // Offset 28, four characters, is the battery voltage field.
  EXPECT_LT(std::stod(status.substr(28, 4)), 23.7) << "the battery sags as it drains";

  ups.RestoreUtility();
  // The failure voltage is held until the query after it, then the input's own low again.
  status = Ask(ups, "Q1\r");
  // Offset 7 is the fault voltage. It still holds the 000.0 captured during the failure, even
  // though the utility flag at 38 is already clear.
  EXPECT_EQ(status.substr(7, 6), "000.0 ");
  EXPECT_EQ(status[38], '0');
  status = Ask(ups, "Q1\r");
  EXPECT_GT(std::stod(status.substr(7, 5)), 200.0);
}

// T runs for 10 s: the flag is still set after 9 s and clear after 10 s. T02 counts minutes, 2 ×
// 60 = 120 s, so the flag is still set at 119 s. CT ends T99 at once, and TL runs until the
// battery is low.
TEST(Q1Protocol, BatteryTestsShowInTheTestBit) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  Ask(ups, "T\r");
  EXPECT_EQ(StatusBits(ups)[5], '1');
  ups.Advance(9);
  EXPECT_EQ(StatusBits(ups)[5], '1');
  ups.Advance(1);
  EXPECT_EQ(StatusBits(ups)[5], '0');

  Ask(ups, "T02\r");
  ups.Advance(119);
  EXPECT_EQ(StatusBits(ups)[5], '1');
  ups.Advance(1);
  EXPECT_EQ(StatusBits(ups)[5], '0');

  Ask(ups, "T99\r");
  Ask(ups, "CT\r");
  EXPECT_EQ(StatusBits(ups)[5], '0');

  Ask(ups, "TL\r");
  EXPECT_EQ(StatusBits(ups)[5], '1');
  ups.ForceBatteryLow(true);
  ups.Advance(1);
  // 010010 means battery low at index 1, the standby bit at 4, and the test bit cleared at 5.
  EXPECT_EQ(StatusBits(ups).substr(0, 6), "010010") << "ended by the low battery";
}

// The beeper starts on, so the first Q clears flag 7 and a second Q sets it again.
TEST(Q1Protocol, BeeperToggles) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  Ask(ups, "Q\r");
  EXPECT_EQ(StatusBits(ups)[7], '0');
  Ask(ups, "Q\r");
  EXPECT_EQ(StatusBits(ups)[7], '1');
}

// Offset 13 is the output voltage and offset 44 is the shutdown flag (flag index 6).
TEST(Q1Protocol, ShutdownTurnsTheOutputOffAndBack) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  Ask(ups, "S.2\r");  // off in 12 s, back 10 s after that (the utility is there)
  std::string status = Ask(ups, "Q1\r");
  EXPECT_EQ(status[44], '1');
  EXPECT_NE(status.substr(13, 5), "000.0");
  ups.Advance(12);
  status = Ask(ups, "Q1\r");
  EXPECT_EQ(status.substr(13, 9), "000.0 000");
  EXPECT_EQ(status[44], '1');
  ups.Advance(10);
  status = Ask(ups, "Q1\r");
  EXPECT_NE(status.substr(13, 5), "000.0");
  EXPECT_EQ(status[44], '0');

  // S01R0002 turns the output off after 1 minute and back on 2 minutes later. So at 60 s it is
  // off, at 60 + 119 s it is still off, and at 60 + 120 s it is on.
  Ask(ups, "S01R0002\r");
  ups.Advance(60);
  EXPECT_EQ(Ask(ups, "Q1\r").substr(13, 5), "000.0");
  ups.Advance(119);
  EXPECT_EQ(Ask(ups, "Q1\r").substr(13, 5), "000.0");
  ups.Advance(1);
  EXPECT_NE(Ask(ups, "Q1\r").substr(13, 5), "000.0");

  // C during the 60 s delay clears the flag, and the output stays on past the original deadline.
  Ask(ups, "S01\r");
  ups.Advance(30);
  Ask(ups, "C\r");
  EXPECT_EQ(StatusBits(ups)[6], '0');
  ups.Advance(60);
  EXPECT_NE(Ask(ups, "Q1\r").substr(13, 5), "000.0");
}

// Bytes are buffered until a CR, so a split Q1 waits for its end. One slice can hold several
// requests plus the start of the next, and the leftover Z joins the later Z to form ZZ.
TEST(Q1Protocol, RequestsAreFramedByCarriageReturnsWhateverTheSlices) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  ups.Receive("Q");
  ups.Receive("1");
  EXPECT_EQ(ups.TakeOutput(), "");
  ups.Receive("\rF\rZ");
  EXPECT_EQ(ups.TakeOutput(), kNominalStatus + "#230.0 004 24.00 50.0\r");
  ups.Receive("Z\r");
  EXPECT_EQ(ups.TakeOutput(), "ZZ\r");

  // An overlong line is dropped unanswered up to its CR; the next request is served.
  ups.Receive(std::string(Q1Protocol::kMaxRequest + 40, 'A') + "\rQ1\r");
  EXPECT_EQ(ups.TakeOutput(), kNominalStatus);
  // A request of exactly kMaxRequest bytes before its CR is the longest one kept and echoed. One
  // byte more is dropped, like the overlong line above.
  ups.Receive(std::string(Q1Protocol::kMaxRequest, 'B') + "\r");
  EXPECT_EQ(ups.TakeOutput(), std::string(Q1Protocol::kMaxRequest, 'B') + "\r") << "the longest kept request";
  ups.Receive(std::string(Q1Protocol::kMaxRequest + 1, 'C') + "\r");
  EXPECT_EQ(ups.TakeOutput(), "") << "one byte longer";
}

// The line forms of real units: CR LF endings, a padded status answer, F echoed or unanswered.
TEST(Q1Protocol, LineFormsOfRealUnits) {
  struct Case {
    const char* name;
    UpsVariant variant;
    std::string request;
    std::string answer;
  };
  // crlf adds an LF after each answer's CR. It is given Ack so that the Q control has an answer to
  // frame.
  UpsVariant crlf;
  crlf.crlf = true;
  crlf.controls = ControlAnswer::Ack;
  // Each remaining variant changes one answer: padded puts a blank before the status CR, the
  // ratings variants echo or drop F, and statusCommas puts commas in place of the status blanks.
  UpsVariant padded;
  padded.paddedStatus = true;
  UpsVariant echo;
  echo.ratings = RatingsAnswer::Echo;
  UpsVariant silent;
  silent.ratings = RatingsAnswer::Silent;
  UpsVariant commas;
  commas.statusCommas = true;
  const Case cases[] = {
      {"CR LF status", crlf, "Q1\r", kNominalStatus + "\n"},
      {"CR LF ratings", crlf, "F\r", "#230.0 004 24.00 50.0\r\n"},
      {"CR LF acknowledgement", crlf, "Q\r", "(ACK\r\n"},
      {"CR LF echo", crlf, "X\r", "X\r\n"},
      {"padded status", padded, "Q1\r", "(230.0 230.0 230.0 030 50.0 27.3 30.4 00001001 \r"},
      {"padded: the other answers as they were", padded, "F\r", "#230.0 004 24.00 50.0\r"},
      {"F echoed", echo, "F\r", "F\r"},
      {"F echoed, status as it was", echo, "Q1\r", kNominalStatus},
      {"F unanswered", silent, "F\r", ""},
      {"F unanswered, identity as it was", silent, "I\r", "#UPSSIM          LI-1000    1.0       \r"},
      {"commas for blanks", commas, "Q1\r", "(230.0,230.0,230.0,030,50.0,27.3,30.4,00001001\r"},
      {"commas: the ratings as they were", commas, "F\r", "#230.0 004 24.00 50.0\r"},
  };
  for (const Case& c : cases) {
    UpsSimulator ups(UpsProtocol::Q1, kSeed, c.variant);
    EXPECT_EQ(Ask(ups, c.request), c.answer) << c.name;
  }
}

}  // namespace
