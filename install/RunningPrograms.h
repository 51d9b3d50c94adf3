// The running-programs check: before files are replaced, the running copies of the system's
// programs that belong to the installation being replaced are listed, and those the user
// chooses are ended.
//
// A process is listed when its program file is one of the watched programs (kWatchedPrograms,
// then every other file the media's installation profile installs: whatever of the
// installation runs holds its files) and lies below one of the installation folders (the installed directory the profile names, and the target), both
// compared as resolved paths: a program of the same name elsewhere (/usr/sbin/shutdown) is
// never listed, and so never ended.
//
// Ending a process is SIGTERM through the platform's one signal seam (gw::SystemActions), then
// a bounded wait, then one question for each process that still runs (Yes: SIGKILL). Before
// each signal the process table is read again: a process is signalled only while it still runs
// the program it was listed with, and the installer never signals itself. The server that the
// service manager runs (its control group is the server's unit, as /proc/<pid>/cgroup gives it)
// is stopped as the service manager stops it, "systemctl stop gwserver.service" through the
// same seam: a SIGTERM would be a clean end, which the unit's Restart=on-failure never undoes,
// and the manager would count the service as failed or ended by itself. Only when that call
// fails does the server get the SIGTERM, so that its files can still be replaced.
//
// Ending is the last step before the copying, never earlier: the callers list the programs
// first, and end the chosen ones only once the user has committed to the copy. Who ended a
// server starts it again afterwards (ServerBefore, Finishing.h).
//
// The process table is read from a root laid out like /proc (tests use a fixture tree).
// Not thread-safe; one object per check.
#pragma once

#include "platform/Paths.h"
#include "platform/Process.h"
#include "procinfo/ProcessSnapshot.h"
#include "procinfo/TextModePrograms.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::install {

// The server, the client, the setup program and the remote shutdown client, in this order.
inline constexpr const char* kWatchedPrograms[] = {"gwserver", "gward", "svconfig", "shutdown"};

// The programs to look for before installing from the media in `mediaFolder`: kWatchedPrograms,
// then the file name of every other file its installation profile installs, in profile order
// (the shutdown program, the readme viewer...). kWatchedPrograms alone when the profile cannot
// be read.
std::vector<std::string> WatchedPrograms(const std::string& mediaFolder);

// The installer's copies of the process-information routines: a path split at its last "/"
// into directory and file name ("" and the whole text without one), and the program path of
// a module handle in the process table read last ("<<Unknown Process>>" when not there).
SplitPath ParsePathFromFileName(std::string_view path);

struct RunningProgram {
  pid_t pid = 0;
  std::string path;      // the program's resolved path, as the process table gives it
  bool service = false;  // the server run by the service manager as the server's unit

  bool operator==(const RunningProgram&) const = default;
};

// How the installation's server ran before its programs were ended: not at all (or it was left
// running), as a program of its own, or as the service manager's unit.
enum class ServerBefore { None, Program, Service };
// What ending `chosen` does to the server.
ServerBefore EndedServer(const std::vector<RunningProgram>& chosen);

// The folders whose programs are checked: the installed directory of the profile (when it
// names one) and the target, resolved, without repeats.
std::vector<std::string> InstallationFolders(const std::string& target);

class RunningProgramsCheck {
 public:
  // `folders` are resolved installation folders; `self` is never listed or signalled;
  // `programs` are the file names looked for (kWatchedPrograms when empty).
  RunningProgramsCheck(std::string procRoot, std::vector<std::string> folders, pid_t self,
                       std::vector<std::string> programs = {});

  // Reads the process table afresh; 0, or the errno value of a failed read.
  int Refresh();
  const char* GetProcessNameFromMteHandle(ModuleHandle handle) const;

  // Appends every process running `programName` below an installation folder to `found`, in
  // process-table order, from a fresh read; returns their number, or -errno when the table
  // cannot be read.
  int ListRunningProcesses(std::string_view programName, std::vector<RunningProgram>& found);
  // Every watched program, in order.
  std::vector<RunningProgram> ListAll();

  // Whether the process still runs the program it was listed with (from a fresh read).
  bool StillRuns(const RunningProgram& program);

  // Ends the chosen processes: the server's unit stopped by the service manager (once), SIGTERM to
  // each other one (and to the server when the manager could not stop it), up to `wait.attempts` pauses of
  // `wait.interval` for all of them to go, then `confirmKill` for each that still runs; when
  // it answers true, SIGKILL. Returns the processes that still run at the end.
  std::vector<RunningProgram> EndPrograms(const std::vector<RunningProgram>& chosen, SystemActions& actions,
                                          const EndWait& wait,
                                          const std::function<bool(const RunningProgram&)>& confirmKill);

 private:
  bool Watched(const std::string& path, std::string_view programName) const;
  bool Signal(const RunningProgram& program, int signal, SystemActions& actions);

  std::string m_procRoot;
  std::vector<std::string> m_folders;
  pid_t m_self;
  std::vector<std::string> m_programs;
  ProcessSnapshot m_snapshot;
};

// How a listed program is shown, in the dialog and by the batch mode alike: "<path> (process
// <pid>)", and for the server the service manager runs ", the service gwserver.service".
std::string RunningProgramText(const RunningProgram& program);

// The question for a process that did not end.
std::string ForceEndQuestion(const RunningProgram& program);

}  // namespace gw::install
