// Units of another nominal line (120 V, 60 Hz), their window around it, a frequency held at a set
// value, and answers that cannot be true in place of the transfer points and the frequency.
#include "ControlCommands.h"
#include "Options.h"
#include "UpsSimulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint32_t kSeed = 5;

std::string Ask(UpsSimulator& ups, const std::string& request) {
  ups.Receive(request);
  return ups.TakeOutput();
}

double Number(const std::string& answer) { return std::strtod(answer.c_str(), nullptr); }

UpsVariant Line(int volts, int hertz) {
  UpsVariant variant;
  variant.nominalVolts = volts;
  variant.nominalHertz = hertz;
  return variant;
}

// Each nominal line: the transfer points and the frequency window follow it, the line wanders
// around it, the Q1 ratings give it.
TEST(LineWindowUnits, TheWindowFollowsTheNominalLine) {
  struct Case {
    int volts;
    int hertz;
    const char* low;
    const char* high;
    const char* ratings;
  } cases[] = {
      {230, 50, "196\r\n", "253\r\n", "#230.0 004 24.00 50.0\r"},
      {120, 60, "102\r\n", "132\r\n", "#120.0 004 24.00 60.0\r"},
      {120, 50, "102\r\n", "132\r\n", "#120.0 004 24.00 50.0\r"},
      {100, 50, "085\r\n", "110\r\n", "#100.0 004 24.00 50.0\r"},
      {127, 60, "108\r\n", "140\r\n", "#127.0 004 24.00 60.0\r"},
      {208, 60, "177\r\n", "229\r\n", "#208.0 004 24.00 60.0\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.volts) + " V " + std::to_string(c.hertz) + " Hz");
    UpsSimulator ups(UpsProtocol::Smart, kSeed, Line(c.volts, c.hertz));
    ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
    EXPECT_EQ(Ask(ups, "l"), c.low);
    EXPECT_EQ(Ask(ups, "u"), c.high);
    for (int minute = 0; minute < 10; ++minute) {
      ups.Advance(60);
      const double volts = Number(Ask(ups, "L"));
      const double hertz = Number(Ask(ups, "F"));
      EXPECT_GT(volts, ups.Model().LowTransferVoltage());
      EXPECT_LT(volts, ups.Model().HighTransferVoltage());
      EXPECT_NEAR(hertz, c.hertz, 0.5);
      EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
    }
    EXPECT_FALSE(ups.FrequencyFault(c.hertz + 2)) << "inside the window";
    EXPECT_FALSE(ups.HighLine(ups.Model().HighTransferVoltage()));
    EXPECT_FALSE(ups.Brownout(ups.Model().LowTransferVoltage()));
    ASSERT_TRUE(ups.FrequencyFault(c.hertz + 6)) << "outside the window of its own nominal frequency";
    ups.TakeOutput();
    EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
    EXPECT_EQ(Ask(ups, "G"), "T\r\n");
    ups.RestoreUtility();
    ups.TakeOutput();
    EXPECT_EQ(Ask(ups, "Q"), "08\r\n");

    UpsSimulator q1(UpsProtocol::Q1, kSeed, Line(c.volts, c.hertz));
    EXPECT_EQ(Ask(q1, "F\r"), c.ratings);
  }
}

// A frequency held at a set value: inside the window the unit stays on the line and reads it;
// outside it the unit goes to battery; 0 lets the line wander again.
TEST(LineWindowUnits, ASetFrequencyInsideOrOutsideTheWindow) {
  UpsSimulator ups(UpsProtocol::Smart, kSeed, Line(230, 50));
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  ASSERT_TRUE(ups.SetLineFrequency(52.5));
  ups.Advance(30);
  EXPECT_EQ(Ask(ups, "F"), "52.50\r\n");
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  ASSERT_TRUE(ups.SetLineFrequency(56));
  EXPECT_EQ(ups.TakeOutput(), "!");
  EXPECT_EQ(Ask(ups, "F"), "56.00\r\n");
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  EXPECT_FALSE(ups.SetLineFrequency(0)) << "a line has a frequency";
  ups.RestoreUtility();
  EXPECT_EQ(ups.TakeOutput(), "$");
  ups.Advance(30);
  EXPECT_NEAR(Number(Ask(ups, "F")), 50.0, 0.5);

  EXPECT_EQ(RunControlCommand(ups, "frequency 47.5").text, "OK");
  EXPECT_EQ(Ask(ups, "F"), "47.50\r\n");
  EXPECT_EQ(RunControlCommand(ups, "frequency 44").text, "OK");
  ups.TakeOutput();
  EXPECT_EQ(Ask(ups, "Q"), "10\r\n");
  for (const char* bad : {"frequency", "frequency 0", "frequency -3", "frequency x", "frequency 50 60"}) {
    EXPECT_EQ(RunControlCommand(ups, bad).text.rfind("ERROR", 0), 0u) << bad;
  }
}

// l, u and F answer a value that cannot be true in place of the reading; the unit's own line and
// status go on as they are.
TEST(LineWindowUnits, AnswersThatCannotBeTrue) {
  UpsVariant variant = Line(230, 50);
  variant.fixedAnswers = {{"l", "240"}, {"u", "000"}, {"F", "00.00"}};
  UpsSimulator ups(UpsProtocol::Smart, kSeed, variant);
  ASSERT_EQ(Ask(ups, "Y"), "SM\r\n");
  EXPECT_EQ(Ask(ups, "l"), "240\r\n");
  EXPECT_EQ(Ask(ups, "u"), "000\r\n");
  EXPECT_EQ(Ask(ups, "F"), "00.00\r\n");
  EXPECT_NEAR(Number(Ask(ups, "L")), 230.0, 15.0);
  EXPECT_EQ(Ask(ups, "Q"), "08\r\n");
  EXPECT_NEAR(ups.Readings().frequency, 50.0, 0.5) << "the line's own frequency";
}

TEST(LineWindowUnits, OptionsOfTheLine) {
  UpsSimOptions options;
  std::string error;
  ASSERT_TRUE(ParseUpsSimOptions({"--protocol=smart", "--nominal-voltage", "120", "--nominal-frequency=60",
                                  "--answer", "l=000", "--answer=u=300", "--answer", "F=00.00", "--one-late"},
                                 options, error))
      << error;
  EXPECT_EQ(options.variant.nominalVolts, 120);
  EXPECT_EQ(options.variant.nominalHertz, 60);
  const std::vector<std::pair<std::string, std::string>> fixed = {{"l", "000"}, {"u", "300"}, {"F", "00.00"}};
  EXPECT_EQ(options.variant.fixedAnswers, fixed);
  EXPECT_TRUE(options.variant.answersOneLate) << "the other options are still read around them";

  UpsSimOptions plain;
  ASSERT_TRUE(ParseUpsSimOptions({}, plain, error));
  EXPECT_EQ(plain.variant.nominalVolts, 230);
  EXPECT_EQ(plain.variant.nominalHertz, 50);
  EXPECT_TRUE(plain.variant.fixedAnswers.empty());

  const std::vector<std::string> bad[] = {
      {"--nominal-voltage", "105"}, {"--nominal-frequency=55"}, {"--nominal-voltage"},
      {"--answer="},  {"--answer", "l=12345678901234567"}, {"--answer"}, {"--answer", "u"}, {"--answer", "=000"},
      {"--answer", "u="}, {"--nominal-voltage=120V"}, {"--nominal-frequency"}};
  for (const std::vector<std::string>& args : bad) {
    UpsSimOptions rejected;
    error.clear();
    EXPECT_FALSE(ParseUpsSimOptions(args, rejected, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

// A line held off the nominal voltage inside the unit's transfer points, and firmware whose L and F
// read the output: on battery they show the inverter, never the line's fault.
TEST(LineWindowUnits, ALineHeldOffNominalAndReadingsOfTheOutput) {
  UpsSimulator held(UpsProtocol::Smart, kSeed, Line(127, 60));
  ASSERT_EQ(Ask(held, "Y"), "SM\r\n");
  EXPECT_FALSE(held.SetLineVoltage(140)) << "at the high transfer point";
  EXPECT_FALSE(held.SetLineVoltage(108)) << "at the low transfer point";
  ASSERT_TRUE(held.SetLineVoltage(134));
  held.Advance(120);
  EXPECT_EQ(Ask(held, "L"), "134.0\r\n");
  EXPECT_EQ(Ask(held, "Q"), "08\r\n") << "the unit stays on the line";

  UpsVariant variant = Line(230, 50);
  variant.lineReadsOutput = true;
  UpsSimulator output(UpsProtocol::Smart, kSeed, variant);
  ASSERT_EQ(Ask(output, "Y"), "SM\r\n");
  output.FailUtility();
  output.Advance(2);
  output.TakeOutput();  // the unasked "!"
  EXPECT_NEAR(Number(Ask(output, "L")), 230, 1.0);
  EXPECT_EQ(Ask(output, "F"), "50.00\r\n");
  output.RestoreUtility();
  output.Advance(20);
  ASSERT_TRUE(output.Readings().utilityPresent);
  output.TakeOutput();  // the unasked "$"
  EXPECT_NEAR(Number(Ask(output, "F")), 50, 0.5);

  UpsSimOptions options;
  std::string error;
  ASSERT_TRUE(ParseUpsSimOptions({"--nominal-voltage=208", "--line-reads-output"}, options, error)) << error;
  EXPECT_EQ(options.variant.nominalVolts, 208);
  EXPECT_TRUE(options.variant.lineReadsOutput);
}

}  // namespace
