/*
 * Take lists the numeric entries of the root and reads each process's stat line into a
 * ProcessRecord. Depending on the requested Detail, it also reads the exe link and the maps file.
 * Paths of programs and executable mappings, /dev/shm objects and semaphores are interned into the
 * snapshot's own lists. Each list has a map from name to handle, so a name met again gets the same
 * handle. Handles are positions plus one, so FindModule finds a record by index, while FindProcess
 * relies on the ascending pid order that Take keeps. ReadMappings must run after the process's
 * program is interned, because it uses the program to build the mapped modules and imports.
 */
#include "ProcessSnapshot.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "ProcFiles.h"

namespace gw {
namespace {

// Keeps handles within 1..0xFFFF of the 16-bit handle types, with 0 left for "none". Once that
// many records exist, interning a new name returns 0.
constexpr std::size_t kMaxHandles = 0xFFFF;
constexpr std::string_view kSharedMemoryFolder = "/dev/shm/";
constexpr std::string_view kSemaphorePrefix = "sem.";

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12a" or "" fails, so directory entries such as "self" are
  // never taken as IDs.
  return ec == std::errc() && end == text.data() + text.size();
}

// Numeric entries of the root, ascending. Returns 0 or the errno value of the listing.
int ListProcessIds(const std::string& root, std::vector<pid_t>& pids) {
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return errno;
  // readdir returns null both at the end and on failure; clearing errno first tells the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    pid_t pid = 0;
    // "0" parses as a number but is no process.
    if (ParseNumber(std::string_view(entry->d_name), pid) && pid > 0) pids.push_back(pid);
  }
  const int error = errno;
  ::closedir(dir);
  // readdir order is unspecified, and FindProcess's binary search needs ascending IDs.
  std::sort(pids.begin(), pids.end());
  return error;
}

// One line of a maps file: "address perms offset dev inode   pathname".
struct Mapping {
  bool executable = false;
  std::string_view path;
};

bool ParseMapsLine(std::string_view line, Mapping& mapping) {
  std::size_t pos = 0;
  std::string_view fields[5];
  for (auto& field : fields) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    field = line.substr(start, pos - start);
    if (field.empty()) return false;
  }
  while (pos < line.size() && line[pos] == ' ') ++pos;
  // The permissions field looks like "r-xp", and its third letter marks execute. For "7f00-7f10
  // r-xp 00000000 08:01 42   /usr/lib/libc.so" the path is "/usr/lib/libc.so", while an anonymous
  // mapping has an empty path. The path is a view into the line, so it lives only as long as the
  // maps text.
  mapping.executable = fields[1].size() >= 3 && fields[1][2] == 'x';
  mapping.path = line.substr(pos);
  return true;
}

template <typename T>
void AddOnce(std::vector<T>& list, T value) {
  // A linear search that keeps first-seen order.
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

bool ParseStatLine(const std::string& line, StatFields& fields) {
  // The command name sits in parentheses and may itself hold blanks and parentheses.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::string_view rest(line);
  rest.remove_prefix(close + 1);
  std::vector<std::string_view> words;
  // Only the first 18 words after the name are split off; the rest of the line is left unread.
  while (!rest.empty() && words.size() < 18) {
    const auto start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const auto end = rest.find_first_of(" \n");
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  // After the name: state, ppid, pgrp, session, tty_nr, ..., num_threads (the 18th).
  if (words.size() < 18 || words[0].size() != 1) return false;
  StatFields parsed;
  parsed.state = words[0][0];
  // For "42 (a b) S 1 42 42 34816 ..." words[0] is "S", words[1] the parent 1, words[4] the tty_nr
  // 34816, and words[17] the thread count.
  if (!ParseNumber(words[1], parsed.parentPid) || !ParseNumber(words[4], parsed.terminal) ||
      !ParseNumber(words[17], parsed.threads) || parsed.threads < 0) {
    return false;
  }
  // `fields` is written only when every field parsed, so a failed parse leaves it unchanged.
  fields = parsed;
  return true;
}

// Resets the snapshot first, so taking it again never mixes two reads; a failed listing leaves it
// empty.
int ProcessSnapshot::Take(const std::string& procRoot, Detail detail) {
  *this = ProcessSnapshot();
  std::vector<pid_t> pids;
  if (const int error = ListProcessIds(procRoot, pids)) return error;

  for (const pid_t pid : pids) {
    const std::string dir = procRoot + "/" + std::to_string(pid);
    ProcessRecord process;
    process.pid = pid;
    std::string stat;
    const int statError = ReadProcFile(dir + "/stat", stat, 4096);
    if (statError == ENOENT || statError == ESRCH) continue;  // ended since the listing
    StatFields fields;
    if (statError != 0) {
      // Any other read failure keeps the process with statusError set, state '?' and 0 threads,
      // which add nothing to the total.
      process.statusError = statError;
    } else if (!ParseStatLine(stat, fields)) {
      process.statusError = EINVAL;
    } else {
      process.state = fields.state;
      process.parentPid = fields.parentPid;
      process.hasTerminal = fields.terminal != 0;
      process.threads = fields.threads;
    }
    // Both Programs and Mappings read the exe link; an unreadable or empty link leaves module 0.
    if (detail != Detail::Processes) {
      std::string program;
      if (ReadProcLink(dir + "/exe", program) == 0 && !program.empty()) process.module = InternModule(program);
    }
    // Must follow the interning of the program, which ReadMappings uses to leave the program out
    // of mappedModules and to record imports.
    if (detail == Detail::Mappings) ReadMappings(dir, process);
    m_totalThreads += process.threads;
    m_processes.push_back(std::move(process));
  }
  return 0;
}

void ProcessSnapshot::ReadMappings(const std::string& processDir, ProcessRecord& process) {
  std::string maps;
  if (ReadProcFile(processDir + "/maps", maps) != 0) return;  // not ours to read, or gone
  // module is nonzero only after interning, so FindModule finds it here.
  const std::string programPath = process.module ? FindModule(process.module)->path : std::string();
  std::string_view rest(maps);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    Mapping mapping;
    // Anonymous mappings and pseudo-paths such as "[heap]" have no leading '/' and are skipped.
    if (!ParseMapsLine(line, mapping) || mapping.path.empty() || mapping.path.front() != '/') continue;
    // Checked before the execute bit, so a /dev/shm mapping counts whatever its permissions.
    // "/dev/shm/sem.lock" becomes semaphore "/lock", and "/dev/shm/buf" becomes shared memory
    // "/buf".
    if (mapping.path.substr(0, kSharedMemoryFolder.size()) == kSharedMemoryFolder) {
      std::string_view name = mapping.path.substr(kSharedMemoryFolder.size());
      if (name.substr(0, kSemaphorePrefix.size()) == kSemaphorePrefix) {
        name.remove_prefix(kSemaphorePrefix.size());
        AddOnce(process.semaphores, InternSemaphore("/" + std::string(name)));
      } else if (const MemoryHandle handle = InternSharedMemory("/" + std::string(name))) {
        AddOnce(process.sharedMemory, handle);
      }
      continue;
    }
    if (!mapping.executable || mapping.path == programPath) continue;
    if (const ModuleHandle handle = InternModule(std::string(mapping.path))) AddOnce(process.mappedModules, handle);
  }
  // A program's imports are the libraries the first of its processes maps.
  if (process.module) {
    for (auto& module : m_modules) {
      // An empty imports list is filled by a later process of the same program, so the first
      // process that maps any library sets it.
      if (module.handle == process.module && module.imports.empty()) module.imports = process.mappedModules;
    }
  }
}

ModuleHandle ProcessSnapshot::InternModule(const std::string& path) {
  if (const auto found = m_moduleIndex.find(path); found != m_moduleIndex.end()) return found->second;
  if (m_modules.size() >= kMaxHandles) return 0;
  // The handle is the position plus one: the first path gets 1, the third distinct path gets 3,
  // and FindModule reads m_modules[handle - 1].
  const auto handle = static_cast<ModuleHandle>(m_modules.size() + 1);
  m_modules.push_back(ModuleRecord{handle, path, {}});
  m_moduleIndex.emplace(path, handle);
  return handle;
}

MemoryHandle ProcessSnapshot::InternSharedMemory(const std::string& name) {
  if (const auto found = m_sharedMemoryIndex.find(name); found != m_sharedMemoryIndex.end()) return found->second;
  if (m_sharedMemory.size() >= kMaxHandles) return 0;
  const auto handle = static_cast<MemoryHandle>(m_sharedMemory.size() + 1);
  m_sharedMemory.push_back(SharedMemoryRecord{handle, name});
  m_sharedMemoryIndex.emplace(name, handle);
  return handle;
}

std::size_t ProcessSnapshot::InternSemaphore(const std::string& name) {
  if (const auto found = m_semaphoreIndex.find(name); found != m_semaphoreIndex.end()) return found->second;
  m_semaphores.push_back(name);
  // Semaphores are indexed from 0 and have no cap.
  m_semaphoreIndex.emplace(name, m_semaphores.size() - 1);
  return m_semaphores.size() - 1;
}

const ProcessRecord* ProcessSnapshot::FindProcess(pid_t pid) const {
  // A binary search, valid only because Take pushes records in ascending pid order.
  const auto found = std::lower_bound(m_processes.begin(), m_processes.end(), pid,
                                      [](const ProcessRecord& p, pid_t value) { return p.pid < value; });
  return found != m_processes.end() && found->pid == pid ? &*found : nullptr;
}

const ModuleRecord* ProcessSnapshot::FindModule(ModuleHandle handle) const {
  // Handle 0 and handles past the end of the list give null.
  if (handle == 0 || handle > m_modules.size()) return nullptr;
  return &m_modules[handle - 1];
}

const char* ProcessSnapshot::ModuleName(ModuleHandle handle) const {
  const ModuleRecord* module = FindModule(handle);
  return module ? module->path.c_str() : kUnknownProcess;
}

}  // namespace gw
