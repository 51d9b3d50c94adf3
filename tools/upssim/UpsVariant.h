// How a simulated UPS answers beside the plain protocol: the ways real units differ from the
// description of their protocol, each chosen by an option of the program, so that a host can be
// tried against every one of them. The default answers exactly as the protocol describes.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class ControlAnswer {
  Silent,  // Q1 controls answer nothing (the plain protocol)
  Ack,     // Q1 controls are carried out and answered "(ACK"
  Nak,     // Q1 controls are refused: "(NAK", nothing is done
  Ok,      // Q1 controls are carried out and answered "OK" (one family's firmware)
  Na,      // Q1 controls are refused with "NA" (the same family), nothing is done
  Echo,    // Q1 controls are not known: each is echoed back as an unknown request, nothing is done
};

// How a smart unit answers a shutdown request it carries out ("S", the second "K", "@nnn").
enum class ShutdownAnswer {
  Ok,        // "OK" (the plain protocol)
  Star,      // "*" CR LF, as older units
  BareStar,  // "*" without a line end
  Unknown,   // an answer that is neither an acceptance nor a refusal ("ERR")
};

// How a Q1 unit answers the ratings request F.
enum class RatingsAnswer {
  Given,   // "#MMM.M QQQ SS.SS RR.R" (the plain protocol)
  Echo,    // echoed "F", as a unit that does not know the request
  Silent,  // nothing at all
};

struct UpsVariant {
  // Smart protocol: numbers with three decimals ("120.000", "27.870") instead of the usual
  // widths.
  bool threeDecimals = false;
  // Smart protocol: the request characters answered "NA", as by a model that lacks them
  // ("C" temperature, "j" runtime, "V" firmware; a control such as "W" is then refused). With
  // "@" the unit lacks the shutdown and return: "@" and each digit after it answer "NA".
  std::string notAvailable;
  ControlAnswer controls = ControlAnswer::Silent;
  // Q1 protocol: the fields the unit cannot measure are filled with "@": the temperature and
  // the input fault voltage of the status line, the rated current of the F answer.
  bool unmeasuredFields = false;
  // Q1 protocol: the battery's nominal voltage (12, 24, 36 or 48; the status line gives the
  // whole battery's voltage, SS.S), or 0 for an on-line unit that gives the voltage per cell
  // (S.SS).
  int batteryVolts = 24;
  // Q1 identity: company and model texts with commas in them.
  bool identityCommas = false;
  // Milliseconds before an answer starts, and of a pause in its middle.
  int lateMs = 0;
  int pauseMs = 0;
  // A shutdown the UPS accepted stays set until it is cancelled: its delay never runs out, so a
  // host's cancel (or the lack of one) can be seen however long a test takes.
  bool holdShutdown = false;

  // Line forms of real units' answers.
  // Q1: every answer ends in CR LF, the two sent in one write.
  bool crlf = false;
  // Q1: one blank between the status answer's last field and its CR.
  bool paddedStatus = false;
  // Q1: commas where the status answer's blanks belong ("(230.4,229.8,...").
  bool statusCommas = false;
  // Q1: the answer to F.
  RatingsAnswer ratings = RatingsAnswer::Given;
  // Milliseconds of a pause right before the last character of every answer.
  int pauseBeforeEndMs = 0;
  // Smart protocol: numbers without leading zeros ("30.0"; with threeDecimals "30.000").
  bool unpaddedNumbers = false;

  // Smart protocol: the answer to a shutdown request the unit carries out.
  ShutdownAnswer shutdownAnswer = ShutdownAnswer::Ok;
  // Smart protocol: the unit's self-test moves it to battery for the test's length (the status
  // shows it on battery, "G" answers "S").
  bool selfTestTransfer = false;
  // Smart protocol, with selfTestTransfer: "G" keeps answering "S" when the utility fails during
  // the test (some firmware names only the first cause of a stay on battery).
  bool testCauseKept = false;
  // Smart protocol: once a self-test named it, "G" answers "S" for every later transfer too
  // (firmware whose cause is stuck).
  bool causeStuck = false;
  // Smart protocol, with selfTestTransfer: the test goes on through a line failure, brownout, high
  // line or frequency fault, and the unit stays on battery for the rest of it (no new transfer:
  // "G" still answers "S").
  bool testOutlastsLineFaults = false;
  // Every answer comes one request late: it is sent only when the next request arrives.
  bool answersOneLate = false;
  // Smart protocol: seconds a self-test lasts (some models test for 20 s or more).
  int selfTestSeconds = 10;
  // Smart protocol: the request characters the unit leaves without any answer, as older units do
  // with a request they do not know ("G", "F").
  std::string silentTo;

  // The unit's line (LineWindowOptions.h). Its nominal voltage (100, 110, 115, 120, 127, 200, 208,
  // 220, 230 or 240) and frequency (50 or 60): the line wanders around them, the transfer points lie 15 % below and 10 % above the
  // nominal voltage, the frequency window 3 Hz either side of the nominal frequency.
  int nominalVolts = 230;
  int nominalHertz = 50;
  // Answers the unit always gives to a request, whatever its state (firmware that answers a
  // transfer point "000" or a frequency "00.00"): the request as framed ("u", "F") and the text
  // without its terminator.
  std::vector<std::pair<std::string, std::string>> fixedAnswers;
  // Smart protocol: L and F read the unit's output, not its input (firmware that measures after its
  // transfer switch): on battery they show the inverter's voltage and frequency, the line's fault
  // never.
  bool lineReadsOutput = false;
};
