// One read of a /proc tree into memory: the processes with their program, thread count,
// state and controlling terminal, and (on request) the modules, shared-memory objects and
// named semaphores they map. The root is a parameter so tests read a fixture tree laid out
// like /proc (<root>/<pid>/stat, <root>/<pid>/exe, <root>/<pid>/maps).
//
// Module and shared-memory handles are small numbers the snapshot assigns (from 1, in order
// of first appearance); 0 means "none". They mean nothing outside the snapshot that made them.
// A snapshot is a plain value: no thread-safety of its own, copy or move it freely.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gw {

using ModuleHandle = std::uint16_t;
using MemoryHandle = std::uint16_t;

// Shown where a process's program cannot be named.
inline constexpr const char* kUnknownProcess = "<<Unknown Process>>";

struct ProcessRecord {
  pid_t pid = 0;
  pid_t parentPid = 0;
  char state = '?';  // the kernel's state letter: 'R', 'S', 'Z', ...
  long threads = 0;
  int statusError = 0;                      // 0 when the status line was read and parsed, else an errno value
  bool hasTerminal = false;                 // has a controlling terminal (a tty or a pseudo-terminal)
  ModuleHandle module = 0;                  // the program; 0 when its path cannot be read (kernel threads,
                                            // other users' processes when we are not privileged)
  std::vector<ModuleHandle> mappedModules;  // executable mappings other than the program
  std::vector<MemoryHandle> sharedMemory;
  std::vector<std::size_t> semaphores;  // indexes into ProcessSnapshot::Semaphores()

  // A process that has exited but not been reaped (or is being torn down) no longer runs.
  bool HasEnded() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

struct ModuleRecord {
  ModuleHandle handle = 0;
  std::string path;
  std::vector<ModuleHandle> imports;  // for a program: the libraries its process maps
};

struct SharedMemoryRecord {
  MemoryHandle handle = 0;
  std::string name;  // "/name", as shm_open takes it
};

class ProcessSnapshot {
 public:
  enum class Detail {
    Processes,  // stat of each process only
    Programs,   // plus the program path of each process
    Mappings,   // plus modules, shared memory and semaphores from each process's maps
  };

  // Reads `procRoot`. Returns 0, or the errno value of the failure to list the root (the
  // snapshot is then empty). Processes that vanish while being read are left out; one whose
  // status cannot be parsed stays in, with statusError set.
  int Take(const std::string& procRoot, Detail detail);

  // In ascending process-ID order, as /proc lists them.
  const std::vector<ProcessRecord>& Processes() const { return m_processes; }
  const std::vector<ModuleRecord>& Modules() const { return m_modules; }
  const std::vector<SharedMemoryRecord>& SharedMemory() const { return m_sharedMemory; }
  const std::vector<std::string>& Semaphores() const { return m_semaphores; }
  // The sum of the processes' thread counts.
  long TotalThreads() const { return m_totalThreads; }

  const ProcessRecord* FindProcess(pid_t pid) const;
  const ModuleRecord* FindModule(ModuleHandle handle) const;
  // The module's full path, or kUnknownProcess. The pointer lives as long as the snapshot.
  const char* ModuleName(ModuleHandle handle) const;

 private:
  ModuleHandle InternModule(const std::string& path);
  MemoryHandle InternSharedMemory(const std::string& name);
  std::size_t InternSemaphore(const std::string& name);
  void ReadMappings(const std::string& processDir, ProcessRecord& process);

  std::vector<ProcessRecord> m_processes;
  std::vector<ModuleRecord> m_modules;
  std::vector<SharedMemoryRecord> m_sharedMemory;
  std::vector<std::string> m_semaphores;
  std::map<std::string, ModuleHandle> m_moduleIndex;
  std::map<std::string, MemoryHandle> m_sharedMemoryIndex;
  std::map<std::string, std::size_t> m_semaphoreIndex;
  long m_totalThreads = 0;
};

// What one line of /proc/<pid>/stat says. Returns false when the line is malformed.
struct StatFields {
  char state = '?';
  pid_t parentPid = 0;
  long terminal = 0;  // tty_nr: 0 without a controlling terminal
  long threads = 0;
};
bool ParseStatLine(const std::string& line, StatFields& fields);

}  // namespace gw
