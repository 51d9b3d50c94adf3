// A fixture process table laid out like /proc: <root>/<pid>/stat, an exe link to the
// program's path and a maps file, plus the non-process entries /proc also holds.
// Process IDs above the kernel's limit (4194304) cannot belong to any real process, so a
// fixture that names only those can never point a signal at the machine's own processes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace gw::test {

inline constexpr pid_t kFirstFakePid = 5000001;  // above PID_MAX_LIMIT

struct FakeProcess {
  explicit FakeProcess(pid_t id) : pid(id) {}
  FakeProcess& Parent(pid_t value) {
    parent = value;
    return *this;
  }
  FakeProcess& Program(std::string value) {
    program = std::move(value);
    return *this;
  }
  FakeProcess& Threads(long value) {
    threads = value;
    return *this;
  }
  FakeProcess& Terminal(long value) {
    terminal = value;
    return *this;
  }
  FakeProcess& State(char value) {
    state = value;
    return *this;
  }
  FakeProcess& Maps(std::vector<std::string> value) {
    maps = std::move(value);
    return *this;
  }
  FakeProcess& Stat(std::string value) {
    statOverride = std::move(value);
    return *this;
  }

  pid_t pid;
  pid_t parent = 1;
  std::string program;  // the exe link's target; none when empty (a kernel thread)
  long threads = 1;
  long terminal = 0;  // tty_nr: 0 without a controlling terminal, 34817 for /dev/pts/1
  char state = 'S';
  std::vector<std::string> maps;  // lines of the maps file; no file when empty
  std::string statOverride;       // written instead of a well-formed stat line when set
};

class ProcFixture {
 public:
  explicit ProcFixture(std::string root) : m_root(std::move(root)) {
    namespace fs = std::filesystem;
    fs::create_directories(m_root + "/sys/kernel");
    fs::create_directories(m_root + "/12abc");
    std::ofstream(m_root + "/uptime") << "100.00 200.00\n";
    std::error_code ec;
    fs::create_directory_symlink("1", m_root + "/self", ec);
  }

  const std::string& Root() const { return m_root; }
  std::string Dir(pid_t pid) const { return m_root + "/" + std::to_string(pid); }

  void Add(const FakeProcess& process) const {
    namespace fs = std::filesystem;
    const std::string dir = Dir(process.pid);
    fs::create_directories(dir);
    std::string name = process.program.empty() ? "kworker/0:1" : fs::path(process.program).filename().string();
    std::ofstream stat(dir + "/stat", std::ios::binary);
    if (!process.statOverride.empty()) {
      stat << process.statOverride;
    } else {
      // pid (comm) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
      // utime stime cutime cstime priority nice num_threads itrealvalue starttime vsize ...
      stat << process.pid << " (" << name.substr(0, 15) << ") " << process.state << ' ' << process.parent << ' '
           << process.pid << ' ' << process.pid << ' ' << process.terminal << " -1 4194560 120 0 0 0 3 1 0 0 20 0 "
           << process.threads << " 0 4242 10000000 300 18446744073709551615\n";
    }
    if (!process.program.empty()) fs::create_symlink(process.program, dir + "/exe");
    if (!process.maps.empty()) {
      std::ofstream maps(dir + "/maps", std::ios::binary);
      for (const auto& line : process.maps) maps << line << '\n';
    }
  }

  void Remove(pid_t pid) const {
    std::error_code ec;
    std::filesystem::remove_all(Dir(pid), ec);
  }

 private:
  std::string m_root;
};

// A maps line for an executable (r-xp) or data (rw-s) mapping of `path`.
inline std::string MapsLine(const std::string& path, bool executable = true) {
  return std::string("7f3a1c000000-7f3a1c021000 ") + (executable ? "r-xp" : "rw-s") + " 00000000 fe:01 131090     " +
         path;
}

}  // namespace gw::test
