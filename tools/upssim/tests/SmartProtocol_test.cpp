/*
 * Tests the simulator's smart protocol, where requests are single bytes (with "@" followed by
 * digits) and answers end in CR LF. A unit answers only after Y puts it in smart mode, and it
 * stops after R or LeaveProtocolMode. In smart mode, events raised by FailUtility, RestoreUtility,
 * ForceBatteryLow, ForceOverload, Brownout, HighLine and FrequencyFault queue single unsolicited
 * characters, which TakeOutput returns ahead of or between answers. Advance runs simulated seconds
 * that drive self-tests, grace delays and returns. UpsVariant fields change number formats,
 * refusals, causes and timing, while ReplaceNextAnswer and FaultNextAnswer alter one answer to a
 * named request.
 */
#include "SmartProtocol.h"
#include "UpsSimulator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fixed seed, so readings such as 230.0 and 27.30 repeat exactly; a few tests pass 7 instead.
constexpr std::uint32_t kSeed = 11;

// Returns every byte queued since the last TakeOutput, so unsolicited characters and late answers
// come mixed with the reply.
std::string Ask(UpsSimulator& ups, const std::string& request) {
  ups.Receive(request);
  return ups.TakeOutput();
}

// A simulator already in smart mode.
struct SmartUps {
  UpsSimulator ups{UpsProtocol::Smart, kSeed};
  // The check in the constructor fails the enclosing test if Y is not answered SM, so every later
  // expectation starts in smart mode.
  SmartUps() { EXPECT_EQ(Ask(ups, "Y"), "SM\r\n"); }
};

// Before Y, requests, CR LF and a utility failure all produce nothing. Y answers SM even when the
// unit is already in smart mode, and after R's BYE the unit is silent again.
TEST(SmartProtocol, SaysNothingUntilSmartModeAndAfterLeavingIt) {
  UpsSimulator ups(UpsProtocol::Smart, kSeed);
  EXPECT_EQ(Ask(ups, "BQfZ@123\r\n"), "");
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "") << "no unsolicited characters outside smart mode";
  ups.RestoreUtility();
  EXPECT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "R"), "BYE\r\n");
  EXPECT_EQ(Ask(ups, "B"), "");
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "");
}

TEST(SmartProtocol, AnswersEachRequestExactly) {
  struct Case {
    std::string request;
    std::string answer;
  };
  // Each case gets a fresh smart-mode unit. Unknown bytes answer NA, CR and LF are ignored, and K
  // alone waits for its second. LP shows two requests in one slice answered in order.
  const Case cases[] = {
      {"\x01", "UPSSIM 1500\r\n"},
      {"B", "27.30\r\n"},
      {"C", "030.4\r\n"},
      {"F", "50.00\r\n"},
      {"G", "O\r\n"},
      {"L", "230.0\r\n"},
      {"M", "230.0\r\n"},
      {"N", "230.0\r\n"},
      {"O", "230.0\r\n"},
      {"P", "030.0\r\n"},
      {"Q", "08\r\n"},
      {"f", "100.0\r\n"},
      {"j", "0040:\r\n"},
      {"X", "NO\r\n"},
      {"A", "OK\r\n"},
      {"W", "OK\r\n"},
      {"V", "1.0\r\n"},
      {"b", "1.0.S\r\n"},
      {"n", "SIM0000001\r\n"},
      {"m", "01/15/24\r\n"},
      {"x", "01/15/24\r\n"},
      {"S", "NA\r\n"},  // soft shutdown only while on battery
      {"K", ""},        // the first of two
      {"@010", "OK\r\n"},
      {"R", "BYE\r\n"},
      {"Z", "NA\r\n"},
      {"y", "NA\r\n"},
      {"\x7f", "NA\r\n"},
      {std::string(1, '\0'), "NA\r\n"},
      {"\r", ""},
      {"\n", ""},
      {"LP", "230.0\r\n030.0\r\n"},
  };
  for (const Case& c : cases) {
    SmartUps smart;
    EXPECT_EQ(Ask(smart.ups, c.request), c.answer) << "request: " << c.request;
  }
}

// threeDecimals widens numbers to three places but leaves the two-digit hexadecimal Q status
// alone. notAvailable lists request bytes that answer NA, and a refused W must not start a test.
TEST(SmartProtocol, VariantsAnswerWithThreeDecimalsOrNA) {
  UpsVariant decimals;
  decimals.threeDecimals = true;
  UpsSimulator precise(UpsProtocol::Smart, 7, decimals);
  ASSERT_EQ(Ask(precise, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(precise, "L"), "230.000\r\n");
  EXPECT_EQ(Ask(precise, "B"), "27.300\r\n");
  EXPECT_EQ(Ask(precise, "F"), "50.000\r\n");
  EXPECT_EQ(Ask(precise, "f"), "100.000\r\n");
  EXPECT_EQ(Ask(precise, "Q"), "08\r\n");

  UpsVariant lacking;
  lacking.notAvailable = "CjVW";
  UpsSimulator small(UpsProtocol::Smart, 7, lacking);
  ASSERT_EQ(Ask(small, "Y"), "SM\r\n");
  for (const char* request : {"C", "j", "V", "W"}) EXPECT_EQ(Ask(small, request), "NA\r\n") << request;
  EXPECT_FALSE(small.Readings().testRunning) << "a refused self-test does not run";
  EXPECT_EQ(Ask(small, "L"), "230.0\r\n");
}

// The flags are hexadecimal bits that add up: 08 on line, 10 on battery, 20 overload, 40 battery
// low. On battery with overload and low battery gives 10 + 20 + 40 = 70. With neither utility nor
// output, neither 08 nor 10 is set, giving 00.
TEST(SmartProtocol, StatusFlagsInHexadecimal) {
  struct Case {
    bool utility, outputOn, overload, low;
    const char* flags;
  };
  const Case cases[] = {
      {true, true, false, false, "08"},  {false, true, false, false, "10"}, {false, true, false, true, "50"},
      {true, true, true, false, "28"},   {true, true, false, true, "48"},   {false, false, false, false, "00"},
      {false, true, true, true, "70"},
  };
  for (const Case& c : cases) {
    UpsReadings r;
    r.utilityPresent = c.utility;
    r.outputOn = c.outputOn;
    r.overload = c.overload;
    r.batteryLow = c.low;
    EXPECT_EQ(FormatSmartStatus(r), c.flags);
  }
}

// A failure sends '!' once, with nothing more over the next minute. The cause G reads L, input and
// frequency read zero, and the battery drops to 23.70.
TEST(SmartProtocol, UtilityFailureAndReturnAreSentUnasked) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "!");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_EQ(Ask(ups, "G"), "L\r\n");
  EXPECT_EQ(Ask(ups, "L"), "000.0\r\n");
  EXPECT_EQ(Ask(ups, "F"), "00.00\r\n");
  EXPECT_EQ(Ask(ups, "B"), "23.70\r\n");
  ups.Advance(60);
  EXPECT_EQ(ups.TakeOutput(), "");
  EXPECT_LT(std::stod(Ask(ups, "f")), 100.0);

  // Restoring sends '$'. N reports the lowest line voltage since the previous N, so the first N
  // after the outage still reads 000.0.
  ups.RestoreUtility();
  EXPECT_EQ(ups.TakeOutput(), "$");
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  EXPECT_EQ(Ask(ups, "N"), "000.0\r\n") << "the lowest line voltage since the last N";
  EXPECT_GT(std::stod(Ask(ups, "N")), 200.0);
}

// '%' marks a low battery and '?' an overload. Clearing them sends '=' and '+' in the order
// cleared. Q reads 48 for on line with a low battery and 68 when overload is added.
TEST(SmartProtocol, BatteryLowAndOverloadAreSentUnasked) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  ups.ForceBatteryLow(true);
  EXPECT_EQ(ups.TakeOutput(), "%");
  EXPECT_EQ(Ask(ups, "Q"), "48\r\n");
  EXPECT_EQ(Ask(ups, "f"), "015.0\r\n");
  ups.ForceOverload(true);
  EXPECT_EQ(ups.TakeOutput(), "?");
  EXPECT_EQ(Ask(ups, "Q"), "68\r\n");
  ups.ForceOverload(false);
  ups.ForceBatteryLow(false);
  EXPECT_EQ(ups.TakeOutput(), "=+");
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");

  // A battery that runs down by itself says so too, once.
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "!");
  std::string sent;
  // The loop runs up to 40 simulated minutes and stops at the first '%'. The whole collected
  // output must be that one character.
  for (int minute = 0; minute < 40 && sent.find('%') == std::string::npos; ++minute) {
    ups.Advance(60);
    sent += ups.TakeOutput();
  }
  EXPECT_EQ(sent, "%");
  EXPECT_EQ(Ask(ups, "Q"), "50\r\n");
}

// U simulates a power failure: it answers '!' with no line end, the cause reads S, and after
// kSimulatedFailureSeconds the unit sends '$'. During a real failure U is refused.
TEST(SmartProtocol, SimulatedPowerFailureSendsFailureThenReturn) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  EXPECT_EQ(Ask(ups, "U"), "!");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_EQ(Ask(ups, "G"), "S\r\n");
  ups.Advance(SmartProtocol::kSimulatedFailureSeconds);
  EXPECT_EQ(ups.TakeOutput(), "$");
  ups.FailUtility();
  ups.TakeOutput();
  EXPECT_EQ(Ask(ups, "U"), "NA\r\n") << "already on battery";
}

// X reports the last self-test: NO before any test, OK after a good one, and BT when the battery
// was low. The '%' queued by ForceBatteryLow comes out ahead of W's OK. W is refused on battery.
TEST(SmartProtocol, SelfTestReportsItsResult) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  EXPECT_EQ(Ask(ups, "X"), "NO\r\n");
  EXPECT_EQ(Ask(ups, "W"), "OK\r\n");
  ups.Advance(SmartProtocol::kSelfTestSeconds);
  EXPECT_EQ(Ask(ups, "X"), "OK\r\n");
  ups.ForceBatteryLow(true);
  EXPECT_EQ(Ask(ups, "W"), "%OK\r\n") << "the low battery was news before the answer";
  ups.Advance(SmartProtocol::kSelfTestSeconds);
  EXPECT_EQ(Ask(ups, "X"), "BT\r\n");
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "!");
  EXPECT_EQ(Ask(ups, "W"), "NA\r\n");
}

// S is accepted on battery. The output stays on through kGraceSeconds - 1, and '*' is sent at
// kGraceSeconds. Q then reads 00, since neither the line nor the battery bit is set with the
// output off. After the restore, the output returns once kRestoreDelaySeconds have passed.
TEST(SmartProtocol, SoftShutdownOnBatteryTurnsOffAfterGraceAndReturnsWithUtility) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "!");
  EXPECT_EQ(Ask(ups, "S"), "OK\r\n");
  ups.Advance(SmartProtocol::kGraceSeconds - 1);
  EXPECT_EQ(ups.TakeOutput(), "");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  ups.Advance(1);
  EXPECT_EQ(ups.TakeOutput(), "*");
  EXPECT_EQ(Ask(ups, "Q"), "00\r\n");
  EXPECT_EQ(Ask(ups, "O"), "000.0\r\n");
  ups.RestoreUtility();
  EXPECT_EQ(ups.TakeOutput(), "$");
  ups.Advance(UpsModel::kRestoreDelaySeconds);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
}

// K at 0 s is held, K at 1 s is ignored without restarting the pair, and K at 2 s, two seconds
// after the first, is accepted. After the shutdown and return, a new pair starts from nothing.
TEST(SmartProtocol, ShutdownWithGraceNeedsTwoRequestsFarEnoughApart) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  EXPECT_EQ(Ask(ups, "K"), "");
  ups.Advance(1);
  EXPECT_EQ(Ask(ups, "K"), "") << "too soon: line noise";
  ups.Advance(1);
  EXPECT_EQ(Ask(ups, "K"), "OK\r\n");
  ups.Advance(SmartProtocol::kGraceSeconds);
  EXPECT_EQ(ups.TakeOutput(), "*");
  EXPECT_EQ(Ask(ups, "Q"), "00\r\n");
  ups.Advance(UpsModel::kRestoreDelaySeconds);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n") << "the utility never left";
  EXPECT_EQ(Ask(ups, "K"), "") << "a new pair starts over";
}

// "@" takes three digits in tenths of an hour, even across separate Receive calls. 005 is 0.5 ×
// 3600 = 1800 s, counted from the turn-off after the grace period, so at 1799 s Q still reads 00
// and one second later it reads 08.
TEST(SmartProtocol, ShutdownAndReturnAfterTenthsOfAnHour) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  ups.Receive("@0");
  ups.Receive("05");
  EXPECT_EQ(ups.TakeOutput(), "OK\r\n");
  ups.Advance(SmartProtocol::kGraceSeconds);
  EXPECT_EQ(ups.TakeOutput(), "*");
  ups.Advance(0.5 * 3600 - 1);
  EXPECT_EQ(Ask(ups, "Q"), "00\r\n");
  ups.Advance(1);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");

  // Cut short by a non-digit: refused, and that byte is a request of its own.
  EXPECT_EQ(Ask(ups, "@1x"), "NA\r\n01/15/24\r\n");
  EXPECT_EQ(Ask(ups, "@\r"), "NA\r\n");

  // A model without it refuses "@" and then each digit as a request it does not know.
  UpsVariant lacking;
  lacking.notAvailable = "@";
  UpsSimulator small(UpsProtocol::Smart, kSeed, lacking);
  ASSERT_EQ(Ask(small, "Y"), "SM\r\n");
  // Four NA answers: one for "@" and one for each of 0, 0 and 6.
  EXPECT_EQ(Ask(small, "@006"), "NA\r\nNA\r\nNA\r\nNA\r\n");
  EXPECT_FALSE(small.Readings().shutdownActive);
  EXPECT_EQ(Ask(small, "Q"), "08\r\n") << "the next request is answered as ever";
}

// Older units take every shutdown request with "*", some without a line end; an unknown answer
// may come with the shutdown carried out all the same.
TEST(SmartProtocol, ShutdownRequestsAnswerAsTheVariantSays) {
  // The four answer forms are OK, '*' with CR LF, a bare '*' and ERR. holdShutdown keeps each
  // accepted shutdown active, so shutdownActive can be checked after the answer.
  const std::pair<ShutdownAnswer, std::string> answers[] = {{ShutdownAnswer::Ok, "OK\r\n"},
                                                             {ShutdownAnswer::Star, "*\r\n"},
                                                             {ShutdownAnswer::BareStar, "*"},
                                                             {ShutdownAnswer::Unknown, "ERR\r\n"}};
  for (const auto& [form, answer] : answers) {
    SCOPED_TRACE(answer);
    UpsVariant variant;
    variant.shutdownAnswer = form;
    variant.holdShutdown = true;
    UpsSimulator ups(UpsProtocol::Smart, kSeed, variant);
    ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
    EXPECT_EQ(Ask(ups, "S"), "NA\r\n") << "a refusal stays a refusal";
    EXPECT_EQ(Ask(ups, "@005"), answer);
    EXPECT_TRUE(ups.Readings().shutdownActive);
    // A bare '*' must not swallow or shift the next answer.
    EXPECT_EQ(Ask(ups, "B").substr(0, 2), "27") << "the next answer is whole";
    ups.FailUtility();
    EXPECT_EQ(ups.TakeOutput(), "!");
    // On battery, S and a K pair two seconds apart take the same answer form as "@".
    EXPECT_EQ(Ask(ups, "S"), answer);
    EXPECT_EQ(Ask(ups, "K"), "");
    ups.Advance(2);
    EXPECT_EQ(Ask(ups, "K"), answer);
    EXPECT_EQ(Ask(ups, "W"), "NA\r\n") << "other controls keep their answers";
  }
}

// After its own power cycle or a swapped cable the unit answers nothing until "Y" again.
TEST(SmartProtocol, AUnitOutOfSmartModeAnswersAgainAfterY) {
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  // LeaveProtocolMode returns true for a smart unit and false for the Q1 unit below, which has no
  // mode to leave. A failure raised while out of mode sends nothing, but it still shows in Q after
  // Y.
  EXPECT_TRUE(ups.LeaveProtocolMode());
  EXPECT_EQ(Ask(ups, "Q"), "");
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "") << "nothing unasked either";
  EXPECT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  UpsSimulator q1(UpsProtocol::Q1, kSeed);
  EXPECT_FALSE(q1.LeaveProtocolMode());
}

// A unit that goes to battery for its self-test: on battery while the test runs, "S" as the cause.
TEST(SmartProtocol, SelfTestTransferShowsOnBatteryForTheTestAlone) {
  // selfTestTransfer puts the unit on battery (Q 10) with cause S while the test runs, and it
  // returns to 08 after kSelfTestSeconds.
  UpsVariant variant;
  variant.selfTestTransfer = true;
  UpsSimulator ups(UpsProtocol::Smart, kSeed, variant);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "G"), "O\r\n");
  EXPECT_EQ(Ask(ups, "W"), "OK\r\n");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_EQ(Ask(ups, "G"), "S\r\n");
  ups.Advance(SmartProtocol::kSelfTestSeconds);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  EXPECT_EQ(Ask(ups, "X"), "OK\r\n");

  // The utility fails during the test: the test ends, the unit stays on battery.
  EXPECT_EQ(Ask(ups, "W"), "OK\r\n");
  // A failure during the test ends it with result NG, leaving cause L and Q 10 after the test
  // time.
  ups.FailUtility();
  EXPECT_EQ(ups.TakeOutput(), "!");
  ups.Advance(SmartProtocol::kSelfTestSeconds);
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_EQ(Ask(ups, "G"), "L\r\n");
  EXPECT_EQ(Ask(ups, "X"), "NG\r\n");

  UpsSimulator plain(UpsProtocol::Smart, kSeed);
  ASSERT_EQ(Ask(plain, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(plain, "W"), "OK\r\n");
  EXPECT_EQ(Ask(plain, "Q"), "08\r\n") << "without the variant the test stays on line";

  // Firmware that keeps naming the first cause of a stay on battery: "S" through the failure.
  variant.testCauseKept = true;
  // The same variant object is reused, so this unit keeps selfTestTransfer along with the newly
  // set testCauseKept.
  UpsSimulator kept(UpsProtocol::Smart, kSeed, variant);
  ASSERT_EQ(Ask(kept, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(kept, "W"), "OK\r\n");
  kept.FailUtility();
  EXPECT_EQ(kept.TakeOutput(), "!");
  EXPECT_EQ(Ask(kept, "Q"), "10\r\n");
  EXPECT_EQ(Ask(kept, "G"), "S\r\n");
  EXPECT_EQ(Ask(kept, "L"), "000.0\r\n");
  kept.RestoreUtility();
  kept.Advance(60);
  kept.FailUtility();  // no test running: the line is the cause
  kept.TakeOutput();
  EXPECT_EQ(Ask(kept, "G"), "L\r\n");
}

// Some models test for longer than usual, some leave a request they do not know unanswered,
// and a brownout during a test is a stay on battery with the line still reading.
TEST(SmartProtocol, LongSelfTestsSilentRequestsAndABrownoutDuringTheTest) {
  // selfTestSeconds sets the test length, so the unit is still testing at 15 s and done at 20 s.
  // silentTo lists requests left unanswered, here F.
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.testCauseKept = true;
  variant.selfTestSeconds = 20;
  variant.silentTo = "F";
  UpsSimulator ups(UpsProtocol::Smart, kSeed, variant);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "F"), "");
  EXPECT_EQ(Ask(ups, "l"), "196\r\n") << "the low transfer point";
  EXPECT_EQ(Ask(ups, "W"), "OK\r\n");
  ups.Advance(15);
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n") << "still testing after 15 seconds";
  EXPECT_EQ(Ask(ups, "G"), "S\r\n");
  ups.Advance(5);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  EXPECT_EQ(Ask(ups, "X"), "OK\r\n");

  EXPECT_EQ(Ask(ups, "W"), "OK\r\n");
  // Brownout returns false at exactly kLowTransferVoltage and true below it. At 95 V the unit goes
  // on battery with L reading 095.0, while the cause stays S.
  EXPECT_FALSE(ups.Brownout(UpsModel::kLowTransferVoltage)) << "at the transfer point the unit stays on line";
  ASSERT_TRUE(ups.Brownout(95));
  EXPECT_EQ(ups.TakeOutput(), "!");
  ups.Advance(30);
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_EQ(Ask(ups, "G"), "S\r\n") << "this firmware keeps the test's cause";
  EXPECT_EQ(Ask(ups, "L"), "095.0\r\n");
  ups.RestoreUtility();
  EXPECT_EQ(ups.TakeOutput(), "$");
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");

  UpsSimulator plain(UpsProtocol::Smart, kSeed);
  ASSERT_EQ(Ask(plain, "Y"), "SM\r\n");
  ASSERT_TRUE(plain.Brownout(150));
  plain.TakeOutput();
  EXPECT_EQ(Ask(plain, "G"), "L\r\n") << "a brownout is a low line";
  EXPECT_EQ(Ask(plain, "L"), "150.0\r\n");
}

// unpaddedNumbers drops leading zeros, so 030.0 becomes 30.0. A zero directly before the point
// remains, so 0 V reads 0.000.
TEST(SmartProtocol, UnpaddedNumbersLoseTheirLeadingZeros) {
  UpsVariant unpadded;
  unpadded.unpaddedNumbers = true;
  UpsVariant precise = unpadded;
  precise.threeDecimals = true;
  UpsSimulator plain(UpsProtocol::Smart, 7, unpadded);
  UpsSimulator decimals(UpsProtocol::Smart, 7, precise);
  ASSERT_EQ(Ask(plain, "Y"), "SM\r\n");
  ASSERT_EQ(Ask(decimals, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(plain, "P"), "30.0\r\n");
  EXPECT_EQ(Ask(decimals, "P"), "30.000\r\n");
  EXPECT_EQ(Ask(decimals, "L"), "230.000\r\n");
  EXPECT_EQ(Ask(decimals, "B"), "27.300\r\n");
  EXPECT_EQ(Ask(decimals, "Q"), "08\r\n") << "the status flags are no number";
  decimals.FailUtility();
  decimals.TakeOutput();
  EXPECT_EQ(Ask(decimals, "L"), "0.000\r\n") << "the zero before the point stays";
}

}  // namespace

// A high line or a frequency fault puts the unit on battery with its line reading what it is; the
// cause names the fault, or the test where the firmware keeps or sticks to it. "u" gives the high
// transfer point.
TEST(SmartProtocol, HighLineFrequencyFaultAndAStuckCause) {
  // u gives the high transfer point, 253, and HighLine returns false at exactly that value. At 269
  // V the cause is H and L reads 269.0. 40 Hz is outside the window and 50 Hz inside; a fault at
  // 40 Hz gives cause T with F 40.00.
  UpsSimulator plain(UpsProtocol::Smart, kSeed);
  ASSERT_EQ(Ask(plain, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(plain, "u"), "253\r\n") << "the high transfer point";
  EXPECT_FALSE(plain.HighLine(UpsModel::kHighTransferVoltage)) << "at the transfer point the unit stays on line";
  ASSERT_TRUE(plain.HighLine(269));
  EXPECT_EQ(plain.TakeOutput(), "!");
  EXPECT_EQ(Ask(plain, "Q"), "10\r\n");
  EXPECT_EQ(Ask(plain, "G"), "H\r\n");
  EXPECT_EQ(Ask(plain, "L"), "269.0\r\n");
  plain.RestoreUtility();
  EXPECT_EQ(plain.TakeOutput(), "$");
  EXPECT_FALSE(plain.FrequencyFault(50)) << "inside the window";
  ASSERT_TRUE(plain.FrequencyFault(40));
  plain.TakeOutput();
  EXPECT_EQ(Ask(plain, "G"), "T\r\n");
  EXPECT_EQ(Ask(plain, "F"), "40.00\r\n");
  EXPECT_EQ(Ask(plain, "Q"), "10\r\n");
  plain.RestoreUtility();
  plain.TakeOutput();
  EXPECT_EQ(Ask(plain, "Q"), "08\r\n");

  // causeStuck keeps the test's S as the cause even for a later failure with no test running; Q 08
  // shows the test is over.
  UpsVariant stuck;
  stuck.selfTestTransfer = true;
  stuck.causeStuck = true;
  UpsSimulator ups(UpsProtocol::Smart, kSeed, stuck);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  ASSERT_EQ(Ask(ups, "W"), "OK\r\n");
  ups.Advance(15);  // the test has ended
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  ups.FailUtility();
  ups.TakeOutput();
  EXPECT_EQ(Ask(ups, "G"), "S\r\n") << "the cause is stuck on the test";
}

// A test that outlasts a line fault keeps the unit on battery after the line is back.
TEST(SmartProtocol, ATestThatOutlastsALineFault) {
  // A 60 s test with a failure at 10 s and a restore at 12 s. testOutlastsLineFaults keeps
  // testOnBattery, Q 10 and cause S after the restore, and by 62 s the test has ended with result
  // OK.
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.testCauseKept = true;
  variant.testOutlastsLineFaults = true;
  variant.selfTestSeconds = 60;
  UpsSimulator ups(UpsProtocol::Smart, kSeed, variant);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  ASSERT_EQ(Ask(ups, "W"), "OK\r\n");
  ups.Advance(10);
  ups.FailUtility();
  ups.Advance(2);
  ups.RestoreUtility();
  ups.TakeOutput();
  EXPECT_TRUE(ups.Readings().testOnBattery);
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_EQ(Ask(ups, "G"), "S\r\n");
  ups.Advance(50);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  EXPECT_EQ(Ask(ups, "X"), "OK\r\n");
}

// A unit of 120 V, 60 Hz: its line, transfer points and frequency window follow its nominal line,
// and a fault is one only outside its own window (53 Hz is a fault for it, not 62 Hz).
TEST(SmartProtocol, ARatedUnitReadsAndTransfersByItsOwnLine) {
  // The expected points 102 and 132 stand to 120 V as 196 and 253 stand to 230 V. 62 Hz is inside
  // the 60 Hz window and 53 Hz outside it, and 110 V and 130 V lie between the transfer points.
  UpsVariant rated;
  rated.nominalVolts = 120;
  rated.nominalHertz = 60;
  UpsSimulator ups(UpsProtocol::Smart, kSeed, rated);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "l"), "102\r\n");
  EXPECT_EQ(Ask(ups, "u"), "132\r\n");
  ups.Advance(30);
  const double volts = std::stod(Ask(ups, "L"));
  const double hertz = std::stod(Ask(ups, "F"));
  EXPECT_NEAR(volts, 120, 15.0);
  EXPECT_NEAR(hertz, 60, 0.5);
  EXPECT_FALSE(ups.FrequencyFault(62)) << "inside its window";
  EXPECT_FALSE(ups.Brownout(110)) << "above its low transfer point";
  EXPECT_FALSE(ups.HighLine(130)) << "below its high transfer point";
  ASSERT_TRUE(ups.FrequencyFault(53));
  EXPECT_EQ(ups.TakeOutput(), "!") << "the line failed";
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n") << "on battery";
  EXPECT_EQ(Ask(ups, "F"), "53.00\r\n");
  ups.RestoreUtility();
  ASSERT_TRUE(ups.HighLine(140));
  // The restore's '$' and the new failure's '!' arrive together, since nothing was taken between
  // them.
  EXPECT_EQ(ups.TakeOutput(), "$!") << "back, and failed again";
  EXPECT_EQ(Ask(ups, "L"), "140.0\r\n");
}

// Answers replaced once (a wrong or impossible value) or always (firmware that answers a transfer
// point "000"); a request the unit leaves silent stays silent.
TEST(SmartProtocol, AnswersReplacedOnceOrAlways) {
  // fixedAnswers replaces u's answer every time, while ReplaceNextAnswer replaces only the next
  // one. silentTo G wins over a queued replacement. A Late fault on a replaced answer holds the
  // replacement until the next request, so Q returns 10 before its own 08.
  UpsVariant fixed;
  fixed.fixedAnswers = {{"u", "000"}};
  fixed.silentTo = "G";
  UpsSimulator ups(UpsProtocol::Smart, kSeed, fixed);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "u"), "000\r\n");
  EXPECT_EQ(Ask(ups, "u"), "000\r\n");
  EXPECT_EQ(Ask(ups, "l"), "196\r\n") << "another request is not touched";
  ups.ReplaceNextAnswer("F", "00.00");
  ups.ReplaceNextAnswer("G", "10");
  EXPECT_EQ(Ask(ups, "F"), "00.00\r\n");
  EXPECT_EQ(Ask(ups, "F"), "50.00\r\n") << "once";
  EXPECT_EQ(Ask(ups, "G"), "") << "silent in place of the replacement";
  ups.ReplaceNextAnswer("L", "10");
  ups.FaultNextAnswer("L", AnswerFault::Late);
  EXPECT_EQ(Ask(ups, "L"), "");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n08\r\n") << "the replaced answer comes late";
}

// Single answers left out, refused or late, once each; a unit whose every answer is one request
// late.
TEST(SmartProtocol, SingleAnswersDroppedRefusedOrLateAndAUnitOneRequestLate) {
  // Faults queued for one request apply once each, in the order given: the first L is silent, the
  // second answers NA and the third is normal. A late G answer, O, comes ahead of the next Q's
  // answer. Split sends 230 now and the rest before the next answer.
  SmartUps smart;
  UpsSimulator& ups = smart.ups;
  ups.FaultNextAnswer("L", AnswerFault::Silent);
  ups.FaultNextAnswer("L", AnswerFault::Na);
  ups.FaultNextAnswer("G", AnswerFault::Late);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n") << "another request is not touched";
  EXPECT_EQ(Ask(ups, "L"), "");
  EXPECT_EQ(Ask(ups, "L"), "NA\r\n");
  EXPECT_EQ(Ask(ups, "L"), "230.0\r\n") << "once each";
  EXPECT_EQ(Ask(ups, "G"), "");
  EXPECT_EQ(Ask(ups, "Q"), "O\r\n08\r\n") << "the late answer comes ahead of the next one";
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  ups.FaultNextAnswer("L", AnswerFault::Split);
  EXPECT_EQ(Ask(ups, "L"), "230");
  EXPECT_EQ(Ask(ups, "Q"), ".0\r\n08\r\n") << "the rest comes with the next answer";

  // answersOneLate delays every answer by one request: Y gets nothing, V brings SM, Q brings V's
  // 1.0, and L brings Q's 08.
  UpsVariant late;
  late.answersOneLate = true;
  UpsSimulator oneLate(UpsProtocol::Smart, kSeed, late);
  EXPECT_EQ(Ask(oneLate, "Y"), "");
  EXPECT_EQ(Ask(oneLate, "V"), "SM\r\n");
  EXPECT_EQ(Ask(oneLate, "Q"), "1.0\r\n");
  EXPECT_EQ(Ask(oneLate, "L"), "08\r\n");
}
