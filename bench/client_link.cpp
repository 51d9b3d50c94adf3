// The client's link as a running client pays for it (offscreen, the main dialog a stand-in):
//
// 1. Notices per second through TCP into the tables: a sender on the loopback address registers
//    the client with 40 variables and 20 events, then sends a stream of notices (201 changing
//    all 40 variables, 402 an event, 301 the status, in turn); the figure is notices handled per
//    second of wall time from the first byte to the last notice in the tables, and the client's
//    own CPU time per notice.
// 2. A registered idle client's share of one core: the client registered with a headless
//    gwserver on upssim (Q1 driver, 1000 ms poll) and left alone for --seconds (default 60),
//    taking notices and sending its keep-alive; user + system time of this process (the server
//    and the simulated UPS are other processes). Target: under 0.5 %.
//
// Usage: client_link [--notices N] [--seconds N]
#include "DemoServer.h"

#include "client/app/Application.h"
#include "client/framework/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/Resources.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class MainDlg : public CDialog {
 public:
  MainDlg() { Create(103, nullptr, nullptr); }
  gw::MResult OnTimer(std::uint16_t timerId, gw::MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
};

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Handles events until `done` holds or `limit` has passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= until) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

std::string Definitions() {
  std::string variables = "204,";
  for (int i = 0; i < 40; ++i) {
    if (i) variables += ',';
    variables += std::to_string(i) + ",Variable " + std::to_string(i) + ",1,11111111,1,V,230.0,0";
  }
  std::string events = "401,";
  for (int i = 0; i < 20; ++i) {
    if (i) events += ',';
    events += std::to_string(i) + ",Event " + std::to_string(i) + " set,Event " + std::to_string(i) +
              " cleared,2,1,3,0,10000000,0";
  }
  return variables + "||" + events + "||";
}

std::string Notice(int round) {
  switch (round % 3) {
    case 0: {
      std::string body = "201,";
      for (int i = 0; i < 40; ++i) {
        if (i) body += ',';
        body += std::to_string(i) + "," + std::to_string(200 + (round + i) % 50) + ".5," + std::to_string(round % 3);
      }
      return body + "||";
    }
    case 1:
      return "402," + std::to_string(round % 20) + "," + std::to_string(round % 2) + "||";
    default:
      return "301,0," + std::to_string(round % 2) + "," + std::to_string(round % 100) + ",NA||";
  }
}

bool SendAll(int socket, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void MeasureNotices(CApplication& app, int notices) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::fprintf(stderr, "client_link: no listening socket\n");
    return;
  }
  bool firstData = false;
  bool ended = false;
  app.LinkHooks().firstData = [&] { firstData = true; };
  app.LinkHooks().toDialog = [&](int, int code, std::string_view) {
    if (code == 121) ended = true;
    return true;
  };
  if (!app.Connect("127.0.0.1", ntohs(address.sin_port))) return;
  const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (server < 0 || !SendAll(server, "101,10,1,0||" + Definitions())) return;
  // The client's requests are left unread: the socket's buffer takes them.
  if (!PumpUntil([&] { return firstData; }, std::chrono::seconds(30))) {
    std::fprintf(stderr, "client_link: the client did not register\n");
    return;
  }
  std::string stream;
  for (int i = 0; i < notices; ++i) stream += Notice(i);
  stream += "121,end||";

  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  std::thread sender([&] { SendAll(server, stream); });
  PumpUntil([&] { return ended; }, std::chrono::seconds(600));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sender.join();
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("notices through TCP into the tables: %d in %.3f s = %.0f notices/s (%.0f KiB/s); client CPU %.2f us per notice\n",
              notices, seconds, notices / seconds, static_cast<double>(stream.size()) / 1024.0 / seconds,
              cpu * 1e6 / notices);
  std::printf("  (the sender thread's CPU is inside that figure: it only writes the prepared stream)\n");
  std::printf("  tables: %d variables, %d events; variable 39 shows \"%s\"\n", app.Tables().variables.Count,
              app.Tables().events.Count, app.Tables().variables.Variables[39].DisplayText.c_str());
  app.Disconnect(false);
  ::close(server);
}

void MeasureIdle(CApplication& app, int seconds) {
  gw::bench::DemoServer demo;
  if (!demo.Start(1000)) return;
  bool firstData = false;
  app.LinkHooks().firstData = [&] { firstData = true; };
  app.m_bFirstData = true;
  if (!app.Connect("127.0.0.1", demo.Port())) return;
  if (!PumpUntil([&] { return app.KeepAliveTimer() != nullptr; }, std::chrono::seconds(30))) {
    std::fprintf(stderr, "client_link: no registration with the demo server\n");
    return;
  }
  PumpUntil([] { return false; }, std::chrono::seconds(3));  // the first replies settle
  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuBefore;
  std::printf("registered idle client, %.0f s against the headless server (Q1, 1000 ms poll): CPU %.3f s = %.3f %% of one core (target under 0.5 %%); link %s\n",
              wall, cpu, 100.0 * cpu / wall, app.Tables().status.bLinkDown ? "down" : "up");
  app.Disconnect(true);
}

}  // namespace

int main(int argc, char** argv) {
  int notices = 200000;
  int seconds = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--notices") == 0) notices = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qt(argc, argv);
  gw::ResourceScript script;
  std::string error;
  if (!gw::ParseResourceScript("dialog 103 \"Gridwarden\" 0 0 200 100 titlebar sysmenu dlgborder\nend\n", "bench.gwr",
                               script, error)) {
    std::fprintf(stderr, "client_link: %s\n", error.c_str());
    return 1;
  }
  gw::SetProgramResources(gw::ResourceSet::FromScript(std::move(script)));
  gw::SetMessageBoxSink([](const gw::MessageBoxRequest& request) {
    std::fprintf(stderr, "client_link: message box: %s\n", request.text.c_str());
    return gw::DefaultMessageBoxAnswer(request.style);
  });
  {
    CApplication app;
    MainDlg main;
    app.SetMainDialog(&main);
    app.m_bTcpMode = true;
    app.SetComputerNameSource([] { return std::string("BENCH"); });
    MeasureNotices(app, notices);
    MeasureIdle(app, seconds);
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
  }
  return 0;
}
