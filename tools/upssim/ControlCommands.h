// The operator's commands to the simulated UPS, one per line, as they arrive on standard input
// or the control socket:
//   utility-fail | utility-return | brownout VOLTS | high-line VOLTS | frequency-fault HZ
//   battery-low [on|off] | overload [on|off]
//   drop-answer REQUEST | na-answer REQUEST | late-answer REQUEST | split-answer REQUEST
//   stop-answering | answer-garbage | resume | leave-smart-mode | status | quit
// Every command gets one reply line: "OK", "OK <state>" for status, or "ERROR <why>".
#pragma once

#include "UpsSimulator.h"

#include <string>
#include <string_view>

struct ControlReply {
  std::string text;   // without a line end; "" for an empty line (no reply)
  bool quit = false;  // the program should end
};

ControlReply RunControlCommand(UpsSimulator& simulator, std::string_view line);

// The state as "key=value" pairs separated by blanks, e.g. "utility=1 input=230.0 ...".
std::string FormatSimulatorState(const UpsSimulator& simulator);
