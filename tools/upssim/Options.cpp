/*
 * Parses upssim's command line into UpsSimOptions. An argument of the form "--name=value" is split
 * first. The name then goes, in order, to --help, the line-form options, the line-window options,
 * the flags and the valued options, and the first that owns it consumes it. Valued options take
 * their value inline or from the next argument, advancing the index, and each value is range- or
 * choice-checked. The first bad option stops parsing with a message in `error`. Repeating an
 * option overwrites the earlier setting, except for --answer, which accumulates.
 */
#include "Options.h"

#include "LineWindowOptions.h"

#include <charconv>
#include <initializer_list>
#include <utility>

namespace {

// The shared upper bound for --late, --pause and --pause-before-end.
constexpr int kMaxDelayMs = 10000;

bool ReadWhole(const std::string& value, long long low, long long high, long long& number) {
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The empty check rejects "", and the end comparison rejects trailing text such as "12ms";
  // from_chars reports an out-of-range number as an error rather than wrapping it.
  return !value.empty() && ec == std::errc() && end == value.data() + value.size() && number >= low && number <= high;
}

// Sets `chosen` to the choice `value` names; false when it names none of them.
template <typename Choice>
bool ReadChoice(const std::string& value, std::initializer_list<std::pair<const char*, Choice>> choices,
                Choice& chosen) {
  // The first pair whose name equals `value` wins; `chosen` is left untouched on failure.
  for (const auto& [name, choice] : choices) {
    if (value == name) {
      chosen = choice;
      return true;
    }
  }
  return false;
}

// These flags are set in ParseUpsSimOptions; the line-form flags are set in ParseLineFormOption
// instead.
bool IsFlag(const std::string& name) {
  return name == "--three-decimals" || name == "--unmeasured" || name == "--identity-commas" ||
         name == "--hold-shutdown" || name == "--self-test-transfer" ||
         name == "--test-cause-kept" || name == "--stuck-cause" || name == "--one-late" ||
         name == "--test-outlasts-faults" || name == "--line-reads-output";
}

// These valued options are read in ParseUpsSimOptions; a name that is in none of the lists is
// unknown.
bool TakesValue(const std::string& name) {
  return name == "--protocol" || name == "--seed" || name == "--control" || name == "--na" ||
         name == "--controls" || name == "--battery" || name == "--shutdown-answer" || name == "--late" ||
         name == "--pause" || name == "--silent" || name == "--self-test-seconds";
}

// The options of the answers' line forms. Returns 1 when `name` is one of them and was read, 0
// when it is not one of them, -1 (with `error`) when its value is missing or bad.
int ParseLineFormOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                        const std::string& inlineValue, bool hasValue, UpsVariant& variant, std::string& error) {
  const bool flag =
      name == "--crlf" || name == "--padded" || name == "--status-commas" || name == "--unpadded-numbers";
  if (flag) {
    // An inline value on a flag, e.g. "--crlf=1", is an error.
    if (hasValue) {
      error = name + " takes no value";
      return -1;
    }
    if (name == "--crlf") variant.crlf = true;
    if (name == "--padded") variant.paddedStatus = true;
    if (name == "--status-commas") variant.statusCommas = true;
    if (name == "--unpadded-numbers") variant.unpaddedNumbers = true;
    return 1;
  }
  // Any other name returns 0 before a value is taken, so `i` stays put.
  if (name != "--ratings" && name != "--pause-before-end") return 0;
  std::string value;
  // Takes the inline value, or else the next argument.
  if (!TakeOptionValue(args, i, name, inlineValue, hasValue, value, error)) return -1;
  if (name == "--ratings") {
    if (!ReadChoice(value,
                    {{"given", RatingsAnswer::Given}, {"echo", RatingsAnswer::Echo}, {"silent", RatingsAnswer::Silent}},
                    variant.ratings)) {
      error = "--ratings must be given, echo or silent, not '" + value + "'";
      return -1;
    }
    return 1;
  }
  // Only --pause-before-end reaches here.
  long long number = 0;
  // The range is inclusive: "0" and "10000" pass, while "10001" and "-5" fail.
  if (!ReadWhole(value, 0, kMaxDelayMs, number)) {
    error = name + " must be a number of milliseconds from 0 to 10000, not '" + value + "'";
    return -1;
  }
  // The range check keeps the value within int, so the cast is exact.
  variant.pauseBeforeEndMs = static_cast<int>(number);
  return 1;
}

}  // namespace

const char* const kUpsSimUsage =
    "usage: upssim [--protocol q1|smart] [--seed N] [--control SOCKET-PATH] [variant options]\n"
    "Opens a pseudo-terminal that answers like a UPS on a serial line and prints its path on the\n"
    "first line of standard output. Commands, one per line, on standard input or the socket:\n"
    "  utility-fail, utility-return, brownout VOLTS, high-line VOLTS, frequency-fault HZ, frequency HZ,\n"
    "  battery-low [on|off], overload [on|off], stop-answering, answer-garbage, resume,\n"
    "  leave-smart-mode, self-test, drop-answer REQUEST, na-answer REQUEST, late-answer REQUEST,\n"
    "  split-answer REQUEST, status, quit\n"
    "Variant options, answering as some real units do:\n"
    "  --three-decimals        smart: numbers as \"120.000\"\n"
    "  --na CHARACTERS         smart: these requests answer \"NA\" (e.g. Cj: temperature, runtime;\n"
    "                          @: \"@\" and each digit after it)\n"
    "  --controls silent|ack|nak|ok|na|echo  q1: controls answer nothing, \"(ACK\" or \"OK\", are\n"
    "                          refused \"(NAK\" or \"NA\", or are unknown and echoed back\n"
    "  --unmeasured            q1: temperature, fault voltage and rated current filled with \"@\"\n"
    "  --battery 12|24|36|48|cell  q1: the battery's nominal voltage, or per-cell voltages\n"
    "  --identity-commas       q1: company and model texts with commas\n"
    "  --late MS               every answer starts MS milliseconds late (0 to 10000)\n"
    "  --pause MS              a pause of MS milliseconds in the middle of every answer\n"
    "  --hold-shutdown         an accepted shutdown stays set until it is cancelled\n"
    "  --crlf                  q1: answers end in CR LF, sent in one write\n"
    "  --padded                q1: a blank before the CR of the status answer\n"
    "  --status-commas         q1: commas where the status answer's blanks belong\n"
    "  --ratings given|echo|silent  q1: F is answered, echoed, or not answered at all\n"
    "  --pause-before-end MS   a pause of MS milliseconds before the last character of every answer\n"
    "  --unpadded-numbers      smart: numbers without leading zeros (\"30.000\" with --three-decimals)\n"
    "  --shutdown-answer ok|star|bare-star|unknown  smart: a shutdown carried out answers \"OK\",\n"
    "                          \"*\" with or without a line end, or \"ERR\"\n"
    "  --self-test-transfer    smart: the self-test moves the unit to battery (G answers S)\n"
    "  --test-cause-kept       smart: G keeps answering S when the utility fails during that test\n"
    "  --self-test-seconds N   smart: a self-test lasts N seconds (1 to 600; 10 unless given)\n"
    "  --silent CHARACTERS     smart: these requests get no answer at all (e.g. G)\n"
    "  --stuck-cause           smart: once a self-test named it, G answers S for every transfer\n"
    "  --test-outlasts-faults  smart: that test goes on through a line fault, on battery\n"
    "  --line-reads-output     smart: L and F read the output while the unit is on battery\n"
    "  --one-late              every answer comes one request late (with the next request)\n";

bool ParseUpsSimOptions(const std::vector<std::string>& args, UpsSimOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A copy, because an inline value is cut off it below.
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    // Only arguments that start with "--" are split, at the first '='; "--seed=7" becomes name
    // "--seed" and value "7", while "-h=x" stays whole.
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    if (name == "--help" || name == "-h") {
      // Only sets the flag; parsing goes on, so a later bad option still fails.
      options.help = true;
      continue;
    }
    // Tried before the flags and valued options; a nonzero result means the name belonged to it.
    if (const int lineForm = ParseLineFormOption(args, i, name, value, hasValue, options.variant, error); lineForm != 0) {
      if (lineForm < 0) return false;
      continue;
    }
    // Reached only when the line-form parser returned 0, so `i` has not moved.
    if (const int window = ParseLineWindowOption(args, i, name, value, hasValue, options.variant, error); window != 0) {
      if (window < 0) return false;
      continue;
    }
    if (IsFlag(name)) {
      if (hasValue) {
        error = name + " takes no value";
        return false;
      }
      if (name == "--three-decimals") options.variant.threeDecimals = true;
      if (name == "--unmeasured") options.variant.unmeasuredFields = true;
      if (name == "--identity-commas") options.variant.identityCommas = true;
      if (name == "--hold-shutdown") options.variant.holdShutdown = true;
      if (name == "--self-test-transfer") options.variant.selfTestTransfer = true;
      if (name == "--test-cause-kept") options.variant.testCauseKept = true;
      if (name == "--stuck-cause") options.variant.causeStuck = true;
      if (name == "--one-late") options.variant.answersOneLate = true;
      if (name == "--test-outlasts-faults") options.variant.testOutlastsLineFaults = true;
      if (name == "--line-reads-output") options.variant.lineReadsOutput = true;
      continue;
    }
    // Anything that reaches here and is not a valued option, a bare word included, is unknown.
    if (!TakesValue(name)) {
      error = "unknown option '" + name + "'";
      return false;
    }
    // The next argument is taken even if it begins with "--", so "--control --seed" uses "--seed"
    // as the socket path.
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    long long number = 0;
    if (name == "--protocol") {
      if (value == "q1") {
        options.protocol = UpsProtocol::Q1;
      } else if (value == "smart") {
        options.protocol = UpsProtocol::Smart;
      } else {
        error = "--protocol must be q1 or smart, not '" + value + "'";
        return false;
      }
    } else if (name == "--seed") {
      // The bounds are those of a 32-bit unsigned value, so the cast below loses no bits.
      if (!ReadWhole(value, 0, 4294967295LL, number)) {
        error = "--seed must be a whole number from 0 to 4294967295, not '" + value + "'";
        return false;
      }
      options.seed = static_cast<std::uint32_t>(number);
    } else if (name == "--control") {
      // Catches both "--control=" and an empty next argument.
      if (value.empty()) {
        error = "--control needs a socket path";
        return false;
      }
      options.controlPath = value;
    } else if (name == "--na") {
      if (value.empty()) {
        error = "--na needs the request characters to refuse";
        return false;
      }
      // The characters are stored as one string and are checked only for being non-empty.
      options.variant.notAvailable = value;
    } else if (name == "--silent") {
      if (value.empty()) {
        error = "--silent needs the request characters to leave unanswered";
        return false;
      }
      options.variant.silentTo = value;
    } else if (name == "--self-test-seconds") {
      // Inclusive from 1 to 600; "0" fails, so a given length is at least one second.
      if (!ReadWhole(value, 1, 600, number)) {
        error = "--self-test-seconds must be a whole number from 1 to 600, not '" + value + "'";
        return false;
      }
      options.variant.selfTestSeconds = static_cast<int>(number);
    } else if (name == "--controls") {
      // The whole value must equal a listed name, and case matters, so "ACK" fails.
      if (!ReadChoice(value,
                      {{"silent", ControlAnswer::Silent},
                       {"ack", ControlAnswer::Ack},
                       {"nak", ControlAnswer::Nak},
                       {"ok", ControlAnswer::Ok},
                       {"na", ControlAnswer::Na},
                       {"echo", ControlAnswer::Echo}},
                      options.variant.controls)) {
        error = "--controls must be silent, ack, nak, ok, na or echo, not '" + value + "'";
        return false;
      }
    } else if (name == "--shutdown-answer") {
      if (!ReadChoice(value,
                      {{"ok", ShutdownAnswer::Ok},
                       {"star", ShutdownAnswer::Star},
                       {"bare-star", ShutdownAnswer::BareStar},
                       {"unknown", ShutdownAnswer::Unknown}},
                      options.variant.shutdownAnswer)) {
        error = "--shutdown-answer must be ok, star, bare-star or unknown, not '" + value + "'";
        return false;
      }
    } else if (name == "--battery") {
      if (value == "cell") {
        // "cell" is stored as 0, which differs from every listed nominal voltage.
        options.variant.batteryVolts = 0;
      } else if (value == "12" || value == "24" || value == "36" || value == "48") {
        // stoi sees only one of the four checked strings.
        options.variant.batteryVolts = std::stoi(value);
      } else {
        error = "--battery must be 12, 24, 36, 48 or cell, not '" + value + "'";
        return false;
      }
    } else {
      // The only valued names left are --late and --pause, and both use the millisecond range.
      if (!ReadWhole(value, 0, kMaxDelayMs, number)) {
        error = name + " must be a number of milliseconds from 0 to 10000, not '" + value + "'";
        return false;
      }
      (name == "--late" ? options.variant.lateMs : options.variant.pauseMs) = static_cast<int>(number);
    }
  }
  // Options that were not given keep whatever values `options` held before the call.
  return true;
}
