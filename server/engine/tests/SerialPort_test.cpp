#include "server/engine/SerialPort.h"
#include "server/engine/UpsLine.h"

#include "SerialTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using gw::test::FakeModemLines;
using gw::test::PseudoTerminal;

std::unique_ptr<CSerialPort> OpenPort(const std::string& path, const CSerialOptions& options = {}) {
  return CSerialPort::Open(path, 2400, 'N', 8, 1, 0, options);
}

TEST(SerialDevicePath, MapsComNamesAndKeepsDevicePaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"COM1", "/dev/ttyS0"}, {"COM4", "/dev/ttyS3"}, {"com2", "/dev/ttyS1"},
      {"COM5", "COM5"},       {"COM0", "COM0"},       {"COM10", "COM10"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"", ""}};
  for (const auto& [name, path] : cases) EXPECT_EQ(SerialDevicePath(name), path) << name;
}

// A pseudo-terminal keeps everything but the character size and parity, which it forces to
// 8 bits and none; ApplyLineSettings is checked for those below.
TEST(SerialPort, OpensTheLineRawExclusiveWithoutFlowControlOrHangUp) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.Path().empty());
  auto port = CSerialPort::Open(pty.Path(), 2400, 'N', 8, 2, 0);
  ASSERT_TRUE(port->IsOpen());
  EXPECT_TRUE(pty.Exclusive());
  const termios settings = pty.Settings();
  EXPECT_TRUE(settings.c_cflag & CLOCAL);
  EXPECT_TRUE(settings.c_cflag & CREAD);
  EXPECT_FALSE(settings.c_cflag & CRTSCTS);
  EXPECT_FALSE(settings.c_cflag & HUPCL);
  EXPECT_FALSE(settings.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_FALSE(settings.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(settings.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&settings), static_cast<speed_t>(B2400));
  EXPECT_TRUE(settings.c_cflag & CSTOPB);
  EXPECT_EQ(settings.c_cc[VMIN], 0);
}

// The line's exclusive use ends with the port: a pseudo-terminal (and a line some other process
// still has open) keeps the flag after the close, and the next server of a plain user would find
// the line held by nobody and still could not open it.
TEST(SerialPort, ClosingTheLineEndsItsExclusiveUse) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.Path().empty());
  auto port = OpenPort(pty.Path());
  ASSERT_TRUE(port->IsOpen());
  ASSERT_TRUE(pty.Exclusive());
  ASSERT_TRUE(port->Reopen());
  EXPECT_TRUE(pty.Exclusive()) << "the line reopened is this server's alone again";
  port.reset();
  EXPECT_FALSE(pty.Exclusive()) << "the closed line is left in exclusive use";
}

TEST(SerialLineSettings, FollowTheArguments) {
  struct Case {
    char parity;
    int dataBits;
    int stopBits;
    int bitRate;
    tcflag_t parityFlags;
    tcflag_t size;
    bool twoStopBits;
    speed_t speed;
  };
  const Case cases[] = {
      {'N', 8, 1, 9600, 0, CS8, false, B9600},
      {'E', 7, 1, 1200, PARENB, CS7, false, B1200},
      {'O', 7, 2, 19200, PARENB | PARODD, CS7, true, B19200},
      {'M', 8, 1, 2400, PARENB | CMSPAR | PARODD, CS8, false, B2400},
      {'S', 5, 1, 2400, PARENB | CMSPAR, CS5, false, B2400},
      {'X', 8, 1, 2400, 0, CS8, false, B2400},   // unknown parity: none
      {'n', 8, 1, 2400, 0, CS8, false, B2400},
      {'N', 9, 1, 2400, 0, CS8, false, B2400},   // impossible size: 8 bits
      {'N', 8, 3, 2400, 0, CS8, false, B2400},   // only 2 means two stop bits
      {'N', 8, 1, 12345, 0, CS8, false, B4800},  // unknown rate: the line keeps its own
      {'N', 8, 1, 0, 0, CS8, false, B4800},      // 0 would hang the line up: kept too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.parity) + " " + std::to_string(c.dataBits) + " " +
                 std::to_string(c.stopBits) + " " + std::to_string(c.bitRate));
    termios settings{};
    settings.c_cflag = CRTSCTS | HUPCL | CSTOPB | PARENB | CS6;
    settings.c_iflag = IXON | IXOFF | ICRNL;
    settings.c_lflag = ICANON | ECHO | ISIG;
    settings.c_oflag = OPOST;
    cfsetispeed(&settings, B4800);
    cfsetospeed(&settings, B4800);
    ApplyLineSettings(settings, c.bitRate, c.parity, c.dataBits, c.stopBits);
    EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ(settings.c_cflag & CSIZE, c.size);
    EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(cfgetospeed(&settings), c.speed);
    EXPECT_EQ(cfgetispeed(&settings), c.speed);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(settings.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_cc[VMIN], 0);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
  }
}

TEST(SerialPort, WriteWithLengthZeroSendsTheWholeText) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  EXPECT_EQ(port->Write("ABC", 0, 100), 3);
  EXPECT_EQ(pty.Receive(3), "ABC");
  EXPECT_EQ(port->Write("Q1\rXYZ", 3, 100), 3);
  EXPECT_EQ(pty.Receive(3), "Q1\r");
  EXPECT_EQ(port->Write("ABC", -1, 100), CSerialPort::SERIAL_ERROR);
}

TEST(SerialPort, ReadOfExactlyTheBufferSizeEndsTheTextAfterTheLastByte) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  const std::string answer(80, 'x');
  pty.Send(answer);
  std::vector<char> buffer(82, '#');
  EXPECT_EQ(port->Read(buffer.data(), 80, 1000), 80);
  EXPECT_EQ(std::string(buffer.data()), answer);
  EXPECT_EQ(buffer[80], '\0');
  EXPECT_EQ(buffer[81], '#');  // nothing beyond size + 1 is touched
}

TEST(SerialPort, LongerAnswerIsCutAndTheRestStartsTheNextRead) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  pty.Send(std::string(80, 'a') + "tail\r");
  char buffer[81];
  EXPECT_EQ(port->Read(buffer, 80, 1000), 80);
  EXPECT_EQ(port->Read(buffer, 80, 1000), 5);
  EXPECT_STREQ(buffer, "tail\r");
}

TEST(SerialPort, AnswerArrivingInPiecesIsGatheredIntoOneRead) {
  PseudoTerminal pty;
  CSerialOptions options;
  options.readTimeout = 10s;  // room for a busy machine; the read ends on the full count
  auto port = OpenPort(pty.Path(), options);
  const std::string first = "(231.0 230.0 ";
  const std::string second = "229.0 013 50.1\r";
  ASSERT_EQ(port->Write("Q1\r", 0, 100), 3);
  ASSERT_EQ(pty.Receive(3), "Q1\r");
  pty.Send(first);
  // The first piece is in the line before the read starts, so when the line is empty again
  // the port has taken it; only then does the second piece go out.
  while (pty.Unread() < static_cast<int>(first.size())) std::this_thread::sleep_for(1ms);
  std::thread ups([&] {
    while (pty.Unread() > 0) std::this_thread::sleep_for(1ms);
    pty.Send(second);
  });
  char buffer[64];
  const auto size = static_cast<std::int32_t>(first.size() + second.size());
  EXPECT_EQ(port->Read(buffer, size, 1000), size);
  EXPECT_EQ(std::string(buffer), first + second);
  ups.join();
}

// A UPS that answers a few hundred milliseconds late, and one that pauses inside its answer for
// less than the read time-out: both answers are read whole by one read. The read time-out is long,
// so that the pause stays below it however late a busy machine runs the unit's second write; the
// read ends on its count.
TEST(SerialPort, LateAnswerAndPauseInsideItAreReadWhole) {
  struct Case {
    std::chrono::milliseconds late;
    std::chrono::milliseconds pause;
  };
  for (const Case& c : {Case{300ms, 0ms}, Case{0ms, 80ms}, Case{250ms, 80ms}}) {
    SCOPED_TRACE(c.late.count());
    PseudoTerminal pty;
    CSerialOptions options;
    options.readTimeout = 5s;
    auto port = OpenPort(pty.Path(), options);
    std::thread ups([&] {
      pty.Receive(3);  // the request
      std::this_thread::sleep_for(c.late);  // a slow unit: the time it takes is what is tested
      pty.Send("(230.0 ");
      std::this_thread::sleep_for(c.pause);
      pty.Send("50.0\r");
    });
    ASSERT_EQ(port->Write("Q1\r", 0, 100), 3);
    char buffer[81];
    EXPECT_EQ(port->Read(buffer, 12, 1000), 12);
    EXPECT_EQ(std::string(buffer), "(230.0 50.0\r");
    ups.join();
  }
}

// A pause longer than the read time-out before the answer's last character: with that character
// given, the read waits for it (up to the answer's wait from its first byte); without, the quiet
// line ends the read with what came. An answer whose end never comes ends at that wait with what came.
TEST(SerialPort, PauseLongerThanTheQuietTimeWaitsForTheAnswersEnd) {
  struct Case {
    int end;
    std::chrono::milliseconds pause;
    std::string read;
  };
  const Case cases[] = {
      {'\r', 300ms, "(230.0 50.0\r"},
      {'\r', 700ms, "(230.0 50.0\r"},
      {-1, 300ms, "(230.0 50.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.end) + " " + std::to_string(c.pause.count()));
    PseudoTerminal pty;
    auto port = OpenPort(pty.Path());
    std::thread ups([&] {
      pty.Send("(230.0 50.0");
      std::this_thread::sleep_for(c.pause);  // the pausing unit: its pause is what is tested
      pty.Send("\r");
    });
    char buffer[81];
    // The answer's wait is long beside the pause, however late a busy machine runs the last write.
    const std::int32_t count = port->Read(buffer, 80, 3000, c.end);
    ups.join();
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max(count, 0))), c.read);
  }
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  pty.Send("(230.0 50.0");
  const auto start = std::chrono::steady_clock::now();
  char buffer[81];
  EXPECT_EQ(port->Read(buffer, 80, 400, '\r'), 11);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms) << "the end is waited for";
  EXPECT_STREQ(buffer, "(230.0 50.0");
}

// With the answer's last character given, the read ends when it has come, without waiting for
// the line to fall quiet: what follows is left for the next read. Without it, what follows within
// the quiet time is part of the same read. What follows goes out only once the port has taken the
// answer, so the order of the two writes and the read never depends on how soon the reader runs;
// the quiet time is long, so the end-less read ends only well after the second write.
TEST(SerialPort, ReadEndsAtTheAnswersLastCharacter) {
  for (const int end : {int{'\r'}, -1}) {
    SCOPED_TRACE(end);
    PseudoTerminal pty;
    CSerialOptions options;
    options.readTimeout = 2s;
    auto port = OpenPort(pty.Path(), options);
    pty.Send("(1\r");
    while (pty.Unread() < 3) std::this_thread::sleep_for(1ms);
    std::thread ups([&] {
      while (pty.Unread() > 0) std::this_thread::sleep_for(1ms);
      pty.Send("!");
    });
    char buffer[81];
    const std::int32_t count = port->Read(buffer, 80, 1000, end);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max(count, 0))), end < 0 ? "(1\r!" : "(1\r");
    ups.join();
    if (end >= 0) {
      EXPECT_EQ(port->Read(buffer, 80, 1000, end), 1);
      EXPECT_STREQ(buffer, "!");
    }
  }
}

TEST(SerialPort, FlushDropsWhatArrivedUnread) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  pty.Send("(late answer\r");
  while (pty.Unread() < 13) std::this_thread::sleep_for(1ms);
  port->FlushInput();
  EXPECT_EQ(pty.Unread(), 0);
  pty.Send("OK\r");
  char buffer[81];
  EXPECT_EQ(port->Read(buffer, 80, 1000), 3);
  EXPECT_EQ(std::string(buffer), "OK\r");
}

TEST(SerialPort, QuietLineReadsNothingAfterTheTimeOut) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  char buffer[81] = "stale";
  EXPECT_EQ(port->Read(buffer, 80, 1000), 0);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(SerialPort, HungUpLineIsAnErrorAndThePortStaysOpen) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());
  pty.CloseMaster();
  char buffer[81] = "stale";
  EXPECT_EQ(port->Read(buffer, 80, 1000), CSerialPort::SERIAL_ERROR);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(port->Write("Q1\r", 0, 100), CSerialPort::SERIAL_ERROR);
  EXPECT_TRUE(port->IsOpen());
}

TEST(SerialPort, PortThatDidNotOpenFailsEveryOperation) {
  gw::test::TempDir dir;
  const std::string regularFile = dir.Write("not-a-tty", "data");
  for (const std::string& name : {dir.File("missing"), regularFile, std::string()}) {
    SCOPED_TRACE(name);
    auto fake = std::make_shared<FakeModemLines>();
    CSerialOptions options;
    options.modemLines = fake;
    options.lowerRtsAtOnce = true;
    auto port = OpenPort(name, options);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->IsOpen());
    char buffer[8] = "stale";
    EXPECT_EQ(port->Read(buffer, 7, 1000), CSerialPort::SERIAL_ERROR);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(port->Write("ABC", 0, 100), CSerialPort::SERIAL_ERROR);
    EXPECT_NE(port->SetRts(1), 0);
    std::int32_t dcd = 7, cts = 7;
    EXPECT_EQ(port->QueryModemInputs(dcd, cts), 0);
    EXPECT_EQ(dcd, 7);
    EXPECT_TRUE(fake->Log().empty());
  }
  EXPECT_EQ(dir.Read("not-a-tty"), "data");
}

TEST(SerialPort, RtsAndDtrChangeIndependently) {
  PseudoTerminal pty;
  auto fake = std::make_shared<FakeModemLines>();
  CSerialOptions options;
  options.modemLines = fake;
  auto port = OpenPort(pty.Path(), options);
  EXPECT_TRUE(fake->Log().empty());  // a smart UPS keeps the lines as the open left them
  EXPECT_EQ(port->SetRts(0), 0);
  EXPECT_EQ(port->SetDtr(1), 0);
  EXPECT_EQ(fake->State() & (TIOCM_RTS | TIOCM_DTR), TIOCM_DTR);
  EXPECT_EQ(port->SetDtr(0), 0);
  EXPECT_EQ(port->SetRts(5), 0);  // any nonzero value raises
  EXPECT_EQ(fake->State() & (TIOCM_RTS | TIOCM_DTR), TIOCM_RTS);
}

TEST(SerialPort, ContactClosureLowersRtsBeforeAnythingElse) {
  PseudoTerminal pty;
  auto fake = std::make_shared<FakeModemLines>();
  CSerialOptions options;
  options.modemLines = fake;
  options.lowerRtsAtOnce = true;
  auto port = OpenPort(pty.Path(), options);
  ASSERT_TRUE(port->IsOpen());
  EXPECT_EQ(fake->Log(), std::vector<std::string>{"lower RTS"});
  EXPECT_EQ(fake->State() & TIOCM_RTS, 0);
  EXPECT_NE(fake->State() & TIOCM_DTR, 0);
}

TEST(SerialPort, ModemInputsReportCarrierAndClearToSend) {
  PseudoTerminal pty;
  auto fake = std::make_shared<FakeModemLines>();
  CSerialOptions options;
  options.modemLines = fake;
  auto port = OpenPort(pty.Path(), options);
  struct Case {
    int lines;
    std::int32_t dcd;
    std::int32_t cts;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{TIOCM_CAR, 0x80, 0}, Case{TIOCM_CTS, 0, 0x10},
                        Case{TIOCM_CAR | TIOCM_CTS, 0x80, 0x10}}) {
    fake->SetInputs(c.lines);
    std::int32_t dcd = -1, cts = -1;
    EXPECT_EQ(port->QueryModemInputs(dcd, cts), 1);
    EXPECT_EQ(dcd, c.dcd) << c.lines;
    EXPECT_EQ(cts, c.cts) << c.lines;
  }
  // A failed query keeps the caller's last known state.
  fake->failGet = true;
  std::int32_t dcd = 0x80, cts = 0;
  EXPECT_EQ(port->QueryModemInputs(dcd, cts), 0);
  EXPECT_EQ(dcd, 0x80);
  EXPECT_EQ(cts, 0);
}

TEST(SerialPort, SystemModemLinesFailCleanlyOnALineWithoutThem) {
  PseudoTerminal pty;
  auto port = OpenPort(pty.Path());  // the real ioctl path: a pseudo-terminal has no modem lines
  EXPECT_NE(port->SetRts(0), 0);
  std::int32_t dcd = 3, cts = 4;
  EXPECT_EQ(port->QueryModemInputs(dcd, cts), 0);
  EXPECT_EQ(dcd, 3);
  EXPECT_EQ(cts, 4);
  char buffer[4];
  EXPECT_EQ(port->Read(buffer, 3, 1000), 0);  // the port itself still works
}

// The whole-program tests' stand-in for a contact-closure cable: a pseudo-terminal's inputs come
// from the file the environment names, and nothing else does.
TEST(SerialPort, TestModemLinesReadAPseudoTerminalsInputsFromTheNamedFile) {
  {
    gw::test::ScopedEnv unset(kTestModemLinesVariable, std::nullopt);
    EXPECT_EQ(TestModemLinesFromEnvironment(), nullptr);
    gw::test::ScopedEnv empty(kTestModemLinesVariable, "");
    EXPECT_EQ(TestModemLinesFromEnvironment(), nullptr);
  }
  gw::test::TempDir dir;
  gw::test::ScopedEnv named(kTestModemLinesVariable, dir.File("lines"));
  const auto lines = TestModemLinesFromEnvironment();
  ASSERT_NE(lines, nullptr);
  PseudoTerminal pty;
  CSerialOptions options;
  options.modemLines = lines;
  auto port = OpenPort(pty.Path(), options);
  ASSERT_TRUE(port->IsOpen());

  struct Case {
    const char* text;  // nullptr: no file
    std::int32_t result;
    std::int32_t dcd;  // expected, or the caller's 7 kept when the query fails
    std::int32_t cts;
  };
  const std::string overlong = std::string(70, ' ') + "CTS\n";
  const Case cases[] = {
      {"CTS\n", 1, 0, 0x10},
      {"DCD\n", 1, 0x80, 0},
      {"DCD  CTS\n", 1, 0x80, 0x10},
      {"\n", 1, 0, 0},
      {nullptr, 0, 7, 7},
      {"", 0, 7, 7},
      {"CTS", 0, 7, 7},  // not finished yet
      {"RTS\n", 0, 7, 7},
      {"cts\n", 0, 7, 7},
      {overlong.c_str(), 0, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    std::filesystem::remove(dir.File("lines"));
    if (c.text) dir.Write("lines", c.text);
    std::int32_t dcd = 7, cts = 7;
    EXPECT_EQ(port->QueryModemInputs(dcd, cts), c.result);
    EXPECT_EQ(dcd, c.dcd);
    EXPECT_EQ(cts, c.cts);
  }

  // The outputs stay the system's, which a pseudo-terminal does not have.
  EXPECT_NE(port->SetRts(0), 0);
  // Any other device answers for itself: the file never stands in for a real line.
  dir.Write("lines", "CTS DCD\n");
  const int other = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  int state = 0;
  EXPECT_NE(lines->Get(other, state), 0);
  ::close(other);
}

TEST(SerialPortLine, ALostLineIsReopenedOnItsPathAndReachesTheNewDevice) {
  gw::test::TempDir dir;
  const std::string path = dir.File("ttyUPS");  // a stable name, as a udev link gives an adapter
  auto first = std::make_unique<gw::test::PseudoTerminal>();
  std::filesystem::create_symlink(first->Path(), path);
  auto port = CSerialPort::Open(path, 2400, 'N', 8, 1, 0);
  ASSERT_TRUE(port->IsOpen());
  std::vector<std::string> logged;
  CSerialPortLine line(*port, [&](const std::string& text) { logged.push_back(text); }, std::chrono::milliseconds(0));
  ASSERT_EQ(line.Write("Q1\r", 3, 100), 3);
  EXPECT_EQ(first->Receive(3), "Q1\r");

  // The adapter goes: the line fails. A new device appears behind the same name.
  first->CloseMaster();
  char buffer[81];
  EXPECT_LT(line.Read(buffer, 80, 1000), 0);
  first.reset();
  gw::test::PseudoTerminal second;
  std::filesystem::remove(path);
  std::filesystem::create_symlink(second.Path(), path);
  // A read does not reopen it; the next write goes to the new device (no loss of the
  // communications need be declared first: the old device failed), and its answer is read.
  EXPECT_LT(line.Read(buffer, 80, 1000), 0);
  ASSERT_EQ(line.Write("Q1\r", 3, 100), 3);
  EXPECT_EQ(second.Receive(3), "Q1\r");
  second.Send("(230.0\r");
  EXPECT_EQ(line.Read(buffer, 80, 1000), 7);
  EXPECT_STREQ(buffer, "(230.0\r");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("was opened again"), std::string::npos);
}

TEST(SerialPortLine, APortMissingAtStartIsOpenedOnceItsDeviceAppears) {
  gw::test::TempDir dir;
  const std::string path = dir.File("ttyUPS");
  auto port = CSerialPort::Open(path, 2400, 'N', 8, 1, 0);
  ASSERT_FALSE(port->IsOpen());
  std::vector<std::string> logged;
  CSerialPortLine line(*port, [&](const std::string& text) { logged.push_back(text); }, std::chrono::milliseconds(0));
  EXPECT_LT(line.Write("Q1\r", 3, 100), 0);
  EXPECT_LT(line.Write("Q1\r", 3, 100), 0);
  ASSERT_EQ(logged.size(), 1u);  // the failure to reopen is reported once
  EXPECT_NE(logged[0].find("cannot be opened again"), std::string::npos);
  gw::test::PseudoTerminal device;
  std::filesystem::create_symlink(device.Path(), path);
  ASSERT_EQ(line.Write("Q1\r", 3, 100), 3);
  EXPECT_EQ(device.Receive(3), "Q1\r");
  EXPECT_TRUE(port->IsOpen());
}

// A port its server reported missing at its start is not reported again while its device is
// missing; a device that appears held by another process is reported once, naming that
// process, and opened once that process lets it go.
TEST(SerialPortLine, AWaitIsSaidOnceAndAHolderIsNamed) {
  gw::test::TempDir dir;
  const std::string path = dir.File("ttyUPS");
  auto port = CSerialPort::Open(path, 2400, 'N', 8, 1, 0);
  ASSERT_FALSE(port->IsOpen());
  std::vector<std::string> logged;
  CSerialPortLine line(*port, [&](const std::string& text) { logged.push_back(text); }, std::chrono::milliseconds(0));
  line.FailureReported();
  for (int write = 0; write < 3; ++write) EXPECT_LT(line.Write("Q1\r", 3, 100), 0);
  EXPECT_TRUE(logged.empty()) << logged.front();

  gw::test::PseudoTerminal device;
  std::filesystem::create_symlink(device.Path(), path);
  const int holder = ::open(device.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  for (int write = 0; write < 3; ++write) EXPECT_LT(line.Write("Q1\r", 3, 100), 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("The serial port " + path + " is held by process " + std::to_string(::getpid())),
            std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("the server keeps trying"), std::string::npos) << logged[0];

  ::close(holder);
  ASSERT_EQ(line.Write("Q1\r", 3, 100), 3);
  EXPECT_EQ(device.Receive(3), "Q1\r");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[1].find("was opened again"), std::string::npos);
}

// An adapter unplugged and plugged back after a while (its udev link gone meanwhile): however
// long it was gone, the first write after its device is there again opens it; the failed
// device alone (no loss declared) is enough. Measured on a clock the test moves: one write per
// second, as the poll cycle writes.
TEST(SerialPortLine, AnAdapterPluggedBackIsOpenedAtTheFirstWriteAfterItIsThere) {
  for (const int goneSeconds : {3, 20, 90, 600}) {
    SCOPED_TRACE("gone for " + std::to_string(goneSeconds) + " s");
    gw::test::TempDir dir;
    const std::string path = dir.File("ttyUPS");
    auto first = std::make_unique<gw::test::PseudoTerminal>();
    std::filesystem::create_symlink(first->Path(), path);
    auto port = CSerialPort::Open(path, 2400, 'N', 8, 1, 0);
    ASSERT_TRUE(port->IsOpen());
    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> logged;
    CSerialPortLine line(*port, [&](const std::string& text) { logged.push_back(text); });
    line.SetClock([&now] { return now; });
    ASSERT_EQ(line.Write("Q1\r", 3, 100), 3);
    ASSERT_EQ(first->Receive(3), "Q1\r");

    first->CloseMaster();
    first.reset();
    std::filesystem::remove(path);
    char buffer[81];
    for (int second = 1; second <= goneSeconds; ++second) {
      now += std::chrono::seconds(1);
      EXPECT_LT(line.Write("Q1\r", 3, 100), 0) << second;
      // The poll cycle declares the loss at its eleventh failure in a row, and again each eleven.
      if (second % 11 == 0) line.OnCommunicationsLost();
    }
    EXPECT_LT(line.Read(buffer, 80, 100), 0);

    gw::test::PseudoTerminal second;
    std::filesystem::create_symlink(second.Path(), path);
    now += std::chrono::seconds(1);
    ASSERT_EQ(line.Write("Q1\r", 3, 100), 3) << "the first write after the device is back";
    EXPECT_EQ(second.Receive(3), "Q1\r");
    second.Send("(230.0\r");
    EXPECT_EQ(line.Read(buffer, 80, 1000), 7);
    EXPECT_TRUE(port->IsOpen());
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("was opened again"), std::string::npos);
    EXPECT_LE(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& text) { return text.find("cannot be opened") != std::string::npos; }),
              1);
  }
}

// A path that names something that cannot be opened as a line (here a plain file, as a device
// node that refuses its open would) is tried again every few seconds, never minutes apart:
// once a device is behind it, it is opened within the longest spacing of the tries.
TEST(SerialPortLine, ADeviceThereThatCannotBeOpenedIsTriedAgainEveryFewSeconds) {
  for (const int refusedSeconds : {7, 125, 545}) {
    SCOPED_TRACE("refused for " + std::to_string(refusedSeconds) + " s");
    gw::test::TempDir dir;
    const std::string path = dir.File("ttyUPS");
    dir.Write("ttyUPS", "not a line");
    auto port = CSerialPort::Open(path, 2400, 'N', 8, 1, 0);
    ASSERT_FALSE(port->IsOpen());
    std::chrono::steady_clock::time_point now{};
    CSerialPortLine line(*port);
    line.SetClock([&now] { return now; });
    for (int second = 0; second < refusedSeconds; ++second) {
      now += std::chrono::seconds(1);
      ASSERT_LT(line.Write("Q1\r", 3, 100), 0);
    }
    gw::test::PseudoTerminal device;
    std::filesystem::remove(path);
    std::filesystem::create_symlink(device.Path(), path);
    int seconds = 0;
    while (seconds < 120 && !port->IsOpen()) {
      now += std::chrono::seconds(1);
      ++seconds;
      line.Write("Q1\r", 3, 100);
    }
    EXPECT_TRUE(port->IsOpen());
    EXPECT_LE(seconds, 4) << "opened " << seconds << " s after the device could be opened";
  }
}

}  // namespace
