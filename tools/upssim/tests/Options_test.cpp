/*
 * Feeds ParseUpsSimOptions argument lists without the program name and checks the UpsSimOptions it
 * fills. It covers the protocol, seed and control path, each variant option, the defaults when
 * nothing is given, and the input it must refuse. A refusal means a false return with a non-empty
 * error. LineSplitter, which main uses to cut standard input into command lines, is checked at the
 * end.
 */
#include "LineSplitter.h"
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UpsSimOptions, ReadsEachOptionInBothForms) {
  struct Case {
    std::vector<std::string> args;
    UpsProtocol protocol;
    std::uint32_t seed;
    std::string control;
  };
  // Each option works as "--name value" and as "--name=value". With no options the protocol is Q1
  // and the seed 1. Only the first "=" splits, so "/run/x=y" stays whole, and the seed takes the
  // full unsigned 32-bit range.
  const Case cases[] = {
      {{}, UpsProtocol::Q1, 1, ""},
      {{"--protocol", "smart"}, UpsProtocol::Smart, 1, ""},
      {{"--protocol=q1", "--seed=4294967295"}, UpsProtocol::Q1, 4294967295u, ""},
      {{"--seed", "0", "--control", "/tmp/a b.sock"}, UpsProtocol::Q1, 0, "/tmp/a b.sock"},
      {{"--control=/run/x=y"}, UpsProtocol::Q1, 1, "/run/x=y"},
  };
  for (const Case& c : cases) {
    UpsSimOptions options;
    std::string error;
    ASSERT_TRUE(ParseUpsSimOptions(c.args, options, error)) << error;
    EXPECT_EQ(options.protocol, c.protocol);
    EXPECT_EQ(options.seed, c.seed);
    EXPECT_EQ(options.controlPath, c.control);
    EXPECT_FALSE(options.help);
  }
  UpsSimOptions options;
  std::string error;
  // --help only sets the flag, and main then prints the usage and returns 0.
  ASSERT_TRUE(ParseUpsSimOptions({"--help"}, options, error));
  EXPECT_TRUE(options.help);
}

TEST(UpsSimOptions, ReadsTheVariantOptions) {
  UpsSimOptions options;
  std::string error;
  // Both option forms are mixed in one list. "--battery cell" stores 0, the on-line unit's
  // per-cell form.
  ASSERT_TRUE(ParseUpsSimOptions({"--three-decimals", "--na", "Cj", "--controls=nak", "--unmeasured",
                                  "--battery", "cell", "--identity-commas", "--late=300", "--pause", "80"},
                                 options, error))
      << error;
  EXPECT_TRUE(options.variant.threeDecimals);
  EXPECT_EQ(options.variant.notAvailable, "Cj");
  EXPECT_EQ(options.variant.controls, ControlAnswer::Nak);
  EXPECT_TRUE(options.variant.unmeasuredFields);
  EXPECT_EQ(options.variant.batteryVolts, 0);
  EXPECT_TRUE(options.variant.identityCommas);
  EXPECT_EQ(options.variant.lateMs, 300);
  EXPECT_EQ(options.variant.pauseMs, 80);
  // An option not given keeps its default.
  EXPECT_FALSE(options.variant.holdShutdown);

  // Control answers are named in lower case only, so "OK" and "echoed" are refused further down.
  const std::pair<std::string, ControlAnswer> answers[] = {
      {"silent", ControlAnswer::Silent}, {"ack", ControlAnswer::Ack}, {"nak", ControlAnswer::Nak},
      {"ok", ControlAnswer::Ok},         {"na", ControlAnswer::Na},   {"echo", ControlAnswer::Echo}};
  for (const auto& [value, answer] : answers) {
    UpsSimOptions controls;
    ASSERT_TRUE(ParseUpsSimOptions({"--controls", value}, controls, error)) << error;
    EXPECT_EQ(controls.variant.controls, answer) << value;
  }
  UpsSimOptions hold;
  ASSERT_TRUE(ParseUpsSimOptions({"--hold-shutdown", "--self-test-transfer", "--test-cause-kept"}, hold, error))
      << error;
  EXPECT_TRUE(hold.variant.holdShutdown);
  EXPECT_TRUE(hold.variant.selfTestTransfer);
  EXPECT_TRUE(hold.variant.testCauseKept);
  UpsSimOptions longer;
  ASSERT_TRUE(ParseUpsSimOptions({"--self-test-seconds", "20", "--silent=GF"}, longer, error)) << error;
  EXPECT_EQ(longer.variant.selfTestSeconds, 20);
  EXPECT_EQ(longer.variant.silentTo, "GF");
  const std::pair<std::string, ShutdownAnswer> shutdownAnswers[] = {{"ok", ShutdownAnswer::Ok},
                                                                    {"star", ShutdownAnswer::Star},
                                                                    {"bare-star", ShutdownAnswer::BareStar},
                                                                    {"unknown", ShutdownAnswer::Unknown}};
  for (const auto& [value, answer] : shutdownAnswers) {
    UpsSimOptions shutdown;
    ASSERT_TRUE(ParseUpsSimOptions({"--shutdown-answer=" + value}, shutdown, error)) << error;
    EXPECT_EQ(shutdown.variant.shutdownAnswer, answer) << value;
  }

  // Only these four battery voltages are accepted; "6" and "cells" are refused.
  const std::pair<std::string, int> batteries[] = {{"12", 12}, {"24", 24}, {"36", 36}, {"48", 48}};
  for (const auto& [value, volts] : batteries) {
    UpsSimOptions battery;
    ASSERT_TRUE(ParseUpsSimOptions({"--battery", value}, battery, error)) << error;
    EXPECT_EQ(battery.variant.batteryVolts, volts);
  }
  // An empty list succeeds and leaves each variant field at its declared default.
  UpsSimOptions plain;
  ASSERT_TRUE(ParseUpsSimOptions({}, plain, error));
  EXPECT_FALSE(plain.variant.threeDecimals);
  EXPECT_EQ(plain.variant.controls, ControlAnswer::Silent);
  EXPECT_EQ(plain.variant.batteryVolts, 24);
  EXPECT_EQ(plain.variant.lateMs, 0);
  EXPECT_EQ(plain.variant.shutdownAnswer, ShutdownAnswer::Ok);
  EXPECT_FALSE(plain.variant.selfTestTransfer);
  EXPECT_FALSE(plain.variant.testCauseKept);
  EXPECT_EQ(plain.variant.selfTestSeconds, 10);
  EXPECT_TRUE(plain.variant.silentTo.empty());
}

// Refused are a missing or empty value, a wrong case, a seed below 0 or past 4294967295, text
// after a number, and unknown or short options and bare words. So are a value given to a flag,
// --late above 10000, and --self-test-seconds of 0 or 601.
TEST(UpsSimOptions, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> cases = {
      {"--protocol"},        {"--protocol", "Q1"}, {"--protocol=serial"}, {"--seed", "-1"},
      {"--seed", "4294967296"}, {"--seed", "12x"},   {"--seed="},           {"--control="},
      {"--control"},         {"--verbose"},        {"q1"},                {"-p", "q1"},
      {"--na="},             {"--controls", "yes"}, {"--battery", "6"},   {"--battery=cells"},
      {"--late", "-1"},      {"--late", "10001"},  {"--pause=1s"},        {"--unmeasured=1"},
      {"--three-decimals=yes"}, {"--hold-shutdown=1"}, {"--controls", "OK"},
      {"--shutdown-answer", "*"}, {"--shutdown-answer"}, {"--self-test-transfer=1"},
      {"--self-test-seconds", "0"}, {"--self-test-seconds=601"}, {"--self-test-seconds", "20s"},
      {"--silent="}, {"--silent"}, {"--controls", "echoed"}, {"--status-commas=1"},
  };
  for (const auto& args : cases) {
    UpsSimOptions options;
    std::string error;
    EXPECT_FALSE(ParseUpsSimOptions(args, options, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(UpsSimOptions, ReadsTheRatingAndFixedAnswers) {
  UpsSimOptions options;
  std::string error;
  // --rating takes voltage/frequency and fills ratedVolts and ratedHertz. Repeated --answer
  // options are kept in the order given.
  ASSERT_TRUE(ParseUpsSimOptions({"--rating", "120/60", "--answer", "u=000", "--answer=F=00.00", "--one-late"}, options,
                                 error))
      << error;
  EXPECT_EQ(options.variant.ratedVolts, 120.0);
  EXPECT_EQ(options.variant.ratedHertz, 60.0);
  const std::vector<std::pair<std::string, std::string>> fixed = {{"u", "000"}, {"F", "00.00"}};
  EXPECT_EQ(options.variant.fixedAnswers, fixed);
  EXPECT_TRUE(options.variant.answersOneLate) << "the other options are still read around them";

  UpsSimOptions plain;
  ASSERT_TRUE(ParseUpsSimOptions({}, plain, error));
  // Without --rating the rated voltage stays 0.
  EXPECT_EQ(plain.variant.ratedVolts, 0.0);
  EXPECT_TRUE(plain.variant.fixedAnswers.empty());

  // Refused are a rating missing either half, 80 as a frequency, 20 as a voltage, and a trailing
  // unit. So is an answer with no "=", an empty request or an empty text.
  const std::vector<std::vector<std::string>> refused = {
      {"--rating"}, {"--rating", "120"}, {"--rating", "120/"}, {"--rating=/60"}, {"--rating", "120/80"},
      {"--rating", "20/50"}, {"--rating", "230/50Hz"}, {"--answer"}, {"--answer", "u"}, {"--answer", "=000"},
      {"--answer", "u="},
  };
  for (const auto& args : refused) {
    UpsSimOptions refusedOptions;
    EXPECT_FALSE(ParseUpsSimOptions(args, refusedOptions, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(error.empty());
  }
}

TEST(UpsSimOptions, ReadsTheLineFormOptions) {
  UpsSimOptions options;
  std::string error;
  // --padded sets paddedStatus, and --ratings takes given, echo or silent.
  ASSERT_TRUE(ParseUpsSimOptions({"--crlf", "--padded", "--ratings", "echo", "--pause-before-end=300",
                                  "--unpadded-numbers", "--status-commas", "--late", "20"},
                                 options, error))
      << error;
  EXPECT_TRUE(options.variant.crlf);
  EXPECT_TRUE(options.variant.paddedStatus);
  EXPECT_TRUE(options.variant.statusCommas);
  EXPECT_EQ(options.variant.ratings, RatingsAnswer::Echo);
  EXPECT_EQ(options.variant.pauseBeforeEndMs, 300);
  EXPECT_TRUE(options.variant.unpaddedNumbers);
  EXPECT_EQ(options.variant.lateMs, 20) << "the other options are still read around them";
  // Parsing again into the same options overwrites ratings each time.
  ASSERT_TRUE(ParseUpsSimOptions({"--ratings=silent"}, options, error)) << error;
  EXPECT_EQ(options.variant.ratings, RatingsAnswer::Silent);
  ASSERT_TRUE(ParseUpsSimOptions({"--ratings", "given"}, options, error)) << error;
  EXPECT_EQ(options.variant.ratings, RatingsAnswer::Given);

  UpsSimOptions plain;
  ASSERT_TRUE(ParseUpsSimOptions({}, plain, error));
  EXPECT_FALSE(plain.variant.crlf);
  EXPECT_FALSE(plain.variant.paddedStatus);
  EXPECT_EQ(plain.variant.ratings, RatingsAnswer::Given);
  EXPECT_EQ(plain.variant.pauseBeforeEndMs, 0);
  EXPECT_FALSE(plain.variant.unpaddedNumbers);

  // Flags refuse any value. --ratings needs one of its three words. --pause-before-end needs a
  // value of at least 0 and at most 10000.
  const std::vector<std::vector<std::string>> refused = {
      {"--crlf=1"},          {"--padded=yes"},          {"--unpadded-numbers=no"}, {"--ratings"},
      {"--ratings", "none"}, {"--pause-before-end"},    {"--pause-before-end=-5"}, {"--pause-before-end", "10001"},
  };
  for (const auto& args : refused) {
    UpsSimOptions options2;
    EXPECT_FALSE(ParseUpsSimOptions(args, options2, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(LineSplitter, CutsLinesAndBoundsTheirLength) {
  LineSplitter splitter;
  // A piece without a line end is kept until a later Feed completes it.
  EXPECT_TRUE(splitter.Feed("utility").empty());
  // CR LF and a bare LF both end a line, the CR is dropped, and an empty line comes out as an
  // empty string.
  EXPECT_EQ(splitter.Feed("-fail\r\nstatus\n\nqu"), (std::vector<std::string>{"utility-fail", "status", ""}));
  EXPECT_EQ(splitter.Feed("it\n"), std::vector<std::string>{"quit"});
  // A line longer than kMaxLine comes out cut to kMaxLine characters. The rest up to its LF is
  // dropped rather than returned as more lines, so exactly two lines result.
  const std::vector<std::string> lines = splitter.Feed(std::string(10000, 'x') + "\nresume\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(LineSplitter::kMaxLine, 'x'));
  EXPECT_EQ(lines[1], "resume");
}

}  // namespace
