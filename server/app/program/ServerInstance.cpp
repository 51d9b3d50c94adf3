#include "ServerInstance.h"

#include "ServerStrings.h"

#include "platform/LockHolder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

// At most `limit` bytes of a file of /proc.
std::string ReadProcFile(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The command line of process `pid` as one line: its arguments joined by spaces, control
// characters shown as "?", cut after 200 characters.
std::string CommandLineOf(pid_t pid) {
  constexpr std::size_t kLimit = 200;
  std::string line = ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline", kLimit + 1);
  while (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line) {
    if (c == '\0') c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (line.size() > kLimit) line = line.substr(0, kLimit) + "...";
  return line;
}

// The systemd service unit process `pid` runs in ("gwserver.service"), "" when none.
std::string ServiceOf(pid_t pid) {
  const std::string groups = ReadProcFile("/proc/" + std::to_string(pid) + "/cgroup", 4096);
  std::string unit;
  for (std::size_t start = 0; start < groups.size();) {
    std::size_t end = groups.find('\n', start);
    if (end == std::string::npos) end = groups.size();
    const std::string line = groups.substr(start, end - start);
    const std::string last = line.substr(line.rfind('/') + 1);
    if (last.size() > 8 && last.ends_with(".service") &&
        last.find_first_of(" \t") == std::string::npos)
      unit = last;
    start = end + 1;
  }
  return unit;
}

std::string RunningCopyText(pid_t pid) {
  if (pid <= 0) return {};
  std::string text = "The running copy is process " + std::to_string(pid);
  const std::string command = CommandLineOf(pid);
  if (!command.empty()) text += ": " + command;
  text += ".";
  const std::string service = ServiceOf(pid);
  if (!service.empty()) text += " It runs as the service " + service + ".";
  return text;
}

}  // namespace

std::string ServerInstanceLockPath() {
  const std::string name = std::string(kSingleInstanceName) + ".lock";
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return name;
  return (folder / name).string();
}

gw::SingleInstanceLock::Result AcquireServerInstance(gw::SingleInstanceLock& lock, std::string& why) {
  why.clear();
  const std::string path = ServerInstanceLockPath();
  const gw::SingleInstanceLock::Result result = lock.AcquireFile(path);
  if (result == gw::SingleInstanceLock::Result::Acquired) return result;
  const int error = errno;
  const pid_t holder = gw::FlockHolder(path);
  // A plain user cannot open the lock of root's installation; whether its server runs can
  // still be told, and is what such a user needs to hear.
  if (result == gw::SingleInstanceLock::Result::Unusable && !(error == EACCES && holder > 0)) {
    why = SingleInstanceFailureText(lock.Failure());
    return result;
  }
  why = RunningCopyText(holder);
  return gw::SingleInstanceLock::Result::HeldByAnother;
}

std::string SecondCopyMessage(const std::string& refusal, const std::string& runningCopy) {
  return runningCopy.empty() ? refusal : refusal + "\n\n" + runningCopy;
}
