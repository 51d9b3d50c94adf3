// Runs the real upssim program: its pseudo-terminal, standard input and control socket.
#include "TestSupport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// posix_spawn passes this environment to the child.
extern char** environ;

namespace {

// Generous: only a broken program ever waits this long.
constexpr int kTimeoutMs = 20000;

// Reads from `fd` until `end` has arrived (or EOF, or the time-out); returns what came.
std::string ReadUntil(int fd, const std::string& end) {
  std::string received;
  // Reads one byte at a time, so nothing past `end` is taken from fd and the next call starts at
  // the following byte; the loop stops once `received` ends with `end`.
  while (received.size() < end.size() || received.compare(received.size() - end.size(), end.size(), end) != 0) {
    pollfd p{fd, POLLIN, 0};
    // On time-out or a poll error, whatever arrived so far is returned, so a silent program gives
    // a short string and a failed check instead of a hang.
    if (poll(&p, 1, kTimeoutMs) <= 0) break;
    char c;
    const ssize_t count = read(fd, &c, 1);
    // An interrupted read is retried; EOF or any other error ends the loop.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    received += c;
  }
  return received;
}

bool WriteAll(int fd, const std::string& text) {
  // Success means one write sent every byte; a short write counts as failure.
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// One upssim process with pipes on its standard input and output.
class UpsSimProcess {
 public:
  // Both pipes are close-on-exec. The dup2 actions give the child plain copies on descriptors 0
  // and 1, so only those reach it. If a pipe cannot be made, m_pid stays -1 and Started returns
  // false.
  explicit UpsSimProcess(const std::vector<std::string>& options) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return;
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // argv[0] is the program path, followed by the options. store owns the strings that argv
    // points into and outlives the spawn.
    std::vector<std::string> store{UPSSIM_PROGRAM};
    store.insert(store.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, UPSSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Once the parent closes the child's ends, the child's exit gives EOF on m_stdout, which
    // RestOfOutput relies on.
    close(input[0]);
    close(output[1]);
    m_stdin = input[1];
    m_stdout = output[0];
  }

  // stdin is closed first. If Wait was never called, m_pid is still positive, so the child gets
  // SIGTERM and is reaped before its output pipe is closed.
  ~UpsSimProcess() {
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid > 0) {  // a test that failed half-way: end our own child
      static_cast<void>(gw::CurrentSystemActions().SendSignal(m_pid, SIGTERM));
      waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) close(m_stdout);
  }
  UpsSimProcess(const UpsSimProcess&) = delete;
  UpsSimProcess& operator=(const UpsSimProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  std::string ReadLine() { return ReadUntil(m_stdout, "\n"); }
  // Sends a command on standard input and returns its reply line.
  std::string Command(const std::string& line) {
    if (!WriteAll(m_stdin, line + "\n")) return {};
    return ReadLine();
  }
  // Waits for the program to end; returns its exit status, -1 on failure.
  int Wait() {
    // m_pid is cleared before waitpid, so the destructor neither signals nor waits again. A child
    // killed by signal 15 reports 143.
    close(m_stdin);
    m_stdin = -1;
    int status = 0;
    const pid_t pid = m_pid;
    m_pid = -1;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Reads until EOF, which blocks until the child's write end closes, so it is only called after
  // the program has ended or been told to quit.
  std::string RestOfOutput() {
    std::string rest;
    char buffer[256];
    ssize_t count;
    while ((count = read(m_stdout, buffer, sizeof buffer)) > 0) rest.append(buffer, static_cast<std::size_t>(count));
    return rest;
  }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_stdout = -1;
};

class SerialPort {
 public:
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
  explicit SerialPort(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~SerialPort() {
    if (m_fd >= 0) close(m_fd);
  }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  std::string Ask(const std::string& request, const std::string& end) {
    if (!WriteAll(m_fd, request)) return {};
    return ReadUntil(m_fd, end);
  }

 private:
  int m_fd;
};

int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most sizeof sun_path - 1 bytes, so the zero-filled address keeps a terminating NUL.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

TEST(UpsSimProgram, SpeaksQ1OnItsPseudoTerminal) {
  UpsSimProcess upssim({"--protocol", "q1", "--seed", "5"});
  ASSERT_TRUE(upssim.Started());
  // The first stdout line is the pseudo-terminal path; its newline is popped before opening.
  std::string path = upssim.ReadLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  SerialPort port(path);
  ASSERT_TRUE(port.IsOpen());
  termios settings{};
  ASSERT_EQ(tcgetattr(port.Fd(), &settings), 0);
  // The terminal must read as 2400 baud, 8 data bits, non-canonical and without echo.
  EXPECT_EQ(cfgetispeed(&settings), static_cast<speed_t>(B2400));
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u) << "raw: the requests must not echo back";

  // Group 1 captures the first voltage and group 2 the eight flag characters; the reply ends in
  // CR.
  const std::regex status(R"(\((\d{3}\.\d) \d{3}\.\d \d{3}\.\d \d{3} \d{2}\.\d \d{2}\.\d \d{2}\.\d ([01]{8})\r)");
  std::smatch match;
  std::string answer = port.Ask("Q1\r", "\r");
  ASSERT_TRUE(std::regex_match(answer, match, status)) << answer;
  EXPECT_GT(std::stod(match[1]), 200.0);
  EXPECT_EQ(match[2], "00001001");
  EXPECT_EQ(port.Ask("I\r", "\r"), "#UPSSIM          LI-1000    1.0       \r");
  // An unknown request comes back unchanged with its CR.
  EXPECT_EQ(port.Ask("HELLO\r", "\r"), "HELLO\r");

  EXPECT_EQ(upssim.Command("utility-fail"), "OK\n");
  answer = port.Ask("Q1\r", "\r");
  ASSERT_TRUE(std::regex_match(answer, match, status)) << answer;
  EXPECT_EQ(match[1], "000.0");
  // After utility-fail, the first voltage reads 000.0 and only the first flag changes from 0 to 1.
  EXPECT_EQ(match[2], "10001001");
  // Each stdin command gets one reply line starting with OK or ERROR.
  EXPECT_EQ(upssim.Command("status").rfind("OK protocol=q1 answering=normal ", 0), 0u);
  EXPECT_EQ(upssim.Command("launch").rfind("ERROR ", 0), 0u);

  EXPECT_EQ(upssim.Command("quit"), "OK\n");
  // After quit nothing more is printed before EOF.
  EXPECT_EQ(upssim.RestOfOutput(), "");
  EXPECT_EQ(upssim.Wait(), 0);
}

TEST(UpsSimProgram, SmartProtocolAndTheControlSocket) {
  gw::test::TempDir dir;
  const std::string socketPath = dir.File("upssim.sock");
  // Options are given here in --name=value form, and commands also arrive over the Unix socket.
  UpsSimProcess upssim({"--protocol=smart", "--control", socketPath});
  ASSERT_TRUE(upssim.Started());
  std::string path = upssim.ReadLine();
  ASSERT_FALSE(path.empty());
  path.pop_back();
  SerialPort port(path);
  ASSERT_TRUE(port.IsOpen());

  struct stat info{};
  ASSERT_EQ(lstat(socketPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The socket must grant no group or other permission bits.
  EXPECT_EQ(info.st_mode & 077, 0u) << "only the owner may send commands";

  EXPECT_EQ(port.Ask("Y", "\r\n"), "SM\r\n");
  EXPECT_EQ(port.Ask("Q", "\r\n"), "08\r\n");

  const int control = ConnectTo(socketPath);
  ASSERT_GE(control, 0);
  ASSERT_TRUE(WriteAll(control, "utility-fail\n"));
  EXPECT_EQ(ReadUntil(control, "\n"), "OK\n");
  // A lone '!' arrives on the port without any request.
  EXPECT_EQ(ReadUntil(port.Fd(), "!"), "!") << "the failure is sent unasked";
  EXPECT_EQ(port.Ask("Q", "\r\n"), "10\r\n");

  // Two commands in one write are answered in order, one line each. Once resumed, the port answers
  // again, and L gives 000.0 because the utility is still failed.
  ASSERT_TRUE(WriteAll(control, "stop-answering\nstatus\n"));
  EXPECT_EQ(ReadUntil(control, "\n"), "OK\n");
  EXPECT_NE(ReadUntil(control, "\n").find(" answering=silent "), std::string::npos);
  ASSERT_TRUE(WriteAll(control, "resume\n"));
  EXPECT_EQ(ReadUntil(control, "\n"), "OK\n");
  EXPECT_EQ(port.Ask("L", "\r\n"), "000.0\r\n");

  ASSERT_TRUE(WriteAll(control, "quit\n"));
  EXPECT_EQ(ReadUntil(control, "\n"), "OK\n");
  close(control);
  EXPECT_EQ(upssim.Wait(), 0);
  // Ending the program removes the socket file.
  EXPECT_NE(lstat(socketPath.c_str(), &info), 0) << "the socket file is removed at the end";
}

TEST(UpsSimProgram, RefusesBadOptionsAndAControlPathThatIsNotASocket) {
  {
    // An unknown protocol name exits with 2 and prints nothing. A --control path naming an
    // ordinary file exits with 1 and leaves that file's contents untouched.
    UpsSimProcess upssim({"--protocol", "serial"});
    ASSERT_TRUE(upssim.Started());
    EXPECT_EQ(upssim.Wait(), 2);
    EXPECT_EQ(upssim.RestOfOutput(), "");
  }
  gw::test::TempDir dir;
  const std::string file = dir.Write("notes.txt", "keep me");
  UpsSimProcess upssim({"--control", file});
  ASSERT_TRUE(upssim.Started());
  EXPECT_EQ(upssim.Wait(), 1);
  EXPECT_EQ(upssim.RestOfOutput(), "");
  EXPECT_EQ(dir.Read("notes.txt"), "keep me");
}

}  // namespace
