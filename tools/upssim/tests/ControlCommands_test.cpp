/*
 * Runs RunControlCommand against a UpsSimulator and checks two things: the reply it returns, and
 * the simulator's state afterwards, seen through Readings(), Mode() or the bytes TakeOutput()
 * yields after Receive(). A command that succeeds replies "OK". A mistake replies with text
 * starting "ERROR " and leaves the state as it was. Only "quit" sets the reply's quit flag.
 */
#include "ControlCommands.h"
#include "Q1Protocol.h"
#include "SmartProtocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One fixed seed for every simulator here, so the garbage bytes repeat from run to run.
constexpr std::uint32_t kSeed = 3;

TEST(ControlCommands, EachCommandChangesTheStateItNames) {
  struct Case {
    const char* line;
    std::function<bool(const UpsSimulator&)> holds;
  };
  // Leading and trailing blanks, a trailing CR and a tab between words are all accepted. "on"
  // after a condition acts as the bare command.
  const Case cases[] = {
      {"utility-fail", [](const UpsSimulator& s) { return !s.Readings().utilityPresent; }},
      {"  utility-fail \r", [](const UpsSimulator& s) { return !s.Readings().utilityPresent; }},
      {"battery-low", [](const UpsSimulator& s) { return s.Readings().batteryLow; }},
      {"battery-low on", [](const UpsSimulator& s) { return s.Readings().batteryLow; }},
      {"overload", [](const UpsSimulator& s) { return s.Readings().overload; }},
      {"overload\ton", [](const UpsSimulator& s) { return s.Readings().loadPercent > 100; }},
      {"stop-answering", [](const UpsSimulator& s) { return s.Mode() == AnswerMode::Silent; }},
      {"answer-garbage", [](const UpsSimulator& s) { return s.Mode() == AnswerMode::Garbage; }},
  };
  for (const Case& c : cases) {
    UpsSimulator ups(UpsProtocol::Q1, kSeed);
    const ControlReply reply = RunControlCommand(ups, c.line);
    EXPECT_EQ(reply.text, "OK") << c.line;
    EXPECT_FALSE(reply.quit);
    EXPECT_TRUE(c.holds(ups)) << c.line;
  }
}

TEST(ControlCommands, EachConditionCanBeLiftedAgain) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  for (const char* line : {"utility-fail", "battery-low", "overload", "answer-garbage"}) {
    ASSERT_EQ(RunControlCommand(ups, line).text, "OK");
  }
  for (const char* line : {"utility-return", "battery-low off", "overload off", "resume"}) {
    ASSERT_EQ(RunControlCommand(ups, line).text, "OK");
  }
  const UpsReadings r = ups.Readings();
  EXPECT_TRUE(r.utilityPresent);
  EXPECT_FALSE(r.batteryLow);
  EXPECT_FALSE(r.overload);
  EXPECT_EQ(ups.Mode(), AnswerMode::Normal);
  ups.Receive("Q1\r");
  // The Q1 status answer is again 47 bytes, the length the garbage test treats as a well-formed
  // status line, so "resume" ended the garbage mode.
  EXPECT_EQ(ups.TakeOutput().size(), 47u);
}

TEST(ControlCommands, StatusQuitAndMistakes) {
  UpsSimulator ups(UpsProtocol::Smart, kSeed);
  RunControlCommand(ups, "utility-fail");
  const std::string status = RunControlCommand(ups, "status").text;
  // rfind at position 0 is a starts-with check. Time is 0 because Advance was never called, and
  // the input reads 0.0 after the failure.
  EXPECT_EQ(status.rfind("OK protocol=smart answering=normal time=0 utility=0 output=1 input=0.0 ", 0), 0u)
      << status;
  EXPECT_NE(status.find(" capacity=100.0 "), std::string::npos);
  EXPECT_NE(status.find(" battery-low=0 overload=0 "), std::string::npos);

  const ControlReply quit = RunControlCommand(ups, "quit");
  EXPECT_EQ(quit.text, "OK");
  EXPECT_TRUE(quit.quit);

  // An empty or blank line yields an empty reply, not an error, and main prints nothing for an
  // empty reply.
  EXPECT_EQ(RunControlCommand(ups, "").text, "");
  EXPECT_EQ(RunControlCommand(ups, "   ").text, "");
  // An unknown word, wrong case, an unwanted argument, an unknown argument, two arguments and a
  // control character: each must reply "ERROR " and must not quit.
  for (const char* line : {"fail", "UTILITY-FAIL", "utility-fail now", "battery-low maybe", "overload on off",
                           "status please", "quit now", "resume\x01"}) {
    const ControlReply reply = RunControlCommand(ups, line);
    EXPECT_EQ(reply.text.rfind("ERROR ", 0), 0u) << line << " -> " << reply.text;
    EXPECT_FALSE(reply.quit) << line;
  }
  EXPECT_EQ(ups.Mode(), AnswerMode::Normal);
}

TEST(ControlCommands, ASmartUnitLeavesSmartModeAQ1UnitHasNone) {
  UpsSimulator smart(UpsProtocol::Smart, kSeed);
  smart.Receive("Y");
  smart.TakeOutput();
  EXPECT_EQ(RunControlCommand(smart, "leave-smart-mode").text, "OK");
  smart.Receive("Q");
  EXPECT_EQ(smart.TakeOutput(), "");
  UpsSimulator q1(UpsProtocol::Q1, kSeed);
  EXPECT_EQ(RunControlCommand(q1, "leave-smart-mode").text.rfind("ERROR ", 0), 0u);
}

// The unit's own self-test, as its panel or schedule starts it; refused on battery.
TEST(ControlCommands, SelfTestStartsTheUnitsOwnTest) {
  UpsVariant transfer;
  transfer.selfTestTransfer = true;
  UpsSimulator smart(UpsProtocol::Smart, kSeed, transfer);
  EXPECT_EQ(RunControlCommand(smart, "self-test").text, "OK");
  EXPECT_TRUE(smart.Readings().testRunning);
  EXPECT_TRUE(smart.Readings().testOnBattery);
  smart.Advance(SmartProtocol::kSelfTestSeconds);
  EXPECT_FALSE(smart.Readings().testRunning);
  smart.FailUtility();
  EXPECT_EQ(RunControlCommand(smart, "self-test").text.rfind("ERROR ", 0), 0u);
  UpsSimulator q1(UpsProtocol::Q1, kSeed);
  EXPECT_EQ(RunControlCommand(q1, "self-test").text, "OK");
  EXPECT_TRUE(q1.Readings().testRunning);
  EXPECT_FALSE(q1.Readings().testOnBattery);
}

// A brownout below the low transfer point puts the unit on battery with its input reading the
// sagging line; the utility's return ends it.
TEST(ControlCommands, BrownoutGoesToBatteryWithTheLineStillReading) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  // 170 lies below the low transfer point of a 230 V unit (196), so the unit goes to battery while
  // its input keeps reading 170.
  EXPECT_EQ(RunControlCommand(ups, "brownout 170").text, "OK");
  EXPECT_FALSE(ups.Readings().utilityPresent);
  EXPECT_DOUBLE_EQ(ups.Readings().inputVoltage, 170.0);
  EXPECT_EQ(RunControlCommand(ups, "utility-return").text, "OK");
  EXPECT_TRUE(ups.Readings().utilityPresent);
  EXPECT_GT(ups.Readings().inputVoltage, 200.0);
  // Refused are a missing value, zero, 196 itself, a letter O for a zero, a negative value and a
  // trailing unit. None may fail the utility.
  for (const char* line : {"brownout", "brownout 0", "brownout 196", "brownout 17O", "brownout -5", "brownout 90 V"}) {
    EXPECT_EQ(RunControlCommand(ups, line).text.rfind("ERROR ", 0), 0u) << line;
    EXPECT_TRUE(ups.Readings().utilityPresent) << line;
  }
}

TEST(ControlCommands, AUpsThatStopsAnsweringIgnoresRequestsUntilResumed) {
  UpsSimulator ups(UpsProtocol::Smart, kSeed);
  ups.Receive("Y");
  ASSERT_EQ(ups.TakeOutput(), "SM\r\n");
  RunControlCommand(ups, "stop-answering");
  // While silent, these requests get no answer, the failure sends no unasked character, and the
  // self-test is not started.
  ups.Receive("BQW");
  RunControlCommand(ups, "utility-fail");
  EXPECT_EQ(ups.TakeOutput(), "") << "neither answers nor unsolicited characters";
  EXPECT_EQ(ups.Readings().testRunning, false) << "the self-test request was not carried out";
  RunControlCommand(ups, "resume");
  // Nothing held during the silence comes out after resume.
  EXPECT_EQ(ups.TakeOutput(), "") << "what happened meanwhile is not sent late";
  ups.Receive("Q");
  EXPECT_EQ(ups.TakeOutput(), "10\r\n");
}

TEST(ControlCommands, GarbageIsNeverAWellFormedAnswerAndCarriesNothingOut) {
  UpsSimulator ups(UpsProtocol::Q1, kSeed);
  RunControlCommand(ups, "answer-garbage");
  // Over 200 answers, each kind of garbage must appear at least once: binary bytes, a line cut
  // before its CR, an overlong reply, and a short line ending in CR.
  bool sawBinary = false, sawHalfLine = false, sawOverlong = false, sawShortLine = false;
  for (int i = 0; i < 200; ++i) {
    ups.Receive(i % 2 ? "Q1\r" : "Q\r");
    const std::string garbage = ups.TakeOutput();
    ASSERT_FALSE(garbage.empty());
    // A 47-byte reply starting "(" and ending in CR would pass for a status answer, so garbage
    // must never be one.
    ASSERT_FALSE(garbage.size() == 47 && garbage[0] == '(' && garbage.back() == '\r') << garbage;
    bool binary = false;
    for (const unsigned char c : garbage) binary |= c < 0x20 && c != '\r';
    binary |= garbage.find_first_of(std::string("\x7f\x80\xff", 3)) != std::string::npos;
    sawBinary |= binary;
    sawHalfLine |= !binary && garbage.back() != '\r';
    sawOverlong |= garbage.size() > 47;
    sawShortLine |= !binary && garbage.back() == '\r' && garbage.size() < 47;
  }
  EXPECT_TRUE(sawBinary && sawHalfLine && sawOverlong && sawShortLine);
  // Half the requests are "Q\r", the toggle the message names, yet the beeper still reads on, so
  // none was carried out.
  EXPECT_TRUE(ups.Readings().beeperOn) << "a toggle sent into the noise is not carried out";
  RunControlCommand(ups, "resume");
  ups.Receive("Q1\r");
  EXPECT_EQ(ups.TakeOutput(), FormatQ1Status(ups.Readings(), ups.Readings().inputVoltage));
}

TEST(ControlCommands, GarbageRunsTheSameForTheSameSeed) {
  UpsSimulator first(UpsProtocol::Smart, kSeed), second(UpsProtocol::Smart, kSeed);
  RunControlCommand(first, "answer-garbage");
  RunControlCommand(second, "answer-garbage");
  // Twenty requests build up before one TakeOutput, so the whole garbage stream must match byte
  // for byte.
  for (int i = 0; i < 20; ++i) {
    first.Receive("B");
    second.Receive("B");
  }
  EXPECT_EQ(first.TakeOutput(), second.TakeOutput());
}

}  // namespace

// The line faults and the answer faults of the operator's commands, and their mistakes.
TEST(ControlCommands, HighLineFrequencyFaultAndAnswerFaults) {
  UpsSimulator ups(UpsProtocol::Smart, kSeed);
  // 269 lies above the 230 V unit's high transfer point of 253, so the unit goes to battery with
  // its input reading 269.
  EXPECT_EQ(RunControlCommand(ups, "high-line 269").text, "OK");
  EXPECT_FALSE(ups.Readings().utilityPresent);
  EXPECT_DOUBLE_EQ(ups.Readings().inputVoltage, 269.0);
  EXPECT_EQ(RunControlCommand(ups, "utility-return").text, "OK");
  EXPECT_EQ(RunControlCommand(ups, "frequency-fault 40").text, "OK");
  EXPECT_FALSE(ups.Readings().utilityPresent);
  EXPECT_DOUBLE_EQ(ups.Readings().frequency, 40.0);
  EXPECT_EQ(RunControlCommand(ups, "utility-return").text, "OK");
  EXPECT_TRUE(ups.Readings().utilityPresent);
  // Refused are missing values, 230 and 253 themselves, a frequency inside the window, a negative
  // one, and answer faults without exactly one request character. None may take the utility away.
  for (const char* line : {"high-line", "high-line 230", "high-line 253", "high-line x", "frequency-fault 50",
                           "frequency-fault", "frequency-fault -1", "drop-answer", "na-answer G L"}) {
    EXPECT_EQ(RunControlCommand(ups, line).text.rfind("ERROR ", 0), 0u) << line;
    EXPECT_TRUE(ups.Readings().utilityPresent) << line;
  }
  // Each answer fault is set in smart mode and acts on one later answer to its request character.
  ups.Receive("Y");
  ups.TakeOutput();
  EXPECT_EQ(RunControlCommand(ups, "na-answer G").text, "OK");
  EXPECT_EQ(RunControlCommand(ups, "drop-answer Q").text, "OK");
  EXPECT_EQ(RunControlCommand(ups, "late-answer L").text, "OK");
  EXPECT_EQ(RunControlCommand(ups, "split-answer G").text, "OK");
  // The first G takes the NA fault whole, and the split set on G waits for the next G.
  ups.Receive("G");
  EXPECT_EQ(ups.TakeOutput(), "NA\r\n");
  ups.Receive("Q");
  EXPECT_EQ(ups.TakeOutput(), "");
  // L's answer is held back and goes out just before the answer to the next request, once the
  // dropped Q has been used up.
  ups.Receive("L");
  EXPECT_EQ(ups.TakeOutput(), "");
  ups.Receive("Q");
  EXPECT_EQ(ups.TakeOutput(), "230.0\r\n08\r\n");
  ups.Receive("G");
  // The split sends "T" now and its CR LF ahead of the next answer.
  EXPECT_EQ(ups.TakeOutput(), "T") << "half of \"T\" CR LF: the frequency fault was the last transfer";
  ups.Receive("Q");
  EXPECT_EQ(ups.TakeOutput(), "\r\n08\r\n");
}
