/*
 * Turns one operator line into an action on the UpsSimulator and a one-line reply. Words splits
 * the line and RunControlCommand dispatches on the first word. Commands with a numeric or request
 * argument go to their own helpers, which parse the argument, ask the simulator, and turn a false
 * result into an "ERROR" reply. Every other command is checked for its word count and an optional
 * on/off, then calls the simulator. FormatSimulatorState renders the readings for "status".
 */
#include "ControlCommands.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace {

constexpr const char* kUsage =
    "commands: utility-fail, utility-return, brownout VOLTS, high-line VOLTS, frequency-fault HZ, frequency HZ, "
    "battery-low [on|off], overload [on|off], stop-answering, answer-garbage, resume, leave-smart-mode, "
    "self-test, drop-answer REQUEST, na-answer REQUEST, late-answer REQUEST, split-answer REQUEST, status, quit";

// Splits on blanks, tabs and CRs, so a run of separators or a trailing CR leaves no empty word;
// e.g. " overload  off\r" gives {"overload", "off"}. The views point into `line`, which must
// outlive them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // Skips the empty word that a trailing run of separators would otherwise add.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string Error(std::string_view why) { return "ERROR " + std::string(why); }

// Normal breaks out of the switch, so it and any value outside the listed cases reach the "normal"
// after it.
const char* ModeName(AnswerMode mode) {
  switch (mode) {
    case AnswerMode::Silent: return "silent";
    case AnswerMode::Garbage: return "garbage";
    case AnswerMode::Normal: break;
  }
  return "normal";
}

// "brownout VOLTS": a whole number of volts below the unit's low transfer point.
ControlReply Brownout(UpsSimulator& simulator, const std::vector<std::string_view>& words) {
  if (words.size() != 2) return {Error("brownout takes the line's voltage in volts")};
  int volts = 0;
  const std::string_view text = words[1];
  // from_chars for int takes no leading blank or '+', and the end check refuses trailing text, so
  // "180V" and "+180" are errors; 0 and negatives are refused before the simulator is asked.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), volts);
  if (ec != std::errc() || end != text.data() + text.size() || volts <= 0 || !simulator.Brownout(volts)) {
    return {Error("brownout needs a voltage from 1 to below the low transfer point of " +
                  std::to_string(static_cast<int>(simulator.Model().LowTransferVoltage())) + " V")};
  }
  return {"OK"};
}

// "high-line VOLTS": a whole number of volts above the high transfer point; "frequency-fault HZ":
// a whole number of hertz outside the unit's window.
ControlReply LineFault(UpsSimulator& simulator, const std::vector<std::string_view>& words) {
  // Only "high-line" and "frequency-fault" are routed here, so anything but "high-line" is the
  // frequency fault; `read` stays false on a wrong word count, and each branch then fails with its
  // own message.
  const bool high = words[0] == "high-line";
  int value = 0;
  bool read = words.size() == 2;
  if (read) {
    const std::string_view text = words[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    read = ec == std::errc() && end == text.data() + text.size() && value > 0;
  }
  if (high && (!read || !simulator.HighLine(value))) {
    return {Error("high-line needs a voltage above the high transfer point of " +
                  std::to_string(static_cast<int>(simulator.Model().HighTransferVoltage())) + " V")};
  }
  if (!high && (!read || !simulator.FrequencyFault(value))) {
    return {Error("frequency-fault needs a frequency in hertz outside " +
                  std::to_string(static_cast<int>(simulator.Model().LowestFrequency())) + " to " +
                  std::to_string(static_cast<int>(simulator.Model().HighestFrequency())))};
  }
  return {"OK"};
}

// "frequency HZ": the line's frequency held at HZ (a number above 0, decimals allowed); the unit
// goes to battery when it lies outside its window.
ControlReply LineFrequency(UpsSimulator& simulator, const std::vector<std::string_view>& words) {
  double hertz = 0;
  bool read = words.size() == 2;
  if (read) {
    const std::string_view text = words[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), hertz);
    // from_chars for double also reads "nan" and "inf"; "> 0" is false for NaN and "< 1000" for
    // infinity, so both are refused like 0 or 1000.
    read = ec == std::errc() && end == text.data() + text.size() && hertz > 0 && hertz < 1000;
  }
  if (!read || !simulator.SetLineFrequency(hertz)) return {Error("frequency needs the line's frequency in hertz")};
  return {"OK"};
}

// "drop-answer REQUEST", "na-answer REQUEST", "late-answer REQUEST", "split-answer REQUEST": the
// next answer to the request (as the unit frames it: "G", "Q1") is left out, answered "NA", comes
// late, or comes in two halves with the next answer between.
ControlReply AnswerFaultCommand(UpsSimulator& simulator, const std::vector<std::string_view>& words) {
  if (words.size() != 2) return {Error(std::string(words[0]) + " takes the request it applies to")};
  // Any command other than the three named becomes Late, which holds because RunControlCommand
  // routes only the four answer-fault words here.
  const AnswerFault fault = words[0] == "drop-answer"   ? AnswerFault::Silent
                            : words[0] == "na-answer"   ? AnswerFault::Na
                            : words[0] == "split-answer" ? AnswerFault::Split
                                                        : AnswerFault::Late;
  // The request is a single word, so a request containing a blank cannot be named.
  simulator.FaultNextAnswer(std::string(words[1]), fault);
  return {"OK"};
}

}  // namespace

std::string FormatSimulatorState(const UpsSimulator& simulator) {
  const UpsReadings r = simulator.Readings();
  // snprintf cuts the text to fit the buffer if the readings ever format longer.
  char text[512];
  std::snprintf(text, sizeof text,
                "protocol=%s answering=%s time=%.0f utility=%d output=%d input=%.1f output-voltage=%.1f "
                "frequency=%.2f load=%.1f capacity=%.1f battery-voltage=%.2f temperature=%.1f "
                "runtime=%d battery-low=%d overload=%d test=%d shutdown=%d beeper=%d",
                simulator.Protocol() == UpsProtocol::Smart ? "smart" : "q1", ModeName(simulator.Mode()),
                simulator.Now(), r.utilityPresent, r.outputOn, r.inputVoltage, r.outputVoltage, r.frequency,
                r.loadPercent, r.batteryCapacity, r.batteryVoltage, r.temperature, r.runtimeMinutes,
                r.batteryLow, r.overload, r.testRunning, r.shutdownActive, r.beeperOn);
  return text;
}

ControlReply RunControlCommand(UpsSimulator& simulator, std::string_view line) {
  const std::vector<std::string_view> words = Words(line);
  // A blank or empty line yields a default reply with empty text, which means no reply line.
  if (words.empty()) return {};
  const std::string_view command = words[0];

  // battery-low and overload accept one optional on/off word; every other command handled below
  // must stand alone.
  const bool switchable = command == "battery-low" || command == "overload";
  // The argument-taking commands return before the word-count check, which would otherwise refuse
  // their second word.
  if (command == "brownout") return Brownout(simulator, words);
  if (command == "high-line" || command == "frequency-fault") return LineFault(simulator, words);
  if (command == "frequency") return LineFrequency(simulator, words);
  if (command == "drop-answer" || command == "na-answer" || command == "late-answer" || command == "split-answer") {
    return AnswerFaultCommand(simulator, words);
  }
  // Runs before the command is known, so "foo bar" is answered "too many words for foo" rather
  // than as an unknown command.
  if (words.size() > (switchable ? 2u : 1u)) return {Error("too many words for " + std::string(command))};
  // A bare "battery-low" or "overload" means on.
  bool on = true;
  if (switchable && words.size() == 2) {
    if (words[1] != "on" && words[1] != "off") return {Error("expected on or off after " + std::string(command))};
    on = words[1] == "on";
  }

  if (command == "utility-fail") {
    simulator.FailUtility();
  } else if (command == "utility-return") {
    simulator.RestoreUtility();
  } else if (command == "battery-low") {
    simulator.ForceBatteryLow(on);
  } else if (command == "overload") {
    simulator.ForceOverload(on);
  } else if (command == "stop-answering") {
    simulator.SetAnswerMode(AnswerMode::Silent);
  } else if (command == "answer-garbage") {
    simulator.SetAnswerMode(AnswerMode::Garbage);
  } else if (command == "resume") {
    simulator.SetAnswerMode(AnswerMode::Normal);
  } else if (command == "leave-smart-mode") {
    if (!simulator.LeaveProtocolMode()) return {Error("a Q1 unit has no smart mode to leave")};
  } else if (command == "self-test") {
    if (!simulator.StartOwnSelfTest()) return {Error("no self-test on battery or with the output off")};
  } else if (command == "status") {
    return {"OK " + FormatSimulatorState(simulator)};
  } else if (command == "quit") {
    // The only reply that sets quit.
    return {"OK", true};
  } else {
    // No branch matched; the reply quotes the command and the whole usage list.
    return {Error("unknown command '" + std::string(command) + "' (" + kUsage + ")")};
  }
  return {"OK"};
}
