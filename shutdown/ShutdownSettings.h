// Where the shutdown program's settings come from.
//
// The operating-system shutdown command is the profile entry "ShutdownCommand" of the
// application "Gridwarden": a program and its arguments separated by blanks, run without a
// shell. Without the entry (or with a blank one) it is "systemctl poweroff".
//
// Two environment variables exist for tests only; neither is set in normal use:
//   GWSD_TEST_SIGNAL_LOG  a file: signals are appended to it ("<pid> <signal>") and never sent.
//   GWSD_TEST_WAIT_MS     the wait before the shutdown in milliseconds, in place of 10 seconds.
//   GWSD_TEST_ANSWER_WAIT_MS  the wait for the shutdown command's answer in milliseconds, in
//                         place of gw::kShutdownAnswerWait.
// (The process table the library reads is chosen by GRIDWARDEN_PROC_ROOT, see procinfo/.)
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace gw {

std::vector<std::string> ShutdownCommandFromProfile();

// GWSD_TEST_WAIT_MS when it is a plain decimal number of at most a day, else `standard`.
std::chrono::milliseconds ShutdownWaitFromEnvironment(std::chrono::milliseconds standard);
// GWSD_TEST_ANSWER_WAIT_MS, read the same way.
std::chrono::milliseconds AnswerWaitFromEnvironment(std::chrono::milliseconds standard);

// GWSD_TEST_SIGNAL_LOG, or "" when unset.
std::string SignalLogFromEnvironment();

}  // namespace gw
