/*
 * Tests the shutdown program's argument check and the order of its steps. HasShutdownArgument is
 * run against a table of argument lists, including the program name, other letter cases, padded or
 * prefixed words, a null entry and an empty list. RunShutdown gets fake steps from Recorder that
 * append to one shared event list, so the order of the calls and the wait passed in can be read
 * back. Recorder's fields set what each step returns.
 */
#include "shutdown/ShutdownProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(HasShutdownArgument, OnlyTheExactWordCounts) {
  struct Case {
    std::vector<const char*> argv;
    bool acts;
  };
  // Only an exact, case-sensitive "SHUTDOWN" counts, at any position including the program name; a
  // path that ends in that word does not.
  const Case cases[] = {
      {{"/opt/gw/SERVER/gwsd"}, false},
      {{"/opt/gw/SERVER/gwsd", "SHUTDOWN"}, true},
      {{"/opt/gw/SERVER/gwsd", "x", "y", "SHUTDOWN"}, true},
      {{"SHUTDOWN"}, true},  // the program name counts too
      {{"/opt/gw/SERVER/gwsd", "shutdown"}, false},
      {{"/opt/gw/SERVER/gwsd", "Shutdown"}, false},
      {{"/opt/gw/SERVER/gwsd", "SHUTDOWN "}, false},
      {{"/opt/gw/SERVER/gwsd", "-SHUTDOWN"}, false},
      {{"/opt/gw/SERVER/gwsd", "SHUTDOWNX"}, false},
      {{"/opt/gw/SERVER/SHUTDOWN"}, false},
      {{"/opt/gw/SERVER/gwsd", nullptr}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string trace;
    // Null entries print as "(null)", since building a std::string from a null pointer is
    // undefined.
    for (const char* a : c.argv) trace += std::string(a ? a : "(null)") + " ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(gw::HasShutdownArgument(static_cast<int>(c.argv.size()), c.argv.data()), c.acts);
  }
}

// Every lambda captures this, so the Recorder must outlive the steps it hands out; results are
// read at call time, so they can be set after Steps().
struct Recorder {
  std::vector<std::string> events;
  unsigned long logResult = 0;
  unsigned long endResult = 0;
  int shutdownResult = 0;

  gw::ShutdownSteps Steps() {
    gw::ShutdownSteps steps;
    steps.logProcesses = [this](const char* file) {
      events.push_back(std::string("log ") + file);
      return logResult;
    };
    steps.endTextModePrograms = [this] {
      events.push_back("end text-mode programs");
      return endResult;
    };
    // The wait is recorded in milliseconds, so kShutdownWait shows as "wait 10000".
    steps.sleep = [this](std::chrono::milliseconds wait) { events.push_back("wait " + std::to_string(wait.count())); };
    steps.shutdownSystem = [this] {
      events.push_back("shut down");
      return shutdownResult;
    };
    return steps;
  }
};

TEST(RunShutdown, LogsEndsWaitsTenSecondsAndShutsDown) {
  Recorder recorder;
  EXPECT_EQ(gw::RunShutdown(recorder.Steps(), gw::kShutdownWait), 0);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"log APPLOG.TXT", "end text-mode programs", "wait 10000", "shut down"}));
}

// Every step returns an error, yet all four still run in order.
TEST(RunShutdown, NoFailureStopsTheShutdown) {
  Recorder recorder;
  recorder.logResult = ENOENT;  // no NETCHIME folder
  recorder.endResult = EACCES;  // process table unreadable
  recorder.shutdownResult = ECHILD;
  // Every step ran; the exit code tells the server that the machine stays up.
  EXPECT_EQ(gw::RunShutdown(recorder.Steps(), std::chrono::milliseconds(5)), gw::kShutdownFailedExit);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"log APPLOG.TXT", "end text-mode programs", "wait 5", "shut down"}));
}

}  // namespace
