/*
 * Finds running copies of the installation's programs in a /proc-like table and ends the ones the
 * user chose. InstallationFolders and WatchedPrograms build the folder and name lists that a
 * RunningProgramsCheck is constructed with. ListAll reads a fresh snapshot for each name and keeps
 * processes whose program path, without the kernel's deleted mark, lies below one of those
 * folders. EndPrograms stops the server's unit once through the service manager, sends SIGTERM to
 * the rest, polls StillRuns, and sends SIGKILL only where confirmKill agrees. Every signal is
 * preceded by a fresh read.
 */
#include "install/RunningPrograms.h"

#include "install/DesktopObjects.h"
#include "install/InstallProfile.h"
#include "install/InstallSteps.h"
#include "platform/Profile.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace gw::install {
namespace {

// The kernel marks the program of a process whose file was replaced or removed.
constexpr std::string_view kDeletedMark = " (deleted)";

// Strips one trailing mark, so a program replaced on disk still matches by name and folder. The
// strict size comparison leaves a path that is only the mark unchanged.
std::string_view ProgramPathOf(std::string_view path) {
  if (path.size() > kDeletedMark.size() && path.substr(path.size() - kDeletedMark.size()) == kDeletedMark)
    path.remove_suffix(kDeletedMark.size());
  return path;
}

// Makes the folder absolute and canonical as far as it exists, so "/opt/gw/" and "/opt/gw/./"
// compare equal. Any filesystem error gives "", which callers skip.
std::string Resolved(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, error), error);
  if (error) return {};
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Whether the process runs in the control group of the server's unit: a line of its cgroup file
// whose path ends in "/gwserver.service" (cgroup v2 "0::/system.slice/gwserver.service", or a
// v1 hierarchy's line).
bool InServerUnit(const std::string& procRoot, pid_t pid) {
  // A missing or unreadable cgroup file yields no lines, so the process counts as outside the
  // unit.
  std::ifstream groups(procRoot + "/" + std::to_string(pid) + "/cgroup");
  const std::string unit = std::string("/") + kServerUnitName;
  for (std::string line; std::getline(groups, line);) {
    // The leading '/' in `unit` keeps a unit whose name merely ends in the same text from
    // matching.
    if (line.size() >= unit.size() && line.compare(line.size() - unit.size(), unit.size(), unit) == 0) return true;
  }
  return false;
}

constexpr std::string_view kServerProgram = "gwserver";

}  // namespace

// Service outranks Program: the first service server returns at once, while a plain server only
// records Program and the loop keeps looking.
ServerBefore EndedServer(const std::vector<RunningProgram>& chosen) {
  ServerBefore before = ServerBefore::None;
  for (const RunningProgram& program : chosen) {
    if (ParsePathFromFileName(ProgramPathOf(program.path)).file != kServerProgram) continue;
    if (program.service) return ServerBefore::Service;
    before = ServerBefore::Program;
  }
  return before;
}

SplitPath ParsePathFromFileName(std::string_view path) {
  const std::size_t separator = path.find_last_of('/');
  if (separator == std::string_view::npos) return {std::string(), std::string(path)};
  // "/opt/gw/gwserver" gives {"/opt/gw", "gwserver"}. "/gwserver" has its separator at 0 and gives
  // {"/", "gwserver"} rather than an empty directory.
  return {std::string(path.substr(0, separator == 0 ? 1 : separator)), std::string(path.substr(separator + 1))};
}

std::vector<std::string> InstallationFolders(const std::string& target) {
  std::vector<std::string> folders;
  // The profile's recorded folder comes first, then the target. An absent entry becomes "" and is
  // skipped.
  for (const std::string& folder : {ProfileReadString("Gridwarden", "InstallDirectory").value_or(""), target}) {
    if (folder.empty()) continue;
    const std::string resolved = Resolved(folder);
    if (resolved.empty() || resolved == "/") continue;  // the whole file system is no installation
    // Repeats are dropped after resolving, so a target that equals the recorded folder is checked
    // once.
    if (std::find(folders.begin(), folders.end(), resolved) == folders.end()) folders.push_back(resolved);
  }
  return folders;
}

std::vector<std::string> WatchedPrograms(const std::string& mediaFolder) {
  std::vector<std::string> programs(std::begin(kWatchedPrograms), std::end(kWatchedPrograms));
  InstallProfile profile;
  int error = 0;
  // When the profile cannot be read, the fixed list is returned and `error` goes unreported.
  if (!ReadInstallProfile(mediaFolder + "/" + kProfileName, profile, error)) return programs;
  for (const ProfileEntry& entry : profile.entries) {
    // Only Copy entries add names, and a name already in the list is not added twice.
    if (entry.kind != ProfileEntry::Kind::Copy) continue;
    if (std::find(programs.begin(), programs.end(), entry.fileName) == programs.end())
      programs.push_back(entry.fileName);
  }
  return programs;
}

RunningProgramsCheck::RunningProgramsCheck(std::string procRoot, std::vector<std::string> folders, pid_t self,
                                           std::vector<std::string> programs)
    : m_procRoot(std::move(procRoot)), m_folders(std::move(folders)), m_self(self), m_programs(std::move(programs)) {
  // An empty list falls back to the fixed names, so a check always looks for something.
  if (m_programs.empty()) m_programs.assign(std::begin(kWatchedPrograms), std::end(kWatchedPrograms));
}

int RunningProgramsCheck::Refresh() { return m_snapshot.Take(m_procRoot, ProcessSnapshot::Detail::Programs); }

const char* RunningProgramsCheck::GetProcessNameFromMteHandle(ModuleHandle handle) const {
  return m_snapshot.ModuleName(handle);
}

bool RunningProgramsCheck::Watched(const std::string& path, std::string_view programName) const {
  const std::string_view program = ProgramPathOf(path);
  // Only absolute paths can lie below a resolved folder; the snapshot's unknown-process text and
  // relative names stop here.
  if (program.empty() || program.front() != '/') return false;
  const SplitPath parts = ParsePathFromFileName(program);
  if (parts.file != programName) return false;
  for (const std::string& folder : m_folders) {
    // The folder must be followed by '/' and at least one more character. So "/opt/gw2/gwserver"
    // is not below "/opt/gw", while files in deeper subfolders still count.
    if (program.size() > folder.size() + 1 && program.substr(0, folder.size()) == folder &&
        program[folder.size()] == '/')
      return true;
  }
  return false;
}

int RunningProgramsCheck::ListRunningProcesses(std::string_view programName, std::vector<RunningProgram>& found) {
  // The negated errno lets callers tell a failure (below 0) from none found; ListAll ignores it.
  // Each call reads the table afresh, once per program name.
  if (const int error = Refresh()) return -error;
  int count = 0;
  for (const ProcessRecord& process : m_snapshot.Processes()) {
    if (process.pid == m_self || process.module == 0 || process.HasEnded()) continue;
    const std::string path = GetProcessNameFromMteHandle(process.module);
    if (!Watched(path, programName)) continue;
    // The cgroup file is read only for server processes.
    found.push_back({process.pid, path, programName == kServerProgram && InServerUnit(m_procRoot, process.pid)});
    ++count;
  }
  return count;
}

std::vector<RunningProgram> RunningProgramsCheck::ListAll() {
  std::vector<RunningProgram> found;
  for (const std::string& program : m_programs) ListRunningProcesses(program, found);
  return found;
}

bool RunningProgramsCheck::StillRuns(const RunningProgram& program) {
  // A failed read counts as not running, so nothing is signalled blind.
  if (Refresh() != 0) return false;
  const ProcessRecord* process = m_snapshot.FindProcess(program.pid);
  if (process == nullptr || process->HasEnded() || process->module == 0) return false;
  // Comparing the path guards against pid reuse: a new process with the same pid but another
  // program is not signalled.
  return GetProcessNameFromMteHandle(process->module) == program.path;
}

bool RunningProgramsCheck::Signal(const RunningProgram& program, int signal, SystemActions& actions) {
  if (program.pid <= 0 || program.pid == m_self || !StillRuns(program)) return false;
  return actions.SendSignal(program.pid, signal) == 0;
}

std::vector<RunningProgram> RunningProgramsCheck::EndPrograms(
    const std::vector<RunningProgram>& requested, SystemActions& actions, const EndWait& wait,
    const std::function<bool(const RunningProgram&)>& confirmKill) {
  std::vector<RunningProgram> chosen;
  for (const RunningProgram& program : requested)
    if (program.pid > 0 && program.pid != m_self) chosen.push_back(program);
  bool serviceStopped = false;
  bool stopAsked = false;
  for (const RunningProgram& program : chosen) {
    if (!program.service || !StillRuns(program)) continue;
    // The stop is asked once, for the first service server still running, and its result decides
    // for every service entry.
    if (!stopAsked) serviceStopped = actions.ControlService({"stop", kServerUnitName}) == 0;
    stopAsked = true;
  }
  for (const RunningProgram& program : chosen)
    if (!program.service || !serviceStopped) Signal(program, SIGTERM, actions);

  auto stillRunning = [&] {
    std::vector<RunningProgram> left;
    for (const RunningProgram& program : chosen)
      if (StillRuns(program)) left.push_back(program);
    return left;
  };
  std::vector<RunningProgram> left = stillRunning();
  // With 5 attempts of 1 s the wait is at most 5 s and ends early once all are gone. An injected
  // wait.sleep replaces the real sleep.
  for (int attempt = 0; attempt < wait.attempts && !left.empty(); ++attempt) {
    if (wait.sleep) {
      wait.sleep(wait.interval);
    } else {
      std::this_thread::sleep_for(wait.interval);
    }
    left = stillRunning();
  }

  for (const RunningProgram& program : left) {
    // A null confirmKill means nothing is killed.
    if (StillRuns(program) && confirmKill && confirmKill(program)) Signal(program, SIGKILL, actions);
  }
  // A final fresh read, so the result reflects the table after the SIGKILLs.
  return stillRunning();
}

std::string RunningProgramText(const RunningProgram& program) {
  return program.path + " (process " + std::to_string(program.pid) + ")" +
         (program.service ? std::string(", the service ") + kServerUnitName : std::string());
}

std::string ForceEndQuestion(const RunningProgram& program) {
  return "The program " + program.path + " (process " + std::to_string(program.pid) +
         ") has not ended.\n\nDo you want to end it at once? Work not saved in it will be lost.";
}

}  // namespace gw::install
