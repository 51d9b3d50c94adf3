/*
 * Runs an external program and waits for its status; the output variant captures the program's
 * standard output through a pipe, keeping at most the first 64 KiB.
 */
#include "RunProgram.h"

#include "platform/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace gwlan {

int RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  const pid_t pid = gw::SpawnProgram(argv.front(), args);
  // A failed start gives -1, like an empty argument list.
  if (pid <= 0) return -1;
  return gw::WaitForProgram(pid);
}

int RunProgramForOutput(const std::vector<std::string>& argv, std::string& output) {
  constexpr size_t kLimit = 64 * 1024;
  output.clear();
  if (argv.empty()) return -1;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return -1;
  }
  // The child reads from /dev/null, so it never waits for input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

  std::vector<std::string> store = argv;
  std::vector<char*> args;
  for (auto& arg : store) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  // A bare name is searched along PATH; one holding a slash is used as given.
  const bool searchPath = store.front().find('/') == std::string::npos;
  const int rc = searchPath
                     ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                     : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // End of file, or a read error other than an interruption, ends the loop.
    if (got <= 0) break;
    // Keep reading past the limit so the program never blocks on a full pipe.
    if (output.size() < kLimit) output.append(chunk, std::min(static_cast<size_t>(got), kLimit - output.size()));
  }
  ::close(pipeFds[0]);
  return gw::WaitForProgram(pid);
}

}  // namespace gwlan
