// What the end-to-end tests of the client's viewers share: a main window that hands the link's
// timers to the application, answering the modal dialogs a print opens (the printer setup,
// then the file dialog of the PDF printer), the text of a printed PDF, and sorted lines.
// GUI thread only.
#pragma once

#include "ClientHarness.h"
#include "QtTestApp.h"
#include "TestSupport.h"
#include "client/app/Application.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Dialog.h"
#include "platform/Process.h"
#include "platform/gui/ListControls.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gw::test {

// The main window as the client has it: it receives the link's notifications and hands its
// timers to the application.
class MainStandIn : public CDialog {
 public:
  MainStandIn() { Create(106, nullptr, nullptr); }
  MResult OnTimer(std::uint16_t timerId, MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
};

// Calls `attempt` from the event loop (the modal loops included) until it answers true.
inline void AnswerWhen(std::function<bool()> attempt) {
  auto* timer = new QTimer(QApplication::instance());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, attempt = std::move(attempt)] {
    if (attempt()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// Answers the Printer Setup dialog (700) with its last queue (the PDF file) and OK, then the
// file dialog with `pdf` (empty: the file it offers).
inline void PrintToPdf(const std::string& pdf = {}) {
  AnswerWhen([] {
    QWidget* setup = FindDialog(700);
    if (!setup) return false;
    QWidget* queues = WindowFromId(setup, 701);
    ListSelectItem(queues, ListItemCount(queues) - 1);
    SendMsg(setup, WM_COMMAND, MpFrom2Short(DID_OK, 0), MpFrom2Short(CMDSRC_PUSHBUTTON, 0));
    return true;
  });
  AnswerWhen([pdf] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!files) return false;
    if (!pdf.empty()) files->selectFile(QString::fromStdString(pdf));
    QMetaObject::invokeMethod(files, "accept");
    return true;
  });
}

// The text of a PDF file through pdftotext, laid out as printed.
inline std::string PdfText(const std::string& pdf) {
  TempDir dir;
  const pid_t pid = SpawnProgram("/usr/bin/pdftotext", {"-layout", pdf, dir.File("text.txt")});
  if (pid <= 0 || WaitForProgram(pid) != 0) {
    ADD_FAILURE() << "pdftotext could not read " << pdf;
    return {};
  }
  return dir.Read("text.txt");
}

// Where the first page of a printed PDF carries ink: its first and last inked rows, as
// fractions of the page's height from the top ({1, 0} on a blank page). The page's picture is
// kept as `picture` when one is named.
struct InkRows {
  double first = 1;
  double last = 0;
};
inline InkRows PageInkRows(const std::string& pdf, const std::string& picture = {}) {
  TempDir dir;
  const pid_t pid = SpawnProgram("/usr/bin/pdftoppm", {"-r", "40", "-f", "1", "-l", "1", "-singlefile", "-png", pdf,
                                                       dir.File("page")});
  if (pid <= 0 || WaitForProgram(pid) != 0) {
    ADD_FAILURE() << "pdftoppm could not read " << pdf;
    return {};
  }
  const QImage page(QString::fromStdString(dir.File("page.png")));
  if (page.isNull()) {
    ADD_FAILURE() << "no picture of " << pdf;
    return {};
  }
  if (!picture.empty()) page.save(QString::fromStdString(picture));
  InkRows rows;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      if (page.pixelColor(x, y).lightness() < 200) {
        rows.first = std::min(rows.first, static_cast<double>(y) / page.height());
        rows.last = std::max(rows.last, static_cast<double>(y + 1) / page.height());
        break;
      }
    }
  }
  return rows;
}

// A test of a viewer against a live server: the client's application object with a main window,
// the program's link hooks, a private cache folder for the fetched copies and every message box
// recorded. SetUp calls PrepareClient (the Qt application and the client's resources), registers
// what its windows need, then ConnectClient; TearDown ends with DisconnectClient.
class LiveClientTest : public ::testing::Test {
 protected:
  void PrepareClient() {
    EnsureQtApplication();
    std::string error;
    ASSERT_TRUE(LoadProgramResources("clientretrievaltest", &error)) << error;
  }
  void ConnectClient(int port) {
    main = std::make_unique<MainStandIn>();  // once the resources hold its template
    ASSERT_NE(main->Handle(), nullptr);
    app.SetMainDialog(main.get());
    app.m_bTcpMode = true;
    app.Tables().settingsFile = cache.Write("client.ini", "[Application]\r\n");
    ConnectLinkHooks(app);  // 151, 381 and 803 reach their slots as in the program
    ASSERT_TRUE(app.Connect("127.0.0.1", port));
  }
  void DisconnectClient() {
    DisconnectProgram(app);
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
  }

  TempDir cache;
  ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.Path()};
  MessageBoxRecorder boxes;
  std::unique_ptr<MainStandIn> main;
  CApplication app;
};

// The lines of `text`, sorted.
inline std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace gw::test
