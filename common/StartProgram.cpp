#include "common/StartProgram.h"

#include "platform/Paths.h"
#include "platform/Process.h"

#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

pid_t StartChildProgram(const std::string& path, const std::string& parameters) {
  if (path.empty()) return 0;
  // The child changes into the program's directory before it starts the program, so a
  // relative path is made absolute first.
  std::string program = path;
  if (path.find('/') != std::string::npos) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error) return 0;
    program = absolute.string();
  }
  const gw::SplitPath parts = gw::SplitDirectory(program);
  const pid_t pid = gw::SpawnProgram(program, gw::SplitCommandWords(parameters), parts.directory);
  return pid > 0 ? pid : 0;
}

pid_t StartProgram(const std::string& path, const std::string& parameters,
                   const std::string& /*title*/, std::int32_t /*type*/) {
  return CollectWhenEnded(StartChildProgram(path, parameters));
}

pid_t CollectWhenEnded(pid_t pid) {
  if (pid <= 0) return 0;
  try {
    std::thread([pid] { gw::WaitForProgram(pid); }).detach();
  } catch (const std::system_error&) {
    // No reaper thread: the program still runs; it stays a zombie after it ends.
  }
  return pid;
}
