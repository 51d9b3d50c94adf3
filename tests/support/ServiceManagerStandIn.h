// A stand-in for the service manager that keeps a unit's server running by the unit's own rules,
// as systemd reads them: the [Service] keys Restart=, RestartSec=, RestartPreventExitStatus=,
// RestartForceExitStatus= and SuccessExitStatus=, and the [Unit] keys StartLimitIntervalSec= and
// StartLimitBurst= (systemd's defaults where a key is missing), KillMode= (how a stop reaches the
// unit's processes: they run in a process group of the stand-in's own, its stand-in for the
// unit's control group); and, given a run folder, the
// runtime folder of RuntimeDirectory= (its first name) in it: made before each run's start,
// removed after the last run's end (the manager's stop, or no restart), and after every end that
// is followed by a restart unless RuntimeDirectoryPreserve= is "restart" or "yes" (which keeps it
// also after the stop). An end is clean when the program
// exits with 0 or a status SuccessExitStatus= lists, or dies of SIGHUP, SIGINT, SIGTERM or
// SIGPIPE (or of a signal SuccessExitStatus= lists); whether it is started again then follows
// systemd's order: a stop the manager asked for never, RestartPreventExitStatus= never,
// RestartForceExitStatus= always, else Restart=. The wait of RestartSec= is not slept through
// (the test is about the decision and the new start, not about this machine's clock): the
// stand-in records it and starts the next run at once.
//
// The server runs as the unit's ExecStart= would start it in the test's installation: the
// program with "--headless" in the given working folder, with the given environment. Test thread
// only.
#pragma once

#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gw::test {

// How a run of the unit's program ended: its exit status, or the signal that ended it.
struct ServiceEnd {
  bool signalled = false;
  int value = 0;  // exit status, or signal number
  bool askedByManager = false;

  // From ServerProcess::WaitForExit's code (128 + signal for a signal; a program of ours never
  // exits with a status above 128 on its own).
  static ServiceEnd FromExitCode(int code) {
    ServiceEnd end;
    end.signalled = code > 128;
    end.value = code > 128 ? code - 128 : code;
    return end;
  }
};

class UnitRules {
 public:
  explicit UnitRules(const std::string& unitText) {
    std::istringstream lines(unitText);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      if (line[0] == '[') {
        section = line;
        continue;
      }
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      if (section == "[Service]") {
        if (key == "Restart") restart = value;
        if (key == "RestartSec") restartSeconds = std::atof(value.c_str());
        if (key == "RestartPreventExitStatus") AddStatuses(preventStatuses, value);
        if (key == "RestartForceExitStatus") AddStatuses(forceStatuses, value);
        if (key == "SuccessExitStatus") AddStatuses(successStatuses, value);
        if (key == "RuntimeDirectory") runtimeDirectory = value.substr(0, value.find(' '));
        if (key == "RuntimeDirectoryPreserve") runtimePreserve = value;
        if (key == "KillMode") killMode = value;
      } else if (section == "[Unit]") {
        if (key == "StartLimitIntervalSec") startLimitIntervalSeconds = std::atof(value.c_str());
        if (key == "StartLimitBurst") startLimitBurst = std::atoi(value.c_str());
      }
    }
  }

  bool Clean(const ServiceEnd& end) const {
    if (Listed(successStatuses, end)) return true;
    if (!end.signalled) return end.value == 0;
    return end.value == SIGHUP || end.value == SIGINT || end.value == SIGTERM || end.value == SIGPIPE;
  }

  bool ShallRestart(const ServiceEnd& end) const {
    if (end.askedByManager) return false;
    if (Listed(preventStatuses, end)) return false;
    if (Listed(forceStatuses, end)) return true;
    const bool clean = Clean(end);
    if (restart == "always") return true;
    if (restart == "on-success") return clean;
    if (restart == "on-failure") return !clean;
    if (restart == "on-abnormal") return !clean && end.signalled;
    if (restart == "on-abort") return !clean && end.signalled;
    return false;  // "no", and on-watchdog (no watchdog here)
  }

  std::string restart = "no";
  std::string runtimeDirectory;
  std::string runtimePreserve = "no";
  std::string killMode = "control-group";
  double restartSeconds = 0.1;  // systemd's default RestartSec
  double startLimitIntervalSeconds = 10;
  int startLimitBurst = 5;

 private:
  struct Status {
    bool signal;
    int value;
  };
  static void AddStatuses(std::vector<Status>& into, const std::string& value) {
    if (value.empty()) {
      into.clear();  // an empty assignment resets the list
      return;
    }
    std::istringstream words(value);
    for (std::string word; words >> word;) {
      static const struct {
        const char* name;
        int number;
      } kSignals[] = {{"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},   {"SIGTERM", SIGTERM}, {"SIGPIPE", SIGPIPE},
                      {"SIGKILL", SIGKILL}, {"SIGABRT", SIGABRT}, {"SIGSEGV", SIGSEGV}, {"SIGUSR1", SIGUSR1},
                      {"SIGUSR2", SIGUSR2}, {"SIGQUIT", SIGQUIT}};
      bool named = false;
      for (const auto& s : kSignals) {
        if (word == s.name || "SIG" + word == s.name) {
          into.push_back({true, s.number});
          named = true;
        }
      }
      if (!named) into.push_back({false, std::atoi(word.c_str())});
    }
  }
  static bool Listed(const std::vector<Status>& list, const ServiceEnd& end) {
    for (const Status& s : list) {
      if (s.signal == end.signalled && s.value == end.value) return true;
    }
    return false;
  }

  std::vector<Status> preventStatuses;
  std::vector<Status> forceStatuses;
  std::vector<Status> successStatuses;
};

class ServiceManagerStandIn {
 public:
  // `runFolder`: where the unit's runtime folder is made ("": none is).
  ServiceManagerStandIn(UnitRules rules, std::string workingDirectory, std::string program,
                        std::vector<std::string> environment, std::string runFolder = {})
      : m_rules(std::move(rules)),
        m_workingDirectory(std::move(workingDirectory)),
        m_program(std::move(program)),
        m_environment(std::move(environment)),
        m_runtimeFolder(runFolder.empty() || m_rules.runtimeDirectory.empty()
                            ? std::string()
                            : runFolder + "/" + m_rules.runtimeDirectory) {}

  // `systemctl start`: the first run.
  void Start() {
    m_failed = false;
    m_starts.clear();
    Run();
  }

  // The run going on now; null once the unit has stopped for good.
  ServerProcess* Current() { return m_current.get(); }
  // The unit gave up (no restart, or the start limit was hit): what `systemctl status` calls
  // failed or inactive.
  bool Stopped() const { return !m_current; }
  // How many times the program was started since Start().
  int Starts() const { return m_runs; }
  // The waits the stand-in would have kept before each restart, in seconds.
  const std::vector<double>& RestartWaits() const { return m_restartWaits; }
  // The output of every run so far, the current one's included.
  std::string Output() const { return m_outputs + (m_current ? m_current->Output() : std::string()); }

  // Collects the end of the current run (it must be ending: a signal was sent, or it exits by
  // itself) and acts on it by the unit's rules: true when a new run was started.
  bool CollectEnd(std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!m_current) return false;
    const int code = m_current->WaitForExit(limit);
    m_outputs += m_current->Output();
    m_current.reset();
    m_lastEnd = ServiceEnd::FromExitCode(code);
    if (code < 0 || !m_rules.ShallRestart(m_lastEnd)) {
      RemoveRuntimeFolder(false);
      return false;
    }
    RemoveRuntimeFolder(true);
    m_restartWaits.push_back(m_rules.restartSeconds);
    return Run();
  }
  const ServiceEnd& LastEnd() const { return m_lastEnd; }

  // `systemctl stop`: SIGTERM (the unit's KillSignal=), and no restart after it. The exit code.
  int Stop() {
    BeginStop();
    return FinishStop();
  }
  // The stop's SIGTERM as KillMode= sends it: to every process of the unit (control-group, the
  // default), or to the server alone (mixed, process).
  void BeginStop() {
    if (!m_current) return;
    // The group is the stand-in's own, made for this run (its number is the server's).
    const pid_t target = m_rules.killMode == "control-group" ? -m_current->Pid() : m_current->Pid();
    EXPECT_EQ(::kill(target, SIGTERM), 0);
  }
  // Collects the stopped server's end; what is left of the unit then gets SIGKILL (control-group
  // and mixed; the manager's wait of TimeoutStopSec= for them is not slept through). The exit code.
  int FinishStop() {
    if (!m_current) return -1;
    const pid_t group = m_current->Pid();
    const int code = m_current->WaitForExit();
    if (m_rules.killMode == "control-group" || m_rules.killMode == "mixed") static_cast<void>(::kill(-group, SIGKILL));
    m_outputs += m_current->Output();
    m_current.reset();
    m_lastEnd = ServiceEnd::FromExitCode(code);
    m_lastEnd.askedByManager = true;
    RemoveRuntimeFolder(false);
    return code;
  }

  // The unit's runtime folder ("" when the stand-in makes none).
  const std::string& RuntimeFolder() const { return m_runtimeFolder; }

 private:
  // One start, unless the start limit forbids it (the starts are counted on the stand-in's own
  // clock, which moves by RestartSec= at each restart).
  bool Run() {
    const double now = m_clock;
    while (!m_starts.empty() && m_rules.startLimitIntervalSeconds > 0 &&
           now - m_starts.front() >= m_rules.startLimitIntervalSeconds) {
      m_starts.pop_front();
    }
    if (m_rules.startLimitIntervalSeconds > 0 && static_cast<int>(m_starts.size()) >= m_rules.startLimitBurst) {
      m_failed = true;
      RemoveRuntimeFolder(false);
      return false;
    }
    if (!m_runtimeFolder.empty()) {
      std::error_code error;
      std::filesystem::create_directories(m_runtimeFolder, error);
      EXPECT_FALSE(error) << m_runtimeFolder << ": " << error.message();
    }
    m_starts.push_back(now);
    m_clock += m_rules.restartSeconds;
    ++m_runs;
    ChildOptions options;
    options.ownProcessGroup = true;
    m_current = std::make_unique<ServerProcess>(m_workingDirectory, std::vector<std::string>{"--headless"}, m_program,
                                                m_environment, options);
    return true;
  }

  // After a run's end: `restarting` when another run follows.
  void RemoveRuntimeFolder(bool restarting) {
    if (m_runtimeFolder.empty() || m_rules.runtimePreserve == "yes") return;
    if (restarting && m_rules.runtimePreserve == "restart") return;
    std::error_code error;
    std::filesystem::remove_all(m_runtimeFolder, error);
  }

  UnitRules m_rules;
  std::string m_workingDirectory;
  std::string m_program;
  std::vector<std::string> m_environment;
  std::string m_runtimeFolder;
  std::unique_ptr<ServerProcess> m_current;
  std::string m_outputs;
  std::deque<double> m_starts;
  std::vector<double> m_restartWaits;
  double m_clock = 0;
  int m_runs = 0;
  bool m_failed = false;
  ServiceEnd m_lastEnd;
};

}  // namespace gw::test
